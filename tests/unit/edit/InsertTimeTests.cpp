/*
 * Checks insertTimeTag. With the text editable, it writes the processor's playhead time as a
 * [mm:ss.xx] tag at the start of the caret's line, replacing a tag already there, and pushes the
 * text to the processor once. It then moves the caret to the start of the next line. A table
 * covers rounding, carries, line ends and tags that do not count; further tests cover repeated
 * stamping, read-only text, selections and the leading-tag recogniser.
 */
#include "EditTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct InsertCase
{
    const char* name;
    const char* text;
    int caret;
    double seconds;
    const char* expectedText; // nullptr: unchanged
    int expectedCaret;
};

// Worked cases: 61.234 s gives [01:01.23], and "Hello" gains a line feed, so the caret ends at 16,
// the text's end. 3599.999 s rounds up to 3600.00 and carries into [60:00.00]. A stamped middle
// line keeps its length, so the caret goes from 20 to 30, the next line's start. "[100:00.00]" is
// not recognised and stays after the new tag. Lone CRs do not split lines, so that whole text is
// one line.
const InsertCase insertCases[] = {
    { "no playhead yet", "Hello\n", 2, -1.0, nullptr, 2 },
    { "zero", "", 0, 0.0, "[00:00.00]\n", 11 },
    { "minutes and hundredths", "Hello", 3, 61.234, "[01:01.23]Hello\n", 16 },
    { "half goes down to even", "", 0, 0.125, "[00:00.12]\n", 11 },
    { "half goes up to even", "", 0, 0.375, "[00:00.38]\n", 11 },
    { "carry into the minutes", "", 0, 3599.999, "[60:00.00]\n", 11 },
    { "hundred minutes", "", 0, 6000.0, "[100:00.00]\n", 12 },
    { "hundred minutes is no tag", "[100:00.00]Hi", 0, 6000.0, "[100:00.00][100:00.00]Hi\n", 25 },
    { "middle line", "[00:01.00]One\n[00:10.00]Hello\n[00:20.00]Three\n", 20, 12.5,
      "[00:01.00]One\n[00:12.50]Hello\n[00:20.00]Three\n", 30 },
    { "tag-only line", "A\n[00:10.00]\nB", 5, 1.0, "A\n[00:01.00]\nB", 13 },
    { "leading blanks", "   [00:10.00]Hello", 0, 1.0, "[00:01.00]   [00:10.00]Hello\n", 29 },
    { "invalid tag", "[0a:10.00]Hi", 0, 1.0, "[00:01.00][0a:10.00]Hi\n", 23 },
    { "end after final line feed", "A\n", 2, 1.0, "A\n[00:01.00]\n", 13 },
    { "last line without line feed", "A\nB", 3, 1.0, "A\n[00:01.00]B\n", 14 },
    // This framework version's text editor holds a CR LF pair as one line feed.
    { "CR LF lines", "One\r\nTwo\r\nThree", 5, 1.0, "One\n[00:01.00]Two\nThree", 18 },
    { "lone CR lines", "One\rTwo\rThree", 6, 1.0, "[00:01.00]One\rTwo\rThree\n", 24 },
};
} // namespace

TEST (InsertTime, StampsTheCaretLine)
{
    for (const auto& c : insertCases)
    {
        SCOPED_TRACE (c.name);
        edittest::PanelFixture f (juce::CharPointer_UTF8 (c.text));
        f.probe->setEditable (true);
        auto& editor = f.probe->editor();
        editor.setCaretPosition (c.caret);
        f.processor.positionSeconds = c.seconds;

        f.panel->insertTimeTag();
        edittest::runLoopFor (20);

        // Compared as the editor holds the text, with CR LF folded to LF; the processor receives
        // that same text.
        const auto expected = juce::String (c.expectedText != nullptr ? c.expectedText : c.text).replace ("\r\n", "\n");
        EXPECT_EQ (editor.getText(), expected);
        EXPECT_EQ (editor.getCaretPosition(), c.expectedCaret);
        // One setLyricText per stamp; a negative position (no playhead yet) changes nothing.
        EXPECT_EQ (f.lyricTextCalls(), c.expectedText != nullptr ? 1 : 0);
        if (c.expectedText != nullptr)
        {
            EXPECT_EQ (f.processor.rawLyricText, expected);
        }
    }
}

TEST (InsertTime, CrTypedBeforeALineFeedCountsAsOneCharacterAfterwards)
{
    // Typed apart, a CR and the LF after it are two characters until the text is set anew.
    const std::pair<int, int> caretBeforeAndAfter[] = { { 0, 12 }, { 3, 14 } };
    for (const auto& [caret, expectedCaret] : caretBeforeAndAfter)
    {
        SCOPED_TRACE (caret);
        edittest::PanelFixture f ("A\rB\nC");
        f.probe->setEditable (true);
        auto& editor = f.probe->editor();
        editor.setCaretPosition (2);
        // Inserting LF after the existing CR makes a CR LF pair typed in two steps.
        editor.insertTextAtCaret ("\n");
        ASSERT_EQ (editor.getText(), "A\r\nB\nC");

        editor.setCaretPosition (caret);
        f.processor.positionSeconds = 1.0;
        f.panel->insertTimeTag();

        // The stamp sets the text anew, so the pair becomes one LF: caret 3 (at "B") stamps line
        // two and lands at 14, the start of "C".
        const auto expected = caret == 0 ? "[00:01.00]A\nB\nC" : "A\n[00:01.00]B\nC";
        EXPECT_EQ (editor.getText(), expected);
        EXPECT_EQ (f.processor.rawLyricText, expected);
        EXPECT_EQ (editor.getCaretPosition(), expectedCaret);
    }
}

TEST (InsertTime, RepeatedClicksStampLineAfterLine)
{
    edittest::PanelFixture f ("One\nTwo\n");
    f.probe->setEditable (true);
    f.probe->editor().setCaretPosition (0);

    // The caret moves on after each stamp, so the third click reaches the empty line after the
    // final LF.
    for (double t : { 1.0, 2.0, 3.0 })
    {
        f.processor.positionSeconds = t;
        f.panel->insertTimeTag();
    }
    EXPECT_EQ (f.processor.rawLyricText, "[00:01.00]One\n[00:02.00]Two\n[00:03.00]\n");
    EXPECT_EQ (f.processor.timedLines.size(), 3u);
}

TEST (InsertTime, DoesNothingWhileTheTextIsReadOnly)
{
    edittest::PanelFixture f ("Hello");
    f.processor.positionSeconds = 5.0;
    f.panel->insertTimeTag();
    EXPECT_EQ (f.probe->editor().getText(), "Hello");
    EXPECT_EQ (f.lyricTextCalls(), 0);
}

TEST (InsertTime, SelectionIsDroppedAndOnlyTheCaretCounts)
{
    edittest::PanelFixture f ("One\nTwo\nThree");
    f.probe->setEditable (true);
    // Selecting 0..6 leaves the caret at 6, inside "Two", which is the line stamped.
    f.probe->editor().setHighlightedRegion ({ 0, 6 }); // caret ends in "Two"
    f.processor.positionSeconds = 1.0;
    f.panel->insertTimeTag();
    EXPECT_EQ (f.probe->editor().getText(), "One\n[00:01.00]Two\nThree");
    EXPECT_TRUE (f.probe->editor().getHighlightedRegion().isEmpty());
}

TEST (LeadingTimeTag, RecognisesOnlyTheTagShapeAtTheStart)
{
    // The shape is two digits, colon, two digits, dot, two digits in brackets at index 0; its
    // length 10 is returned, else 0. Seconds are not range-checked, as "[00:61.00]" shows.
    const std::pair<const char*, int> cases[] = {
        { "[00:10.00]Hello", 10 }, { "[99:59.99]", 10 }, { "[00:10.00", 0 },   { "[0a:10.00]x", 0 },
        { " [00:10.00]x", 0 },     { "[00-10.00]x", 0 }, { "[00:10:00]x", 0 }, { "[100:00.00]", 0 },
        { "", 0 },                 { "[00:1.000]x", 0 }, { "[00:61.00]", 10 },
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ (cantabel::leadingTimeTagLength (line), expected) << line;

    // Only '0' to '9' count, across all of ASCII and for a digit outside it.
    for (juce::juce_wchar c = 0; c < 0x80; ++c)
        EXPECT_EQ (cantabel::isAsciiDigit (c), c >= '0' && c <= '9') << (int) c;
    EXPECT_FALSE (cantabel::isAsciiDigit (0x0660)); // Arabic-Indic zero
}
