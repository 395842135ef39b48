/*
 * Checks the exact text of the song payload and of formatted times. formatSeconds is tested for
 * rounding, its fallback for non-finite input and its clamping of huge values. buildSongJson is
 * tested on lyrics run through parseTimedLines and parseDisplayText, on times written as numbers,
 * and on escaping and UTF-8 handling. Expected JSON is compared byte for byte, so any change of
 * key order, spacing or number form breaks these tests.
 */
#include "RemoteServer.h"
#include "SongJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (FormatSeconds, ThreeDecimalsRoundedHalfAwayFromZero)
{
    // Traced cases: 3599.9996 rounds up and carries into 3600.000, and -0.0004 rounds to a zero
    // that is written without a sign. NaN and both infinities all give -1.000.
    const struct { double seconds; const char* text; } cases[] = {
        { 0.0, "0.000" },
        { 1.5, "1.500" },
        { 12.3456, "12.346" },
        { 3599.9996, "3600.000" },
        { 0.0005, "0.001" },
        { -0.0004, "0.000" },
        { -0.0005, "-0.001" },
        { -0.5, "-0.500" },
        { -1.0, "-1.000" },
        { std::nan (""), "-1.000" },
        { std::numeric_limits<double>::infinity(), "-1.000" },
        { -std::numeric_limits<double>::infinity(), "-1.000" },
        // Far beyond any playhead: held at the edge of the 64-bit range, with the sign kept.
        { 1.0e300, "9200000000000000.000" },
        { -1.0e300, "-9200000000000000.000" },
    };

    // The seconds value is streamed on failure so that the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ (formatSeconds (c.seconds), c.text) << c.seconds;
}

namespace
{
// Feeds the same lyrics to both parsers, with revision 7, fixed colours, style 0 and both flags
// off; the family can be overridden for tests of the font.
juce::String songOf (const juce::String& lyrics, const juce::String& family = "<Sans-Serif>")
{
    return buildSongJson (7, parseTimedLines (lyrics), parseDisplayText (lyrics),
                          family, "#e0e0e0", "#000000", 0, false, false);
}

std::string utf8 (const juce::String& s) { return s.toStdString(); }
} // namespace

// Neither empty lyrics nor text whose only tag has a non-numeric minute yields a timed line, so
// lines and rows stay empty and the display is marked invalid with a 0.0 span.
TEST (SongJson, EmptySongWithDefaultSettings)
{
    for (const auto* lyrics : { "", "no tags here\n[xx:00.00] nor here" })
        EXPECT_EQ (utf8 (songOf (lyrics)),
                   R"({"v": 1, "rev": 7, "font": {"family": "<Sans-Serif>", "colour": "#e0e0e0", "bg": "#000000"}, )"
                   R"("lines": [], "tele": {"valid": false, "start": 0.0, "end": 0.0, "rows": []}, )"
                   R"("opts": {"style": 0, "prop": false, "clock": false}})") << lyrics;
}

// The same lyrics go to both parsers, so timed lines and display rows come from one text.
TEST (SongJson, WholeSongWithOptionsAndSpacerRows)
{
    const auto json = buildSongJson (1, parseTimedLines ("intro\n[00:01.00]Lantern up\n\nplain row\n[01:00.00]Down the hill\n[00:01.00]Same time\nouter"),
                                     parseDisplayText ("intro\n[00:01.00]Lantern up\n\nplain row\n[01:00.00]Down the hill\n[00:01.00]Same time\nouter"),
                                     "Serif", "#112233", "#ffffff", 2, true, true);

    // Timed lines are sorted by time, and the two lines at 1.0 keep their text order. The rows
    // keep text order instead: the empty line becomes a spacer row with "sp", an untagged line
    // between tags stays, and the untagged lines before the first tag and after the last are left
    // out.
    EXPECT_EQ (utf8 (json),
               R"({"v": 1, "rev": 1, "font": {"family": "Serif", "colour": "#112233", "bg": "#ffffff"}, )"
               R"("lines": [{"t": 1.0, "s": "Lantern up"}, {"t": 1.0, "s": "Same time"}, {"t": 60.0, "s": "Down the hill"}], )"
               R"("tele": {"valid": true, "start": 1.0, "end": 1.0, "rows": [{"s": "Lantern up"}, {"s": "", "sp": 1}, )"
               R"({"s": "plain row"}, {"s": "Down the hill"}, {"s": "Same time"}]}, )"
               R"("opts": {"style": 2, "prop": true, "clock": true}})");
}

// A time is written in its shortest form with at least one decimal, and very large or small values
// switch to exponent form.
TEST (SongJson, TimesAsWrittenNumbers)
{
    const struct { double seconds; const char* text; } cases[] = {
        { 0.0, "0.0" }, { 15.0, "15.0" }, { 60.0, "60.0" }, { 83.45, "83.45" }, { 0.5, "0.5" },
        { 12.4, "12.4" }, { 5999.99, "5999.99" }, { 0.01, "0.01" }, { 2.0e6, "2.0e+06" }, { 1.0e-6, "1.0e-06" },
    };

    for (const auto& c : cases)
    {
        // A display with no rows that carries the time as both its start and its end, so that the
        // same formatting shows up in "start" and "end".
        const DisplayText display { {}, c.seconds, c.seconds, true };
        const auto json = utf8 (buildSongJson (0, { { c.seconds, "x" } }, display, "f", "#000000", "#000000", 0, false, false));
        // The trailing comma anchors the match, so a longer number that merely begins with the
        // expected text would not pass.
        const auto t = std::string (R"("t": )") + c.text + ",";
        const auto span = std::string (R"("start": )") + c.text + R"(, "end": )" + c.text + ",";

        EXPECT_NE (json.find (t), std::string::npos) << json;
        EXPECT_NE (json.find (span), std::string::npos) << json;
    }
}

TEST (SongJson, TextEscapesAndRawUtf8)
{
    const struct { juce::String text; const char* written; } cases[] = {
        { "say \"hi\"", R"("say \"hi\"")" },
        { "back\\slash / solidus", R"("back\\slash / solidus")" },
        { "tab\there", R"("tab\there")" },
        { juce::String::charToString (0x1b) + "[0m", R"("\u001b[0m")" },
        { juce::String::charToString (0x01) + juce::String::charToString (0x1f) + juce::String::charToString (0x7f),
          "\"\\u0001\\u001f\x7f\"" },
        { juce::String::charToString (8) + juce::String::charToString (12) + "\r\n", R"("\b\f\r\n")" },
        { juce::CharPointer_UTF8 ("caf\xc3\xa9 na\xc3\xafve"), "\"caf\xc3\xa9 na\xc3\xafve\"" },
        { juce::CharPointer_UTF8 ("\xe6\xad\x8c\xe3\x81\x86"), "\"\xe6\xad\x8c\xe3\x81\x86\"" },
        { juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xa4 sing"), "\"\xf0\x9f\x8e\xa4 sing\"" },
        { juce::String::charToString (0x10ffff), "\"\xf4\x8f\xbf\xbf\"" },
        // Numbers that are no character, as a loaded file's bytes can give them.
        { "a" + juce::String::charToString (0xd800) + juce::String::charToString (0xdfff) + "b", "\"a\xef\xbf\xbd\xef\xbf\xbd" "b\"" },
        { juce::String::charToString (0x110000) + juce::String::charToString (0x1fffff), "\"\xef\xbf\xbd\xef\xbf\xbd\"" },
    };

    for (const auto& c : cases)
    {
        // A lyric line and a family name are written alike; the family is escaped, not cleaned.
        const auto json = utf8 (buildSongJson (1, { { 1.0, c.text } }, DisplayText(), c.text, "#000000", "#000000", 0, false, false));

        EXPECT_NE (json.find (std::string (R"("s": )") + c.written), std::string::npos) << json;
        EXPECT_NE (json.find (std::string (R"("family": )") + c.written), std::string::npos) << json;
        // Escaping must leave no raw newline anywhere in the payload, not only in the strings
        // under test.
        EXPECT_EQ (json.find ('\n'), std::string::npos);
        // Besides the exact bytes, the whole payload must parse back as a JSON object.
        EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (json.c_str())).isObject()) << json;
    }
}

TEST (SongJson, SameInputsSameBytes)
{
    const juce::String lyrics ("[00:02.50]Paper boats\n[00:04.00]Drift away");
    // Building twice from the same inputs must give identical bytes.
    EXPECT_EQ (songOf (lyrics), songOf (lyrics));
}
