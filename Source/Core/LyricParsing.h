#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One timed lyric line. */
struct LyricLine
{
    double timeSeconds = 0.0;
    juce::String text;
};

/** One display row; a blank row is a spacer. */
struct DisplayLine
{
    juce::String text;
    bool isBlank = false;
};

/** The rows from the first to the last timed line in text order, with the times of those two lines. */
struct DisplayText
{
    std::vector<DisplayLine> rows;
    double firstTimedSeconds = 0.0;
    double lastTimedSeconds = 0.0;
    bool hasTimedLines = false;
};

/** Working record of parseDisplayText: one per input line. */
struct ParsedLine
{
    juce::String text;
    bool isTimed = false;
    double timeSeconds = 0.0;
};

/** True when the trimmed line starts with a [mm:ss.xx] tag; only then are both outs written. */
bool parseTimeTag (const juce::String& trimmedLine, double& seconds, juce::String& text);

/** The tagged lines of a whole text, ascending by time. */
std::vector<LyricLine> parseTimedLines (const juce::String& lyricText);

/** The display rows of a whole text. */
DisplayText parseDisplayText (const juce::String& lyricText);
