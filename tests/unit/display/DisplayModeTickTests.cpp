/*
 * Checks the display panel's tick behaviour through a DisplayPanelTest fixture: which lyric lines
 * are current and next at a time, font heights and the footer and single-line layout for given
 * window sizes, the scrolling style's line indices and slot positions, the teleprompter's wrapped
 * rows and scroll, and how footer controls write to the processor. Most tests set processor state,
 * build the panel with makePanel(), then set a time with at() or tick through the probe, moving
 * the counter with ManualClock::advance. displayLayoutWork proves an unchanged tick redoes no
 * layout, and stateRevision shows which changes are written back as state.
 */
#include "DisplayModeText.h"
#include "DisplayTestSupport.h"
#include "TextWidth.h"

using cantabel::internal::displayLayoutWork;
using cantabel::internal::footerButtonWidth;

//==============================================================================
struct LinesCase
{
    const char* name;
    const char* lyrics;
    // Playhead time in seconds; -1 is these cases' way of giving no playhead.
    double t;
    const char* current;
    const char* next;
};

class CurrentAndNextLine : public DisplayPanelTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P (CurrentAndNextLine, FollowTheTickRules)
{
    const auto& c = GetParam();
    processor.setLyricText (c.lyrics);
    makePanel();
    at (c.t);
    EXPECT_EQ (probe->currentLine(), juce::String (c.current));
    EXPECT_EQ (probe->nextLine(), juce::String (c.next));
}

static const char* const threeLines = "[00:02.00]Morning bells\n[00:04.00]Over the hill\n[00:06.00]Home again\n";

// The current line is the last whose time is at or before t, and next is the one after: at 5.5 s
// 'Over the hill' (4 s) is current; at 1 s nothing is current but 'Morning bells' is next; with
// equal times the later line wins; untimed text gives neither.
INSTANTIATE_TEST_SUITE_P (Tick, CurrentAndNextLine, ::testing::Values (
    LinesCase { "NoPlayhead", threeLines, -1.0, "", "" },
    LinesCase { "BeforeFirstLine", threeLines, 1.0, "", "Morning bells" },
    LinesCase { "OnALinesTime", threeLines, 4.0, "Over the hill", "Home again" },
    LinesCase { "BetweenLines", threeLines, 5.5, "Over the hill", "Home again" },
    LinesCase { "AfterLastLine", threeLines, 60.0, "Home again", "" },
    LinesCase { "EqualTimesLaterIsCurrent", "[00:02.00]First twin\n[00:02.00]Second twin\n[00:03.00]After\n", 2.0, "Second twin", "After" },
    LinesCase { "NoTimedLines", "just words\nno tags at all\n", 3.0, "", "" }),
    [] (const auto& p) { return std::string (p.param.name); });

//==============================================================================
struct FontCase
{
    const char* name;
    int width, height;
    bool proportional;
    // 91.2 and 182.4 are 0.12 of 760 and 1520, the window heights less the 40 px footer.
    float mainHeight;
};

class PanelFonts : public DisplayPanelTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P (PanelFonts, FollowTheDisplayArea)
{
    const auto& c = GetParam();
    processor.proportionalDisplayText = c.proportional;
    // A known colour so the next-line colour can be checked: same RGB with alpha 0x99, 153/255 =
    // 0.6.
    processor.fontColour = juce::Colour (0xff10c020);
    makePanel (c.width, c.height);
    probe->tick();

    EXPECT_NEAR (probe->mainFont().getHeight(), c.mainHeight, 0.01f);
    EXPECT_TRUE (probe->mainFont().isBold());
    // The next-line label is 0.55 of the main height and not bold: 0.55 × 91.2 = 50.16.
    EXPECT_NEAR (probe->nextLabel().getFont().getHeight(), 0.55f * c.mainHeight, 0.01f);
    EXPECT_FALSE (probe->nextLabel().getFont().isBold());
    EXPECT_NEAR (probe->teleprompterFont().getHeight(), c.mainHeight, 0.01f);
    EXPECT_EQ (probe->nextLabel().findColour (juce::Label::textColourId), juce::Colour (0x9910c020));

    // The clock font depends on the family alone: "88:88 pm" fits 72 px.
    EXPECT_LE (cantabel::measureText ("88:88 pm", probe->clockFont()), 72.0f);
    EXPECT_TRUE (probe->clockFont().isBold());
}

// Fixed and proportional text agree at 1080 × 800 and at double size; only the wide 2160 × 800
// window separates them, 128.98 proportional against 91.2 fixed.
INSTANTIATE_TEST_SUITE_P (Tick, PanelFonts, ::testing::Values (
    FontCase { "DefaultWindow", 1080, 800, false, 91.2f },
    FontCase { "DefaultWindowProportional", 1080, 800, true, 91.2f },
    FontCase { "DoubleWindowProportional", 2160, 1560, true, 182.4f },
    FontCase { "DoubleWindowFixed", 2160, 1560, false, 182.4f },
    FontCase { "WideWindowProportional", 2160, 800, true, 128.98f }),
    [] (const auto& p) { return std::string (p.param.name); });

TEST_F (DisplayPanelTest, InstalledDefaultSansIsDejaVu)
{
    // The layout figures of these tests assume the font set that the set-up installs.
    // Plain has no "Regular" face in DejaVu: the framework takes "Book", whatever else is installed.
    const juce::Font plain (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain);
    const juce::Font bold (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::bold);
    EXPECT_EQ (plain.getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ (plain.getTypefacePtr()->getStyle(), "Book");
    EXPECT_EQ (bold.getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");
}

//==============================================================================
TEST_F (DisplayPanelTest, FooterRowTakesItsWidthsInOrder)
{
    makePanel();
    const auto expected = std::vector<std::pair<juce::Component*, int>> {
        { &probe->hold(), footerButtonWidth ("Hold", true) },
        { &probe->proportional(), footerButtonWidth ("Proportional Text", true) },
        { &probe->styleLabel(), footerButtonWidth ("Style", false) },
        { &probe->styleBox(), footerButtonWidth ("Single Line Text", false) + 30 },
        { &probe->clock(), footerButtonWidth ("Clock", true) } };
    // Gap after each item in order; the clock is last and needs none.
    const int gaps[] = { 6, 6, 4, 8, 0 };

    // Items start at the 8 px left margin, each at the previous x plus its width and gap: the
    // second at 8 + hold width + 6.
    int x = 8;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (expected[i].first->getBounds(), juce::Rectangle<int> (x, 760, expected[i].second, 40)) << i;
        x += expected[i].second + gaps[i];
    }
    EXPECT_EQ (probe->footerArea(), juce::Rectangle<int> (0, 760, 1080, 40));
    EXPECT_EQ (probe->displayArea(), juce::Rectangle<int> (0, 0, 1080, 760));
}

TEST_F (DisplayPanelTest, NarrowFooterGivesLaterItemsZeroWidth)
{
    const auto hold = footerButtonWidth ("Hold", true);
    const auto proportional = footerButtonWidth ("Proportional Text", true);
    const auto style = footerButtonWidth ("Style", false);
    // Room for "Hold", the gap, "Proportional Text", the gap and half the label.
    const auto width = 16 + hold + 6 + proportional + 6 + style / 2;
    makePanel (width, 30);

    EXPECT_EQ (probe->hold().getBounds(), juce::Rectangle<int> (8, 0, hold, 30));
    EXPECT_EQ (probe->proportional().getWidth(), proportional);
    EXPECT_EQ (probe->styleLabel().getWidth(), style / 2);
    // Once room runs out later items get zero width, and the style box sits at the right margin,
    // width - 8.
    EXPECT_EQ (probe->styleBox().getWidth(), 0);
    EXPECT_EQ (probe->clock().getWidth(), 0);
    EXPECT_EQ (probe->styleBox().getX(), width - 8);
    // With the panel only 30 px high the footer takes all of it, leaving no display area.
    EXPECT_EQ (probe->footerArea(), juce::Rectangle<int> (0, 0, width, 30)); // the whole panel
    EXPECT_TRUE (probe->displayArea().isEmpty());
}

TEST_F (DisplayPanelTest, SingleLineBoxesAreCentredAtTheirHeights)
{
    makePanel();
    probe->tick();
    // 91.2 x 2.8 = 255.36 -> 255, centred at 304; the label 50.16 x 1.4 = 70.2 -> 70, at 608.
    EXPECT_EQ (probe->mainLineBox(), juce::Rectangle<int> (0, 304 - 127, 1080, 255));
    EXPECT_EQ (probe->nextLabel().getBounds(), juce::Rectangle<int> (0, 608 - 35, 1080, 70));
    EXPECT_TRUE (probe->nextLabel().isVisible());
}

//==============================================================================
class ScrollingText : public DisplayPanelTest
{
protected:
    void SetUp() override
    {
        // Line i of numberedSong is timed at i + 1 s, so a time in the song maps to index floor(t)
        // - 1: 3.5 s is index 2, 11 s index 10.
        processor.setLyricText (numberedSong (20));
        makePanel();
        probe->tick();
        processor.displayStyle = scrolling; // entered as a restored state would
    }
};

TEST_F (ScrollingText, FirstIndexGivesNoMovement)
{
    // Nothing is indexed until a tick sees the scrolling style with a position.
    EXPECT_FALSE (probe->hasLineIndex());
    at (3.5);
    EXPECT_TRUE (probe->hasLineIndex());
    EXPECT_EQ (probe->previousIndex(), 2);
    EXPECT_EQ (probe->currentIndex(), 2);
    EXPECT_EQ (probe->scrollStartMs(), ManualClock::nowMs);
}

TEST_F (ScrollingText, NoPlayheadIsIndexMinusOne)
{
    at (-1.0);
    EXPECT_EQ (probe->currentIndex(), -1);
    // 0.5 s is before the first line at 1 s, which also counts as no line.
    at (0.5);
    EXPECT_EQ (probe->currentIndex(), -1);
}

TEST_F (ScrollingText, JumpOfTenLinesIsOneMovement)
{
    at (1.0);
    ManualClock::advance (5000.0);
    // Jumping from index 0 to 10 records one movement, not ten single steps, stamped with the
    // current counter time.
    at (11.0);
    EXPECT_EQ (probe->previousIndex(), 0);
    EXPECT_EQ (probe->currentIndex(), 10);
    EXPECT_EQ (probe->scrollStartMs(), ManualClock::nowMs);

    const auto started = ManualClock::nowMs;
    ManualClock::advance (100.0);
    at (11.2); // same index: the movement is not restarted
    EXPECT_EQ (probe->scrollStartMs(), started);
    EXPECT_EQ (probe->previousIndex(), 0);
}

TEST_F (ScrollingText, ChangingStyleDropsTheIndex)
{
    at (3.0);
    ManualClock::advance (1000.0);
    // Id 1 selects Single Line, which drops the scrolling index; id 2 re-enters scrolling.
    probe->styleBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (probe->hasLineIndex());
    probe->styleBox().setSelectedId (2, juce::sendNotificationSync);
    at (8.0);
    // Entering the style again starts at rest on the current line.
    EXPECT_EQ (probe->previousIndex(), 7);
    EXPECT_EQ (probe->currentIndex(), 7);
}

struct SlotCase
{
    int slot;
    float centre;
    float visibility;
};

class ScrollSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P (ScrollSlots, CentreAndVisibility)
{
    // Display area from y 10, 760 high, next-line font 50 px.
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (cantabel::internal::scrollSlotCentre (c.slot, 10.0f, 760.0f, 50.0f), c.centre);
    EXPECT_FLOAT_EQ (cantabel::internal::scrollSlotVisibility (c.slot), c.visibility);
}

// Slot 0 is a quarter down the area, 10 + 760/4 = 200, slot 1 at its middle, 390, later slots step
// by twice the font height, 100 px; slot 4 onwards stays at 690 and, like negative slots at the
// top edge 10, is invisible.
INSTANTIATE_TEST_SUITE_P (Table, ScrollSlots, ::testing::Values (
    SlotCase { -5, 10.0f, 0.0f }, SlotCase { -1, 10.0f, 0.0f }, SlotCase { 0, 200.0f, 1.0f },
    SlotCase { 1, 390.0f, 1.0f }, SlotCase { 2, 490.0f, 1.0f }, SlotCase { 3, 590.0f, 1.0f },
    SlotCase { 4, 690.0f, 0.0f }, SlotCase { 9, 690.0f, 0.0f }));

//==============================================================================
class Teleprompter : public DisplayPanelTest
{
protected:
    void use (const juce::String& lyrics)
    {
        processor.setLyricText (lyrics);
        processor.displayStyle = teleprompter;
        makePanel();
    }

    float maxScroll() const
    {
        // Rows are 1.4 × the font height, and scrolling ends when the last row reaches a 760 - 100
        // px view, so the maximum is total row height minus that.
        const auto rowHeight = probe->teleprompterFont().getHeight() * 1.4f;
        return rowHeight * (float) probe->rows().size() - (760.0f - 100.0f);
    }
};

TEST_F (Teleprompter, ScrollsInProportionToTime)
{
    use (numberedSong (40)); // first line at 1 s, last at 40 s
    struct Case { double t; float fraction; };
    // Scroll is the fraction of the span from the first to the last timed line: at 20.5 s it is
    // (20.5 - 1) / (40 - 1) = 0.5, held at 0 before 1 s and at 1 after 40 s.
    for (const auto c : { Case { -1.0, 0.0f }, Case { 0.5, 0.0f }, Case { 1.0, 0.0f },
                          Case { 20.5, 0.5f }, Case { 40.0, 1.0f }, Case { 90.0, 1.0f } })
    {
        at (c.t);
        EXPECT_NEAR (probe->teleprompterScroll(), maxScroll() * c.fraction, 0.01f) << c.t;
    }
    EXPECT_EQ (probe->rows().size(), 40);
    EXPECT_GT (maxScroll(), 0.0f);
}

TEST_F (Teleprompter, StillWhenRowsFit)
{
    // Two short rows fit the view, so there is nothing to scroll.
    use ("[00:01.00]Short song\n[00:09.00]Fits the view\n");
    at (5.0);
    EXPECT_EQ (probe->teleprompterScroll(), 0.0f);
}

TEST_F (Teleprompter, StillWhenTheSpanIsTiny)
{
    // Both timed lines are at 5 s, a zero span, while 30 untimed rows make the text taller than
    // the view.
    use ("[00:05.00]Start\n" + juce::String::repeatedString ("words in between\n", 30) + "[00:05.00]End\n");
    ASSERT_GT (maxScroll(), 0.0f);

    struct Case { double span; bool moves; };
    for (const auto c : { Case { 0.0, false }, Case { 0.0001, false }, Case { 0.0002, true } })
    {
        // The span is widened directly in the processor's display text; 0.0001 s or less keeps the
        // text still, 0.0002 s moves it.
        processor.displayText.lastTimedSeconds = processor.displayText.firstTimedSeconds + c.span;
        at (5.0 + c.span);
        EXPECT_EQ (probe->teleprompterScroll() > 0.0f, c.moves) << c.span;
    }
}

TEST_F (Teleprompter, RowsAreWrappedWithBlanksKept)
{
    // The blank line after 'first' must survive as an empty row, and the long line must wrap.
    use ("[00:01.00]first\n\n[00:02.00]" + juce::String::repeatedString ("long words ", 40) + "\n[00:03.00]last\n");
    probe->tick();
    ASSERT_GE (probe->rows().size(), 5);
    EXPECT_EQ (probe->rows()[0], "first");
    EXPECT_EQ (probe->rows()[1], "");
    EXPECT_EQ (probe->rows()[probe->rows().size() - 1], "last");
    for (const auto& row : probe->rows())
        EXPECT_LE (cantabel::measureText (row, probe->teleprompterFont()), 980.0f) << row;
}

struct RowKeyCase
{
    const char* name;
    std::function<void (CantabelAudioProcessor&, DisplayModeComponent&)> change;
    bool rewrapped;
};

class TeleprompterRowKey : public Teleprompter, public ::testing::WithParamInterface<RowKeyCase> {};

TEST_P (TeleprompterRowKey, RewrapsOnTextWidthOrFontHeightOnly)
{
    use ("[00:01.00]" + juce::String::repeatedString ("harbour lights ", 12) + "\n\n[00:09.00]last\n");
    probe->tick();
    const auto before = probe->rows();
    // Only the difference in displayLayoutWork over one change is checked.
    const auto workBefore = displayLayoutWork;

    GetParam().change (processor, *panel);
    probe->tick();

    if (! GetParam().rewrapped)
    {
        EXPECT_EQ (probe->rows(), before);
        EXPECT_EQ (displayLayoutWork - workBefore, 2); // updateFonts and the clock's fitFontHeight, no wrapWords
        return;
    }

    // The rows are those of the current text, wrap width and font.
    juce::StringArray expected;
    // Wrap width is the display width less 100; blank rows stay single empty rows, others are
    // wrapped in the current teleprompter font.
    const auto width = (float) (probe->displayArea().getWidth() - 100);
    for (const auto& row : processor.displayText.rows)
        if (row.isBlank)
            expected.add ({});
        else
            for (const auto& line : cantabel::internal::wrapWords (row.text, probe->teleprompterFont(), width))
                expected.add (line);

    EXPECT_EQ (probe->rows(), expected);
    EXPECT_NE (probe->rows(), before);
}

// A family change alone keeps the rows; new text, a 700 px wide panel and a 600 px high one, whose
// smaller display area gives a smaller font, must all rewrap.
INSTANTIATE_TEST_SUITE_P (Teleprompter, TeleprompterRowKey, ::testing::Values (
    RowKeyCase { "FamilyAlone",
                 [] (CantabelAudioProcessor& p, DisplayModeComponent&) { p.fontFamily = juce::Font::getDefaultSerifFontName(); },
                 false },
    RowKeyCase { "LyricText",
                 [] (CantabelAudioProcessor& p, DisplayModeComponent&) { p.setLyricText ("[00:01.00]tide\n[00:04.00]turns\n"); },
                 true },
    RowKeyCase { "Width", [] (CantabelAudioProcessor&, DisplayModeComponent& c) { c.setSize (700, 800); }, true },
    RowKeyCase { "FontHeight", [] (CantabelAudioProcessor&, DisplayModeComponent& c) { c.setSize (1080, 600); }, true }),
    [] (const auto& p) { return std::string (p.param.name); });

//==============================================================================
TEST_F (DisplayPanelTest, UnchangedTickDoesNoLayoutWork)
{
    processor.setLyricText (numberedSong (30));
    processor.showClock = true;
    for (const auto style : { singleLine, scrolling, teleprompter })
    {
        processor.displayStyle = style;
        makePanel();
        at (12.5);
        // Two ticks at the same time before the baseline, so layout from building the panel and
        // entering the style is already done.
        at (12.5);
        const auto before = displayLayoutWork;
        for (int i = 0; i < 10; ++i)
            at (12.5 + i * 0.01);
        EXPECT_EQ (displayLayoutWork, before) << style;
    }
}

TEST_F (DisplayPanelTest, TimerRunsOnlyWhileVisible)
{
    makePanel();
    EXPECT_FALSE (probe->timerRunning()); // made visible only by its owner
    panel->setVisible (true);
    EXPECT_TRUE (probe->timerRunning());
    panel->setVisible (false);
    EXPECT_FALSE (probe->timerRunning());
}

TEST_F (DisplayPanelTest, BecomingVisibleTicksAtOnce)
{
    processor.setLyricText (threeLines);
    makePanel();
    // The time is set on the processor directly; becoming visible must tick at once, and 4.5 s
    // falls on 'Over the hill' at 4 s.
    processor.positionSeconds = 4.5;
    panel->setVisible (true);
    EXPECT_EQ (probe->currentLine(), "Over the hill");
    panel->setVisible (false);
}

TEST_F (DisplayPanelTest, ClockTextIsLowerCaseTwelveHour)
{
    processor.showClock = true;
    makePanel();
    struct Case { int hour, minute; const char* text; };
    // Hours 0 and 12 both show as 12, and single-digit hours are zero-padded.
    for (const auto c : { Case { 19, 5, "07:05 pm" }, Case { 0, 30, "12:30 am" }, Case { 12, 0, "12:00 pm" }, Case { 9, 59, "09:59 am" } })
    {
        ManualClock::localTimeValue = juce::Time (2026, 11, 15, c.hour, c.minute, 0, 0, true);
        probe->tick();
        EXPECT_EQ (probe->clockText(), c.text);
    }
}

//==============================================================================
struct ControlCase
{
    const char* name;
    std::function<void (DisplayModeProbe&)> act;
    std::function<bool (const CantabelAudioProcessor&)> written;
};

class PanelControls : public DisplayPanelTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P (PanelControls, WriteTheProcessorAndMarkTheState)
{
    makePanel();
    // Each control change must raise stateRevision by exactly one.
    const auto revision = processor.stateRevision.load();
    GetParam().act (*probe);
    EXPECT_TRUE (GetParam().written (processor));
    EXPECT_EQ (processor.stateRevision.load(), revision + 1);
}

// Style ids are 1 Single Line, 2 scrolling and 3 teleprompter.
INSTANTIATE_TEST_SUITE_P (Actions, PanelControls, ::testing::Values (
    ControlCase { "ProportionalText",
                  [] (DisplayModeProbe& p) { p.proportional().setToggleState (true, juce::sendNotificationSync); },
                  [] (const CantabelAudioProcessor& a) { return a.proportionalDisplayText; } },
    ControlCase { "Clock",
                  [] (DisplayModeProbe& p) { p.clock().setToggleState (true, juce::sendNotificationSync); },
                  [] (const CantabelAudioProcessor& a) { return a.showClock; } },
    ControlCase { "StyleScrolling",
                  [] (DisplayModeProbe& p) { p.styleBox().setSelectedId (2, juce::sendNotificationSync); },
                  [] (const CantabelAudioProcessor& a) { return a.displayStyle == scrolling; } },
    ControlCase { "StyleTeleprompter",
                  [] (DisplayModeProbe& p) { p.styleBox().setSelectedId (3, juce::sendNotificationSync); },
                  [] (const CantabelAudioProcessor& a) { return a.displayStyle == teleprompter; } }),
    [] (const auto& p) { return std::string (p.param.name); });

TEST_F (DisplayPanelTest, StyleBoxHidesTheNextLineLabelOutsideSingleLine)
{
    makePanel();
    probe->styleBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FALSE (probe->nextLabel().isVisible());
    probe->styleBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (probe->nextLabel().isVisible());
}

TEST_F (DisplayPanelTest, ProportionalToggleRebuildsTheFonts)
{
    makePanel (2160, 800);
    probe->tick();
    EXPECT_NEAR (probe->mainFont().getHeight(), 91.2f, 0.01f);
    // The toggle rebuilds the fonts itself, with no tick between: at 2160 × 800 the main height
    // goes from 91.2 to 128.98.
    probe->proportional().setToggleState (true, juce::sendNotificationSync);
    EXPECT_NEAR (probe->mainFont().getHeight(), 128.98f, 0.01f);
}

TEST_F (DisplayPanelTest, RestoredStateIsFollowedWithoutWritingBack)
{
    processor.displayStyle = teleprompter;
    makePanel();
    probe->tick();
    EXPECT_EQ (probe->styleBox().getSelectedId(), 3);
    EXPECT_TRUE (probe->mainLineBox().isEmpty()); // no Single Line layout outside its style

    // A state restored under the open panel.
    processor.displayStyle = singleLine;
    processor.proportionalDisplayText = true;
    processor.showClock = true;
    const auto revision = processor.stateRevision.load();
    // The tick copies the restored style, proportional and clock settings into the controls and
    // redoes the layout, yet the unchanged revision shows nothing is written back.
    probe->tick();

    EXPECT_EQ (probe->styleBox().getSelectedId(), 1);
    EXPECT_TRUE (probe->nextLabel().isVisible());
    EXPECT_EQ (probe->mainLineBox(), juce::Rectangle<int> (0, 304 - 127, 1080, 255)); // the layout is redone
    EXPECT_TRUE (probe->proportional().getToggleState());
    EXPECT_TRUE (probe->clock().getToggleState());
    EXPECT_EQ (processor.stateRevision.load(), revision);
    EXPECT_EQ (processor.displayStyle, singleLine);

    processor.displayStyle = scrolling;
    probe->tick();
    EXPECT_EQ (probe->styleBox().getSelectedId(), 2);
    EXPECT_FALSE (probe->nextLabel().isVisible());
    EXPECT_EQ (processor.stateRevision.load(), revision);
}

TEST_F (DisplayPanelTest, HoldStartsOffAndWritesNothing)
{
    makePanel();
    EXPECT_FALSE (panel->isHoldOn());
    const auto revision = processor.stateRevision.load();
    // Hold lives only in the panel, so turning it on leaves stateRevision alone.
    probe->hold().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (panel->isHoldOn());
    EXPECT_EQ (processor.stateRevision.load(), revision);
}
