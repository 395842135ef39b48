/*
 * Checks the text helpers behind the display: greedy word wrapping, the wrapped-line count, the
 * shrinking searches for a font height that fits a width or two lines, and footer button widths.
 * Widths are expressed in multiples of the measured width of "word ", so the cases hold whatever
 * the metrics of the platform's default sans-serif font are.
 */
#include "DisplayModeText.h"
#include "TextWidth.h"

#include <gtest/gtest.h>

using namespace cantabel::internal;

namespace
{
juce::Font sans (float height, int style = juce::Font::plain)
{
    // Uses the default sans-serif family by name, so every measurement in these tests follows the
    // platform's font.
    return { juce::Font::getDefaultSansSerifFontName(), height, style };
}
} // namespace

struct WrapCase
{
    const char* name;
    const char* text;
    float widthInWords; // the width, in widths of "word "
    std::vector<const char*> lines;
};

class WrapWords : public ::testing::TestWithParam<WrapCase> {};

TEST_P (WrapWords, BreaksAtSpacesGreedily)
{
    const auto& c = GetParam();
    const auto font = sans (20.0f);
    // The width of "word word" etc.: a multiple of the space-separated unit, plus a little slack.
    const auto unit = cantabel::measureText ("word ", font);
    // As the TwoPerLine case expects, 2.1 units holds "word word" but not a third word.
    const auto lines = wrapWords (c.text, font, unit * c.widthInWords);

    // Converts the C strings so the vectors compare element by element with wrapWords' result.
    std::vector<juce::String> expected (c.lines.begin(), c.lines.end());
    EXPECT_EQ (lines, expected);
}

INSTANTIATE_TEST_SUITE_P (Table, WrapWords, ::testing::Values (
    WrapCase { "FitsOnOneLine", "word word word", 4.0f, { "word word word" } },
    WrapCase { "TwoPerLine", "word word word word word", 2.1f, { "word word", "word word", "word" } },
    WrapCase { "RunsOfSpacesBecomeOne", "  word    word  ", 4.0f, { "word word" } },
    WrapCase { "LongWordStandsAlone", "word unbreakablelongword word", 2.1f, { "word", "unbreakablelongword", "word" } },
    WrapCase { "TabsStayInsideWords", "word\tword word", 2.1f, { "word\tword", "word" } },
    WrapCase { "NoWordsIsOneEmptyLine", "   ", 3.0f, { "" } },
    WrapCase { "EmptyIsOneEmptyLine", "", 3.0f, { "" } }),
    [] (const auto& p) { return std::string (p.param.name); });

TEST (FitFontHeight, ShrinksBySixPercentUntilItFits)
{
    const juce::String family = juce::Font::getDefaultSansSerifFontName();

    // Fits at once.
    EXPECT_FLOAT_EQ (fitFontHeight ("88", family, 1000.0f, 72.0f), 72.0f);

    // The clock's sample: the first height of the 0.94 series whose bold width fits 72 px.
    const auto h = fitFontHeight ("88:88 pm", family, 72.0f, 72.0f);
    // Together with the next check, this pins h as the largest height in the series that fits: h
    // fits, and one step larger, h / 0.94, does not.
    EXPECT_LE (cantabel::measureText ("88:88 pm", juce::Font (family, h, juce::Font::bold)), 72.0f);
    EXPECT_GT (cantabel::measureText ("88:88 pm", juce::Font (family, h / 0.94f, juce::Font::bold)), 72.0f);
    // h should be 72 × 0.94^n for a whole n, and the log ratio recovers n. For example, 72 × 0.94²
    // = 63.62 gives steps ≈ 2.0.
    const auto steps = std::log (h / 72.0f) / std::log (0.94f);
    EXPECT_NEAR (steps, std::round (steps), 1.0e-3);

    // Never fits: ends at the first height not above 8; a start below 8 starts at 8.
    const auto floor = fitFontHeight ("a text far too long for two pixels", family, 2.0f, 72.0f);
    EXPECT_LE (floor, 8.0f);
    // From a last height just above 8, one more 0.94 step gives at least 8 × 0.94 = 7.52, so the
    // result lies in (7.52, 8].
    EXPECT_GT (floor, 7.52f - 1.0e-4f);
    // A start raised to 8 already meets "not above 8", so no shrink step runs even though the text
    // does not fit.
    EXPECT_FLOAT_EQ (fitFontHeight ("wide", family, 1.0f, 3.0f), 8.0f);
}

TEST (CountWrappedLines, CountsTheFrameworksLayout)
{
    const auto font = sans (20.0f);
    const auto unit = cantabel::measureText ("word ", font);
    EXPECT_EQ (countWrappedLines ("word", font, 500.0f), 1);
    // Four words at 2.1 units wrap two per line into two lines, and five words need three.
    EXPECT_EQ (countWrappedLines ("word word word word", font, unit * 2.1f), 2);
    EXPECT_EQ (countWrappedLines ("word word word word word", font, unit * 2.1f), 3);
}

TEST (ShrinkToTwoLines, ShrinksByEightPercentUntilTwoLinesSuffice)
{
    const auto font = sans (91.2f, juce::Font::bold);
    const juce::String text = "a lantern swinging low above the quiet harbour wall tonight";

    // Wide enough for two lines at 91.2 px: unchanged.
    EXPECT_FLOAT_EQ (shrinkToTwoLines (text, font, 2000.0f).getHeight(), 91.2f);

    const float width = 1080.0f;
    // Stops the test unless the text really needs three or more lines at 91.2 px, so the shrink
    // path is exercised.
    ASSERT_GE (countWrappedLines (text, font, width), 3);
    const auto shrunk = shrinkToTwoLines (text, font, width);
    EXPECT_LE (countWrappedLines (text, shrunk, width), 2);
    // One step back up, dividing by 0.92, must need three lines again, so the result is the first
    // height in the series that fits.
    EXPECT_GE (countWrappedLines (text, shrunk.withHeight (shrunk.getHeight() / 0.92f), width), 3);
    const auto steps = std::log (shrunk.getHeight() / 91.2f) / std::log (0.92f);
    EXPECT_NEAR (steps, std::round (steps), 1.0e-3);
    EXPECT_GE (steps, 1.0f);

    // Never fits: the first height not above 8.
    const auto floor = shrinkToTwoLines ("one two three", font, 1.0f).getHeight();
    EXPECT_LE (floor, 8.0f);
    // 7.36 is 8 × 0.92, the lowest height one step down from a value just above 8.
    EXPECT_GT (floor, 7.36f - 1.0e-4f);
}

TEST (FooterButtonWidth, CaptionPlusPadding)
{
    const auto font = sans (15.0f);
    // The padding depends on the flag, 32 when true and 6 when false, added to the caption's
    // rounded width at 15 px. An empty caption gives the padding alone.
    EXPECT_EQ (footerButtonWidth ("Clock", true), juce::roundToInt (cantabel::measureText ("Clock", font)) + 32);
    EXPECT_EQ (footerButtonWidth ("Style", false), juce::roundToInt (cantabel::measureText ("Style", font)) + 6);
    EXPECT_EQ (footerButtonWidth ("", false), 6);
}
