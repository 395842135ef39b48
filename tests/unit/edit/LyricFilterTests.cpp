/*
 * Checks that text typed into SanitizingLyricTextEditor, and text passed to
 * stripInvisibleCharacters, lose the same set of invisible code points while everything else stays
 * in order. It also checks that setText bypasses the filter.
 */
#include "LyricTextEditor.h"

#include <gtest/gtest.h>

namespace
{
juce::String codePoint (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

struct CodePointCase
{
    juce::juce_wchar first, last;
    bool dropped;
};

// Each range is walked code point by code point, both ends included; tab, LF and CR are kept among
// the control characters.
const CodePointCase codePointCases[] = {
    { 0x0001, 0x0008, true },  { 0x0009, 0x0009, false }, { 0x000a, 0x000a, false },
    { 0x000b, 0x000c, true },  { 0x000d, 0x000d, false }, { 0x000e, 0x001f, true },
    { 0x0020, 0x007e, false }, { 0x007f, 0x009f, false }, { 0x00ad, 0x00ad, false },
    { 0x200b, 0x200f, true },  { 0x2010, 0x2029, false }, { 0x202a, 0x202e, true },
    { 0x202f, 0x205f, false }, { 0x2060, 0x2064, true },  { 0x2066, 0x2069, false },
    { 0xfe00, 0xfe0f, false }, { 0xfeff, 0xfeff, true },  { 0x1f3b5, 0x1f3b5, false },
};
} // namespace

TEST (InvisibleCharacterFilter, DropsOrKeepsEachCodePoint)
{
    // filterNewText takes an editor argument; this one exists only to be passed.
    juce::TextEditor unused;
    cantabel::internal::InvisibleCharacterInputFilter filter;

    for (const auto& range : codePointCases)
        for (auto c = range.first; c <= range.last; ++c)
        {
            const auto input = "x" + codePoint (c) + "y";
            const auto expected = range.dropped ? juce::String ("xy") : input;
            EXPECT_EQ (filter.filterNewText (unused, input), expected) << "U+" << juce::String::toHexString ((int) c);
            // The filter and the free function must agree on every code point.
            EXPECT_EQ (cantabel::stripInvisibleCharacters (input), expected);
        }
}

TEST (InvisibleCharacterFilter, MixedInputKeepsTheRestInOrder)
{
    const auto input = "a" + codePoint (0x200b) + "b" + codePoint (0x0007) + "c\r\n";
    EXPECT_EQ (cantabel::stripInvisibleCharacters (input), "abc\r\n");

    const auto onlyDropped = codePoint (0x200b) + codePoint (0xfeff) + codePoint (0x200e) + codePoint (0x0001);
    // Input made only of dropped code points gives an empty string.
    EXPECT_TRUE (cantabel::stripInvisibleCharacters (onlyDropped).isEmpty());
}

TEST (SanitizingLyricTextEditor, TypedTextIsFilteredButSetTextIsNot)
{
    SanitizingLyricTextEditor editor;
    editor.setMultiLine (true, false);
    editor.setText ("ab", false);
    editor.setCaretPosition (1);

    // Each dropped character is typed alone, so the text stays "ab"; in the mixed insert below,
    // only the dropped one goes.
    for (auto c : { 0x200b, 0xfeff, 0x200e })
        editor.insertTextAtCaret (codePoint ((juce::juce_wchar) c));
    EXPECT_EQ (editor.getText(), "ab");

    editor.insertTextAtCaret ("-" + codePoint (0x2060) + "-");
    EXPECT_EQ (editor.getText(), "a--b");

    const auto withSpace = "a" + codePoint (0x200b) + "b";
    // setText is not filtered, so the zero-width space stays.
    editor.setText (withSpace, false);
    EXPECT_EQ (editor.getText(), withSpace);
}
