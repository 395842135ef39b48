#include "DisplayTestSupport.h"

namespace
{
const juce::Colour backdrop { 0xff101830 };

void writePicture (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::File (CANTABEL_DISPLAY_PICTURES_DIR);
    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

const char* const song =
    "[00:02.00]Lanterns on the water\n"
    "[00:05.00]Carry every name we knew\n"
    "\n"
    "[00:09.00]Paper boats and pebbles\n"
    "[00:12.00]Sinking slowly out of view\n"
    "[00:16.00]Hold the rope and lean against the weather while the harbour sleeps\n"
    "[00:20.00]Morning finds us\n"
    "[00:23.00]Counting gulls\n"
    "[00:26.00]Till the tide comes home\n";
} // namespace

class DisplayPainting : public DisplayPanelTest
{
protected:
    void use (int style, double t)
    {
        processor.setLyricText (song);
        processor.displayBackgroundColour = backdrop;
        processor.displayStyle = style;
        makePanel();
        at (t);
    }
};

TEST_F (DisplayPainting, BackgroundAndFooter)
{
    use (singleLine, 6.0);
    const auto image = paint();
    EXPECT_EQ (image.getPixelAt (540, 20), backdrop);
    EXPECT_EQ (image.getPixelAt (1075, 759), backdrop);
    EXPECT_EQ (image.getPixelAt (1075, 760), juce::Colour (0xff5a5a5a)); // the footer's top line
    EXPECT_EQ (image.getPixelAt (1075, 761), juce::Colour (0xff3a3a3a));
    EXPECT_EQ (image.getPixelAt (1075, 799), juce::Colour (0xff3a3a3a));
    // The footer controls draw their captions on the strip.
    EXPECT_GT (countInk (image, probe->styleLabel().getBounds(), juce::Colour (0xff3a3a3a)), 20);
    writePicture (image, "single-line");
}

TEST_F (DisplayPainting, SingleLineDrawsInItsBoxesOnly)
{
    use (singleLine, 6.0);
    const auto image = paint();
    // Main line box around 0.40 of 760 (304), next line at 0.80 (608).
    const auto box = probe->mainLineBox();
    EXPECT_GT (countInk (image, box, backdrop), 500);
    EXPECT_GT (countInk (image, band (583, 635, 0), backdrop), 200);
    EXPECT_EQ (countInk (image, band (0, box.getY(), 0), backdrop), 0);
    EXPECT_EQ (countInk (image, band (box.getBottom(), 570, 0), backdrop), 0);
    EXPECT_EQ (countInk (image, band (650, 760, 0), backdrop), 0);
    EXPECT_GT (brightest (image, box), 0xd0);                // full colour
    EXPECT_LT (brightest (image, band (583, 635, 0)), 0xa0); // alpha 0x99
}

TEST_F (DisplayPainting, SingleLineWithoutCurrentLineDrawsNoMainLine)
{
    struct Case { double t; bool nextShown; };
    for (const auto c : { Case { -1.0, false }, Case { 1.0, true } })
    {
        use (singleLine, c.t);
        const auto image = paint();
        EXPECT_EQ (countInk (image, probe->mainLineBox(), backdrop), 0) << c.t;
        EXPECT_EQ (countInk (image, band (583, 635, 0), backdrop) > 0, c.nextShown) << c.t;
    }
}

TEST_F (DisplayPainting, LongMainLineWrapsToTwoLinesInItsBox)
{
    use (singleLine, 17.0);
    const auto image = paint();
    const auto box = probe->mainLineBox();
    EXPECT_GT (countInk (image, box, backdrop), 1000);
    EXPECT_EQ (countInk (image, band (0, box.getY(), 0), backdrop), 0);
    EXPECT_EQ (countInk (image, band (box.getBottom(), 570, 0), backdrop), 0);
    writePicture (image, "single-line-wrapped");
}

TEST_F (DisplayPainting, LongNextLineStaysOnOneLine)
{
    use (singleLine, 13.0);
    const auto image = paint();
    const auto label = probe->nextLabel().getBounds();
    EXPECT_GT (countInk (image, label, backdrop), 500);
    EXPECT_EQ (countInk (image, band (label.getBottom(), 760, 0), backdrop), 0);
    EXPECT_EQ (countInk (image, band (probe->mainLineBox().getBottom(), label.getY(), 0), backdrop), 0);
    writePicture (image, "single-line-long-next");
}

TEST_F (DisplayPainting, ClockInItsCorner)
{
    processor.showClock = true;
    use (singleLine, 6.0);
    const auto image = paint();
    EXPECT_GT (countInk (image, { 4, 4, 72, 72 }, backdrop), 50);
    EXPECT_EQ (countInk (image, band (0, probe->mainLineBox().getY(), 80), backdrop), 0);
    writePicture (image, "clock");

    processor.showClock = false;
    EXPECT_EQ (countInk (paint(), { 0, 0, 80, 80 }, backdrop), 0);
}

//==============================================================================
// Scrolling Text at 1080 x 800: slots at 190 (main), 380, 480.3, 580.6; slot 4 at 680.9.
struct ScrollPaintCase
{
    const char* name;
    double firstT, secondT; // the playhead at rest, then the time that may move the lines
    double sinceMoveMs;
    std::vector<std::pair<int, int>> inked, empty;
};

class ScrollingPainting : public DisplayPainting, public ::testing::WithParamInterface<ScrollPaintCase> {};

TEST_P (ScrollingPainting, LinesStandInTheirSlots)
{
    const auto& c = GetParam();
    use (scrolling, c.firstT);
    ManualClock::advance (1000.0);
    at (c.secondT);
    ManualClock::advance (c.sinceMoveMs);
    const auto image = paint();

    for (const auto& [top, bottom] : c.inked)
        EXPECT_GT (countInk (image, band (top, bottom, 0), backdrop), 50) << top;
    for (const auto& [top, bottom] : c.empty)
        EXPECT_EQ (countInk (image, band (top, bottom, 0), backdrop), 0) << top;

    writePicture (image, juce::String ("scrolling-") + c.name);
}

INSTANTIATE_TEST_SUITE_P (Slots, ScrollingPainting, ::testing::Values (
    // Index 0, then 2: a move of two lines (the blank row is not a timed line). At rest: main
    // line, three upcoming lines, nothing at the edges or in the gaps.
    ScrollPaintCase { "rest", 3.0, 9.5, 400.0, { { 150, 230 }, { 360, 400 }, { 460, 500 }, { 560, 600 } },
                      { { 0, 80 }, { 320, 350 }, { 410, 450 }, { 510, 550 }, { 615, 760 } } },
    // First frame of the move: every line still in its old slot.
    ScrollPaintCase { "start", 3.0, 9.5, 0.0, { { 150, 230 }, { 360, 400 }, { 460, 500 }, { 560, 600 } },
                      { { 320, 350 }, { 410, 450 }, { 510, 550 }, { 615, 760 } } },
    // No playhead: the main slot is empty and the first three lines stand in slots 1 to 3.
    ScrollPaintCase { "noPlayhead", -1.0, -1.0, 400.0, { { 360, 400 }, { 460, 500 }, { 560, 600 } },
                      { { 0, 300 }, { 615, 760 } } },
    // After the last line: the last line in the main slot and no upcoming lines.
    ScrollPaintCase { "afterLast", 90.0, 90.0, 400.0, { { 150, 230 } }, { { 0, 80 }, { 300, 760 } } }),
    [] (const auto& p) { return std::string (p.param.name); });

TEST_F (DisplayPainting, ScrollingMoveChangesStyleAtOnceAndColourOverTime)
{
    use (scrolling, 13.0);
    ManualClock::advance (1000.0);
    at (17.0); // index 4: the long line in slot 1 becomes the main line
    // At e = 0 the new main line stands in slot 1 in the next colour, but already wrapped to two
    // lines in a box of 2.8 next-line heights (310 to 450) instead of one line cut short
    // (345 to 415); the old one stands in slot 0 in the main colour.
    auto image = paint();
    EXPECT_LT (brightest (image, band (320, 440, 0)), 0xa0);
    EXPECT_GT (countInk (image, band (320, 345, 0), backdrop), 50);
    EXPECT_GT (countInk (image, band (415, 440, 0), backdrop), 50);
    EXPECT_GT (brightest (image, band (150, 230, 0)), 0xd0);
    writePicture (image, "scrolling-long-start");

    ManualClock::advance (350.0);
    image = paint();
    EXPECT_GT (brightest (image, band (150, 230, 0)), 0xd0);
    EXPECT_LT (brightest (image, band (360, 400, 0)), 0xa0);

    // Half way in time the ease-out has covered most of the way.
    ManualClock::advance (-175.0);
    writePicture (paint(), "scrolling-moving");
}

//==============================================================================
TEST_F (DisplayPainting, TeleprompterDrawsInsideItsTextAreaOnly)
{
    processor.setLyricText (numberedSong (60, "Verse line number "));
    processor.displayBackgroundColour = backdrop;
    processor.displayStyle = teleprompter;
    makePanel();

    for (const auto t : { 1.0, 30.0, 60.0 })
    {
        at (t);
        const auto image = paint();
        EXPECT_GT (countInk (image, { 50, 50, 980, 660 }, backdrop), 2000) << t;
        EXPECT_EQ (countInk (image, band (0, 50, 0), backdrop), 0) << t;
        EXPECT_EQ (countInk (image, band (710, 760, 0), backdrop), 0) << t;
        EXPECT_EQ (countInk (image, { 0, 0, 50, 760 }, backdrop), 0) << t;
        EXPECT_EQ (countInk (image, { 1030, 0, 50, 760 }, backdrop), 0) << t;
        if (t == 30.0)
            writePicture (image, "teleprompter");
    }

    // At the end the last row's box ends at the text area's bottom: its ink lies just above 710.
    at (60.0);
    const auto rowH = juce::roundToInt (probe->teleprompterFont().getHeight() * 1.4f);
    EXPECT_GT (countInk (paint(), band (710 - rowH, 710, 0), backdrop), 200);
}

TEST_F (DisplayPainting, TeleprompterAtTheStartBeginsAtTheTop)
{
    processor.setLyricText (numberedSong (60, "Verse line number "));
    processor.displayBackgroundColour = backdrop;
    processor.displayStyle = teleprompter;
    makePanel();
    at (0.0);
    const auto image = paint();
    const auto rowH = juce::roundToInt (probe->teleprompterFont().getHeight() * 1.4f);
    // The first row's box starts at the text area's top; the text itself is centred in it.
    EXPECT_GT (countInk (image, band (50, 50 + rowH, 0), backdrop), 500);
}

namespace
{
/** Stands in for the panel's cached image to count its repaints of itself: repaint() marks the
    whole image invalid, a child's repaint only the child's area. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

    int count = 0;
};

struct RepaintCase
{
    const char* name;
    std::function<void (CantabelAudioProcessor&)> change;
    int expectedRepaints;
};

void PrintTo (const RepaintCase& c, std::ostream* os) { *os << c.name; }

class TickRepaint : public DisplayPainting, public ::testing::WithParamInterface<RepaintCase> {};
} // namespace

TEST_P (TickRepaint, WhenWhatItShowsChanges)
{
    use (singleLine, 3.0);
    panel->setVisible (true); // a hidden component takes no repaint
    auto* counter = new RepaintCounter();
    panel->setCachedComponentImage (counter); // owned by the panel, which repaints once for it
    counter->count = 0;

    GetParam().change (processor);
    probe->tick();
    EXPECT_EQ (counter->count, GetParam().expectedRepaints);
}

INSTANTIATE_TEST_SUITE_P (Display, TickRepaint, ::testing::Values (
    RepaintCase { "nothing", [] (CantabelAudioProcessor&) {}, 0 },
    RepaintCase { "line", [] (CantabelAudioProcessor& p) { p.positionSeconds = 6.0; }, 1 },
    RepaintCase { "style", [] (CantabelAudioProcessor& p) { p.displayStyle = teleprompter; }, 1 },
    RepaintCase { "colour", [] (CantabelAudioProcessor& p) { p.fontColour = juce::Colour (0xffff2020); }, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (DisplayPainting, ColourChangeAloneReachesThePaintedLine)
{
    use (singleLine, 6.0);
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() < 80; };
    const auto redPixels = [&] (const juce::Image& image)
    {
        int count = 0;
        const auto box = probe->mainLineBox();
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                count += isRed (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    };
    EXPECT_EQ (redPixels (paint()), 0);

    processor.fontColour = juce::Colour (0xffff2020);
    probe->tick();
    EXPECT_GT (redPixels (paint()), 500);
}
