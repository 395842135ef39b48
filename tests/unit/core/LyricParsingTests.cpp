/*
 * Checks the lyric parser at two levels: parseTimeTag on single lines, against a table of valid
 * and invalid tags, and parseTimedLines and parseDisplayText on whole texts. parseTimedLines is
 * expected to give the tagged lines sorted by time. parseDisplayText is expected to give the rows
 * from the first to the last tagged line in text order, with their blank flags and the first and
 * last tag times. Each table case carries its name or line into the failure message.
 */
#include "LyricParsing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Decodes the UTF-8 bytes of the literals, so cases with non-ASCII text compare as characters.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

// Only a line that starts with "[", two ASCII digits, ":", two digits, ".", two digits and "]" is
// a tag. The seconds are not limited to 59, and whatever follows the closing bracket, a second tag
// included, is returned as the text.
TEST (TimeTag, ReadsExactlyTheTenCharacterForm)
{
    struct Case
    {
        const char* line;
        bool valid;
        double seconds;
        const char* text;
    };
    // "[99:99.99]" is 99 * 60 + 99 + 0.99 = 6039.99 s, the largest value. Three minute digits, a
    // single digit, a comma, other brackets or anything before the bracket are refused.
    const Case cases[] = {
        { "[00:00.00]", true, 0.0, "" },
        { "[01:02.50]", true, 62.5, "" },
        { "[00:10.00] Hello", true, 10.0, " Hello" },
        { "[00:75.00]", true, 75.0, "" },
        { "[99:99.99]", true, 99 * 60.0 + 99 + 99 / 100.0, "" },
        { "[03:07.09]x", true, 187.09, "x" },
        { "[00:10.00][00:12.00] Hi", true, 10.0, "[00:12.00] Hi" },
        { "[00:10.00] a ] b", true, 10.0, " a ] b" },
        { "[00:01.00] Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xaa", true, 1.0, " Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xaa" },
        { "", false, 0, "" },
        { "[00:10.00", false, 0, "" },
        { "[0:10.00]", false, 0, "" },
        { "[00:10:00]", false, 0, "" },
        { "[00:10.000]", false, 0, "" },
        { "[00:10]", false, 0, "" },
        { "[00:10] and more text", false, 0, "" },
        { "[100:00.00]", false, 0, "" },
        { "[00:1a.00]", false, 0, "" },
        { "[0a:10.00]", false, 0, "" },
        { "[00:10.0a]", false, 0, "" },
        { "[ar:Someone]", false, 0, "" },
        { "[00-10.00]", false, 0, "" },
        { "[00:10,00]", false, 0, "" },
        { "(00:10.00)", false, 0, "" },
        { "{00:10.00}", false, 0, "" },
        { "[00]10.00]", false, 0, "" },
        { "[+1:10.00]", false, 0, "" },
        { "[ 0:10.00]", false, 0, "" },
        { "[00:10.00)", false, 0, "" },
        { "x[00:10.00]", false, 0, "" },
        { "[\xef\xbc\x90" "0:10.00]", false, 0, "" }, // a full-width digit is not an ASCII digit
        { "[\xd9\xa1" "0:10.00]", false, 0, "" },     // nor is an Arabic-Indic one
    };

    for (const auto& c : cases)
    {
        // Values that no valid parse produces, so the invalid cases show whether parseTimeTag
        // wrote to its outputs before refusing.
        double seconds = -7.0;
        juce::String text = "untouched";
        EXPECT_EQ (parseTimeTag (utf8 (c.line), seconds, text), c.valid) << c.line;
        if (c.valid)
        {
            EXPECT_DOUBLE_EQ (seconds, c.seconds) << c.line;
            EXPECT_EQ (text, utf8 (c.text)) << c.line;
        }
        else
        {
            EXPECT_EQ (seconds, -7.0) << c.line;
            EXPECT_EQ (text, "untouched") << c.line;
        }
    }
}

// The comparison is exact, so the parser must reach the same double as m * 60.0 + s + h / 100.0;
// for example [01:05.50] gives 60 + 5 + 0.5 = 65.5. The loops try 5 * 5 * 4 = 100 tags.
TEST (TimeTag, ValueIsMinutesSecondsAndHundredthsInDoubleArithmetic)
{
    for (int m : { 0, 1, 9, 42, 99 })
        for (int s : { 0, 5, 59, 60, 99 })
            for (int h : { 0, 1, 50, 99 })
            {
                const auto tag = juce::String::formatted ("[%02d:%02d.%02d]", m, s, h);
                double seconds = 0;
                juce::String text;
                ASSERT_TRUE (parseTimeTag (tag, seconds, text)) << tag;
                EXPECT_EQ (seconds, m * 60.0 + s + h / 100.0) << tag;
                EXPECT_TRUE (text.isEmpty());
            }
}

namespace
{
struct Row
{
    const char* text;
    bool blank;
};

struct Timed
{
    double seconds;
    const char* text;
};

// first and last are the times of the first and last tagged lines in text order, which need not be
// the smallest and largest times.
struct WholeTextCase
{
    const char* name;
    const char* text;
    std::vector<Timed> timed; // ascending by time
    std::vector<Row> rows;
    double first, last;
};
} // namespace

TEST (WholeText, BothParsesOfTypicalTexts)
{
    // Lines are trimmed at both ends before the tag check, so a blank or tab before the tag is
    // allowed, while the text after a tag keeps its leading blanks. A line holding only a tag or
    // only blanks is a blank row. Lines before the first tag and after the last give no rows. In
    // the case with x and y, the rows run from " A" to " B", timed is sorted to 1.0 then 5.0,
    // first is 5.0 and last is 1.0. "\n\r" counts as two breaks, and a break at the end counts as
    // none.
    const WholeTextCase cases[] = {
        { "empty text", "", {}, {}, 0.0, 0.0 },
        { "only line breaks", "\n\r\n\r", {}, {}, 0.0, 0.0 },
        { "no valid tag", "first line\n[ar:Someone]\n[0:10.00] nearly\n  [00:10] nope", {}, {}, 0.0, 0.0 },
        { "blanks around a tag", "   [00:10.00] Hello  ", { { 10.0, " Hello" } }, { { " Hello", false } }, 10.0, 10.0 },
        { "tab before the tag", "\t[00:02.00]\tTabbed\t", { { 2.0, "\tTabbed" } }, { { "\tTabbed", false } }, 2.0, 2.0 },
        { "tag alone", "[00:10.00]", { { 10.0, "" } }, { { "", true } }, 10.0, 10.0 },
        { "tag and trailing blanks", "[00:10.00]   ", { { 10.0, "" } }, { { "", true } }, 10.0, 10.0 },
        { "second tag stays text", "[00:10.00][00:12.00] Hi", { { 10.0, "[00:12.00] Hi" } },
          { { "[00:12.00] Hi", false } }, 10.0, 10.0 },
        { "rows from the first to the last tag in text order",
          "x\n[00:05.00] A\n\n[ti:Title]\n[00:01.00] B\ny",
          { { 1.0, " B" }, { 5.0, " A" } },
          { { " A", false }, { "", true }, { "[ti:Title]", false }, { " B", false } },
          5.0, 1.0 },
        { "every line break style",
          "[00:01.00] a\r\n[00:02.00] b\r[00:03.00] c\n[00:04.00] d\n",
          { { 1.0, " a" }, { 2.0, " b" }, { 3.0, " c" }, { 4.0, " d" } },
          { { " a", false }, { " b", false }, { " c", false }, { " d", false } },
          1.0, 4.0 },
        { "LF then CR is two breaks", "[00:01.00] a\n\r[00:02.00] b",
          { { 1.0, " a" }, { 2.0, " b" } },
          { { " a", false }, { "", true }, { " b", false } },
          1.0, 2.0 },
        { "blank-only line between tags is a blank row", "[00:01.00] a\n \t \n   untimed  \n[00:02.00]   ",
          { { 1.0, " a" }, { 2.0, "" } },
          { { " a", false }, { "", true }, { "untimed", false }, { "", true } },
          1.0, 2.0 },
        { "trailing break adds no row", "[00:03.00] end\r\n\r\n", { { 3.0, " end" } }, { { " end", false } }, 3.0, 3.0 },
        { "non-ASCII text", "[00:01.50] \xc3\xa9t\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xa4",
          { { 1.5, " \xc3\xa9t\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xa4" } },
          { { " \xc3\xa9t\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xa4", false } }, 1.5, 1.5 },
    };

    for (const auto& c : cases)
    {
        const auto text = utf8 (c.text);

        const auto timed = parseTimedLines (text);
        ASSERT_EQ (timed.size(), c.timed.size()) << c.name;
        for (size_t i = 0; i < timed.size(); ++i)
        {
            EXPECT_EQ (timed[i].timeSeconds, c.timed[i].seconds) << c.name << ", line " << i;
            EXPECT_EQ (timed[i].text, utf8 (c.timed[i].text)) << c.name << ", line " << i;
        }

        const auto display = parseDisplayText (text);
        // hasTimedLines is expected exactly when parseTimedLines found a tag; with none, both
        // times are 0.
        EXPECT_EQ (display.hasTimedLines, ! c.timed.empty()) << c.name;
        EXPECT_EQ (display.firstTimedSeconds, c.first) << c.name;
        EXPECT_EQ (display.lastTimedSeconds, c.last) << c.name;
        ASSERT_EQ (display.rows.size(), c.rows.size()) << c.name;
        for (size_t i = 0; i < display.rows.size(); ++i)
        {
            EXPECT_EQ (display.rows[i].text, utf8 (c.rows[i].text)) << c.name << ", row " << i;
            EXPECT_EQ (display.rows[i].isBlank, c.rows[i].blank) << c.name << ", row " << i;
        }
    }
}

TEST (WholeText, LinesWithEqualTimesAllStay)
{
    // Three lines share 2.0 s, and all of them are kept after the one at 1.0 s.
    const auto timed = parseTimedLines ("[00:02.00] two\n[00:01.00] one\n[00:02.00] deux\n[00:02.00] zwei");
    ASSERT_EQ (timed.size(), 4u);
    EXPECT_EQ (timed[0].text, " one");
    std::vector<juce::String> same;
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ (timed[i].timeSeconds, 2.0);
        same.push_back (timed[i].text);
    }
    // Sorted before comparing, so the order among equal times is left open.
    std::sort (same.begin(), same.end());
    EXPECT_EQ (same, (std::vector<juce::String> { " deux", " two", " zwei" }));
}

TEST (WholeText, ManyLinesComeOutSortedAndComplete)
{
    // Times run backwards in text order, with untimed lines between.
    juce::String text;
    const int count = 1200;
    // Counts down from 1199, so times fall in text order: i = 1199 gives [00:11.99], since minutes
    // i / 6000 stay 0 here, and i = 0 gives [00:00.00]. An "untimed" line follows each i divisible
    // by 3.
    for (int i = count; --i >= 0;)
        text << juce::String::formatted ("[%02d:%02d.%02d] line %d\n", i / 6000, (i / 100) % 60, i % 100, i)
             << (i % 3 == 0 ? "untimed\n" : "");

    const auto timed = parseTimedLines (text);
    ASSERT_EQ (timed.size(), (size_t) count);
    EXPECT_TRUE (std::is_sorted (timed.begin(), timed.end(),
                                 [] (const LyricLine& a, const LyricLine& b) { return a.timeSeconds < b.timeSeconds; }));
    EXPECT_EQ (timed.front().text, " line 0");

    const auto display = parseDisplayText (text);
    // 1200 tagged rows plus the 399 "untimed" lines that sit between tags make 1599.
    EXPECT_EQ (display.rows.size(), (size_t) (count + (count - 1) / 3)); // the last "untimed" follows the last tag
    // The first line in text order carries the largest time, 11.99 s, and the last carries 0.
    EXPECT_EQ (display.firstTimedSeconds, timed.back().timeSeconds);
    EXPECT_EQ (display.lastTimedSeconds, 0.0);
}
