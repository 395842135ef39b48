/*
 * Reads lyric lines that begin with a [mm:ss.xx] tag. Both parsers split the text into trimmed
 * lines. parseTimedLines keeps only the tagged lines and sorts them by time. parseDisplayText
 * keeps every line, in text order, from the first tagged line to the last, and marks blank rows as
 * spacers.
 */
#include "LyricParsing.h"

#include <algorithm>

namespace
{
bool isAsciiDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

int twoDigits (juce::juce_wchar tens, juce::juce_wchar units) noexcept
{
    return (int) (tens - '0') * 10 + (int) (units - '0');
}

/** Split at CR LF, lone CR and lone LF, then trim every line. */
juce::StringArray splitTrimmedLines (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    for (auto& line : lines)
        line = line.trim();
    return lines;
}
} // namespace

bool parseTimeTag (const juce::String& line, double& seconds, juce::String& text)
{
    // A tag is exactly ten characters, so a shorter line cannot carry one.
    if (line.length() < 10)
        return false;

    auto p = line.getCharPointer();
    juce::juce_wchar c[10];
    for (auto& ch : c)
        ch = p.getAndAdvance();

    // The first ']' must sit at index 9, so a stray ']' inside the tag fails.
    if (c[0] != '[' || line.indexOfChar (']') != 9)
        return false;
    if (c[3] != ':' || c[6] != '.')
        return false;
    for (int i : { 1, 2, 4, 5, 7, 8 })
        if (! isAsciiDigit (c[i]))
            return false;

    const int minutes = twoDigits (c[1], c[2]);
    const int secs = twoDigits (c[4], c[5]);
    const int hundredths = twoDigits (c[7], c[8]);

    // "[01:23.45]Hi" gives 60 + 23 + 0.45 = 83.45 with text "Hi". Seconds are not capped at 59, so
    // "[00:75.00]" gives 75.
    seconds = minutes * 60.0 + secs + hundredths / 100.0;
    // The text is whatever follows the tag, untrimmed, so "[00:01.00] a" keeps its leading space.
    text = juce::String (p);
    return true;
}

std::vector<LyricLine> parseTimedLines (const juce::String& lyricText)
{
    const auto lines = splitTrimmedLines (lyricText);

    std::vector<LyricLine> result;
    result.reserve ((size_t) lines.size());

    for (const auto& line : lines)
    {
        double seconds = 0.0;
        juce::String text;
        if (line.isNotEmpty() && parseTimeTag (line, seconds, text))
            result.push_back ({ seconds, std::move (text) });
    }

    std::sort (result.begin(), result.end(),
               [] (const LyricLine& a, const LyricLine& b) { return a.timeSeconds < b.timeSeconds; });
    return result;
}

DisplayText parseDisplayText (const juce::String& lyricText)
{
    const auto lines = splitTrimmedLines (lyricText);

    std::vector<ParsedLine> parsed;
    parsed.reserve ((size_t) lines.size());

    int first = -1, last = -1;
    for (const auto& line : lines)
    {
        ParsedLine p;
        if (parseTimeTag (line, p.timeSeconds, p.text))
        {
            p.isTimed = true;
            if (first < 0)
                first = (int) parsed.size();
            // first and last are indices into parsed, so untagged lines between them are kept as
            // rows.
            last = (int) parsed.size();
        }
        else
        {
            p.text = line;
        }
        parsed.push_back (std::move (p));
    }

    DisplayText result;
    // Text with no tag yields no rows and hasTimedLines false.
    if (first < 0)
        return result;

    result.hasTimedLines = true;
    result.firstTimedSeconds = parsed[(size_t) first].timeSeconds;
    result.lastTimedSeconds = parsed[(size_t) last].timeSeconds;
    result.rows.reserve ((size_t) (last - first + 1));

    for (int i = first; i <= last; ++i)
    {
        auto& p = parsed[(size_t) i];
        // A row is a spacer when the line is empty, or when a tag has nothing but spaces after it.
        const bool blank = p.text.trim().isEmpty();
        result.rows.push_back ({ std::move (p.text), blank });
    }
    return result;
}
