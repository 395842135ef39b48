/*
 * Checks the edit-mode panel through a PanelFixture and its probe. The layout is tested at 600 by
 * 500 and at narrow and short sizes, along with the read-only start state, the Edit Text switch,
 * how typing and refreshes reach the processor or leave it untouched, the edit font, and the
 * painted header. Tests that look at the processor after a change first spin edittest::runLoopFor
 * or runLoopUntil, so the results of the change have arrived before they are checked.
 */
#include "EditTestSupport.h"
#include "TextWidth.h"

#include <gtest/gtest.h>

using edittest::PanelFixture;

TEST (EditModePanel, LaysOutA600By500Panel)
{
    PanelFixture f ("[00:01.00]Morning light\n");
    auto& p = *f.probe;

    // There is a 10 px margin on each side, so 600 − 2 × 10 gives the width of 580.
    EXPECT_EQ (p.header(), juce::Rectangle<int> (10, 10, 580, 40));

    // Expected widths come from the same caption helpers, so these bounds follow the platform
    // font.
    const auto fontWidth = cantabel::textButtonWidth ("Font Settings");
    // Row 1 sits at y 60: the 40 px header from y 10 ends at 50, and a 10 px gap follows.
    EXPECT_EQ (p.fontSettings().getBounds(), juce::Rectangle<int> (10, 60, fontWidth, 28));
    EXPECT_EQ (p.remoteSettings().getBounds(),
               juce::Rectangle<int> (10 + fontWidth + 8, 60, cantabel::textButtonWidth ("Remote Settings"), 28));

    // Row 2, left to right, with gaps of 8.
    const std::pair<juce::Component*, int> row2[] = {
        { &p.insertTime(), cantabel::textButtonWidth ("Insert Time") },
        { &p.editText(), cantabel::toggleButtonWidth ("Edit Text") },
        { &p.holdEditMode(), cantabel::toggleButtonWidth ("Hold Edit Mode") },
        { &p.loadLrc(), cantabel::textButtonWidth ("Load LRC") },
        { &p.saveLrc(), cantabel::textButtonWidth ("Save LRC") },
    };
    // Row 2 sits at y 98, which is row 1's bottom at 88 plus 10; each button starts 8 past the
    // previous right edge.
    int x = 10;
    for (const auto& [component, width] : row2)
    {
        EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (x, 98, width, 28)) << component->getName();
        x += width + 8;
    }

    // The label starts at 134, row 2's bottom plus 8. The editor fills from 154 down to 490 (500 −
    // 10), a height of 336.
    EXPECT_EQ (p.label().getBounds(), juce::Rectangle<int> (10, 134, 580, 20));
    EXPECT_EQ (p.editor().getBounds(), juce::Rectangle<int> (10, 154, 580, 336));
}

TEST (EditModePanel, NarrowPanelCutsTheRightmostControlsOnTheirRow)
{
    // Empty text in a 200 px wide panel leaves a content width of 180, with a right limit at 190.
    PanelFixture f ({}, 200, 500);
    auto& p = *f.probe;

    juce::Component* row2[] = { &p.insertTime(), &p.editText(), &p.holdEditMode(), &p.loadLrc(), &p.saveLrc() };
    int previousRight = 10;
    for (auto* c : row2)
    {
        EXPECT_EQ (c->getY(), 98) << c->getName();
        EXPECT_GE (c->getX(), previousRight) << c->getName();
        // No control crosses the right margin at 190 (200 − 10).
        EXPECT_LE (c->getRight(), 190) << c->getName();
        previousRight = c->getRight();
    }
    EXPECT_EQ (p.insertTime().getWidth(), cantabel::textButtonWidth ("Insert Time"));
    // Save LRC gets no room at all and ends up zero wide.
    EXPECT_EQ (p.saveLrc().getWidth(), 0);
    // Hold Edit Mode keeps its x and is clipped at 190 rather than moved to another row.
    EXPECT_EQ (p.holdEditMode().getRight(), 190); // cut, not moved
}

TEST (EditModePanel, ShortPanelShrinksFromTheBottom)
{
    struct Case
    {
        int height, header, row1, row2, label, editor;
    };
    // Heights are handed out from the top against a bottom limit of height − 10. At 164, the
    // header, both rows and the label reach y 154, which leaves the editor nothing. At 100, row 2
    // would end at 126, past 90, so it and everything below get zero. At 30, only 10 px of header
    // fit.
    const Case cases[] = {
        { 500, 40, 28, 28, 20, 336 },
        { 164, 40, 28, 28, 20, 0 },
        { 100, 40, 28, 0, 0, 0 },
        { 30, 10, 0, 0, 0, 0 },
        { 10, 0, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        PanelFixture f ({}, 600, c.height);
        auto& p = *f.probe;
        EXPECT_EQ (p.header().getHeight(), c.header) << c.height;
        EXPECT_EQ (p.fontSettings().getHeight(), c.row1) << c.height;
        EXPECT_EQ (p.insertTime().getHeight(), c.row2) << c.height;
        EXPECT_EQ (p.label().getHeight(), c.label) << c.height;
        EXPECT_EQ (p.editor().getHeight(), c.editor) << c.height;
    }
}

TEST (EditModePanel, HiddenPanelKeepsTheEditorBoundsUntilShown)
{
    PanelFixture f;
    auto& editor = f.probe->editor();
    // While hidden, a resize updates the label (780 = 800 − 20) but leaves the editor at its old
    // bounds.
    f.panel->setVisible (false);
    f.panel->setSize (800, 700);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 154, 580, 336));
    EXPECT_EQ (f.probe->label().getWidth(), 780);

    f.panel->setVisible (true);
    // Showing the panel applies the pending size, so the editor's height becomes 700 − 10 − 154 =
    // 536.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 154, 780, 536));
}

TEST (EditModePanel, NewPanelShowsTheTextReadOnlyAndChangesNothing)
{
    const juce::String text = "[00:01.00]Morning light\r\n[00:04.50]On the hill\n";
    PanelFixture f (text);
    auto& p = *f.probe;

    // This framework version's text editor holds a CR LF pair as one line feed.
    EXPECT_EQ (p.editor().getText(), text.replace ("\r\n", "\n"));
    // The panel starts read-only: no caret, no keyboard focus, Insert Time disabled and both
    // toggles off. Load and Save stay enabled.
    EXPECT_TRUE (p.editor().isReadOnly());
    EXPECT_FALSE (p.editor().isCaretVisible());
    EXPECT_FALSE (p.editor().getWantsKeyboardFocus());
    EXPECT_FALSE (p.insertTime().isEnabled());
    EXPECT_FALSE (p.editText().getToggleState());
    EXPECT_FALSE (p.holdEditMode().getToggleState());
    EXPECT_FALSE (f.panel->isHoldEditModeOn());
    EXPECT_TRUE (p.loadLrc().isEnabled());
    EXPECT_TRUE (p.saveLrc().isEnabled());

    edittest::runLoopFor (50);
    // Building the panel and running the loop leaves the state revision and the raw text, CR LF
    // included, as they were.
    EXPECT_EQ (f.processor.stateRevision.load(), f.revisionAtStart);
    EXPECT_EQ (f.processor.rawLyricText, text);
}

TEST (EditModePanel, ControlsCarryTheirCaptionsAsNames)
{
    PanelFixture f;
    auto& p = *f.probe;
    juce::Button* buttons[] = { &p.fontSettings(), &p.remoteSettings(), &p.insertTime(), &p.holdEditMode(),
                                &p.editText(), &p.loadLrc(), &p.saveLrc() };
    // Each button's component name matches its caption exactly.
    for (auto* b : buttons)
        EXPECT_EQ (b->getName(), b->getButtonText());
    EXPECT_EQ (p.label().getText(), "Lyrics (LRC format)");
    // Only the label's text carries the caption; its component name stays empty.
    EXPECT_TRUE (p.label().getName().isEmpty());
}

TEST (EditModePanel, TypingHandsTheWholeTextToTheProcessorOnce)
{
    PanelFixture f ("[00:01.00]Rain\n");
    auto& editor = f.probe->editor();

    // Read-only: the key does nothing.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('x', 0, 'x')));
    edittest::runLoopFor (50);
    // Even after running the loop, the ignored key hands no text to the processor.
    EXPECT_EQ (f.lyricTextCalls(), 0);

    f.probe->setEditable (true);
    // Position 14 is the end of "[00:01.00]Rain" (10 + 4 characters), before the newline, so
    // typing 's' gives "Rains".
    editor.setCaretPosition (14);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('s', 0, 's')));
    // The test waits for the first hand-over, then keeps the loop running to show that one
    // keystroke makes exactly one call.
    EXPECT_TRUE (edittest::runLoopUntil ([&] { return f.lyricTextCalls() > 0; }));
    edittest::runLoopFor (50);

    EXPECT_EQ (f.lyricTextCalls(), 1);
    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]Rains\n");
    ASSERT_EQ (f.processor.timedLines.size(), 1u);
    // The processor parses the handed-over text into timed lines, with the time tag removed from
    // the line's text.
    EXPECT_EQ (f.processor.timedLines[0].text, "Rains");
}

TEST (EditModePanel, RefreshShowsTheProcessorTextWithoutTellingIt)
{
    PanelFixture f ("old");
    f.processor.rawLyricText = "[00:02.00]New words";
    f.processor.editFontSize = 30.0f;
    // The refresh pulls both the raw text and the edit font size from the processor, and makes no
    // setLyricText call back to it.
    f.panel->refreshFromProcessor();
    edittest::runLoopFor (50);

    EXPECT_EQ (f.probe->editor().getText(), "[00:02.00]New words");
    EXPECT_EQ (f.lyricTextCalls(), 0);
    EXPECT_FLOAT_EQ (f.probe->editor().getFont().getHeight(), 30.0f);
}

TEST (EditModePanel, ApplyFontUsesTheEditFont)
{
    PanelFixture f ("Some words");
    f.processor.fontFamily = "DejaVu Serif";
    f.processor.editFontSize = 22.0f;
    f.processor.fontColour = juce::Colours::red;
    f.panel->applyFont();

    const auto font = f.probe->editor().getFont();
    EXPECT_EQ (font.getTypefaceName(), "DejaVu Serif");
    // applyFont takes the family and edit size in plain style. The editor stays white on black
    // rather than taking the processor's red font colour.
    EXPECT_FLOAT_EQ (font.getHeight(), 22.0f);
    EXPECT_FALSE (font.isBold() || font.isItalic());
    EXPECT_EQ (f.probe->editor().findColour (juce::TextEditor::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (f.probe->editor().findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
}

TEST (EditModePanel, EditTextSwitchesEditability)
{
    PanelFixture f ("words");
    auto& p = *f.probe;

    for (bool on : { true, false, true })
    {
        p.setEditable (on);
        // Each switch, including back to on, sets read-only, caret, keyboard focus and Insert Time
        // together; Load LRC stays enabled either way.
        EXPECT_EQ (p.editor().isReadOnly(), ! on);
        EXPECT_EQ (p.editor().isCaretVisible(), on);
        EXPECT_EQ (p.editor().getWantsKeyboardFocus(), on);
        EXPECT_EQ (p.insertTime().isEnabled(), on);
        EXPECT_TRUE (p.loadLrc().isEnabled());
    }
}

TEST (EditModePanel, PaintsTheHeader)
{
    PanelFixture f ("[00:01.00]Lanterns on the water\n[00:04.00]Boats come home\n");
    juce::Image image (juce::Image::ARGB, 600, 500, true);
    {
        juce::Graphics g (image);
        // Painting happens in its own scope, so the Graphics context is gone before the image is
        // saved and sampled.
        f.panel->paintEntireComponent (g, true);
    }
    // The picture goes here, to be looked at.
    const juce::File picture (CANTABEL_EDIT_PICTURES_DIR "/edit-mode.png");
    picture.getParentDirectory().createDirectory();
    picture.deleteFile();
    juce::FileOutputStream out (picture);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    // This corner pixel lies in the margin, outside the header, and shows the panel background.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff2b2b2b));
    EXPECT_EQ (image.getPixelAt (12, 30), juce::Colour (0xff5aa9e6)); // accent bar
    // The plate runs from light at the top to dark at the bottom.
    const auto top = image.getPixelAt (500, 13), bottom = image.getPixelAt (500, 46);
    // Two samples in the same column, near the plate's top and bottom edges, stand for the
    // light-to-dark gradient.
    EXPECT_GT (top.getBrightness(), bottom.getBrightness());
    // Base line: the accent at 40 % over the plate.
    EXPECT_GT (image.getPixelAt (500, 49).getBlue(), image.getPixelAt (500, 49).getRed());

    // The title's first run is drawn in the accent colour.
    int accentPixels = 0;
    // The test scans a box at the start of the header text and counts strongly blue pixels as
    // accent ink.
    for (int y = 12; y < 46; ++y)
        for (int x = 30; x < 110; ++x)
            if (image.getPixelAt (x, y).getBlue() > 200)
                ++accentPixels;
    EXPECT_GT (accentPixels, 20);
}
