#include "FuzzChecks.h"

#include "CantabelAudioProcessor.h"

#include <algorithm>

namespace cantabel::fuzz
{
namespace
{
juce::MemoryBlock save (CantabelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

bool sameParse (const std::vector<LyricLine>& a, const std::vector<LyricLine>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].timeSeconds != b[i].timeSeconds)
            return false;
    return true;
}
} // namespace

std::string checkStateBlock (const std::uint8_t* data, std::size_t size)
{
    CantabelAudioProcessor p;
    p.setLyricText ("[00:01.00] before");
    p.editModeWindowWidth = 777;
    p.displayStyle = teleprompter;
    p.remoteServerPort = 4321;

    const auto before = save (p);
    const int revision = p.stateRevision.load();

    p.setStateInformation (data, (int) std::min (size, (std::size_t) std::numeric_limits<int>::max()));

    if (p.stateRevision.load() == revision)
        return save (p) == before ? std::string() : "the state changed without a new revision";

    if (p.stateRevision.load() != revision + 1)
        return "a restore counted more than one change";
    if (p.editModeWindowWidth < 560 || p.editModeWindowWidth > 3000 || p.displayModeWindowWidth < 560
        || p.displayModeWindowWidth > 3000 || p.editModeWindowHeight < 470 || p.editModeWindowHeight > 2000
        || p.displayModeWindowHeight < 470 || p.displayModeWindowHeight > 2000)
        return "a window size outside its clamp";
    if (p.displayStyle < 0 || p.displayStyle > 2)
        return "an unknown display style";
    if (! sameParse (p.timedLines, parseTimedLines (p.rawLyricText))
        || p.displayText.rows.size() != parseDisplayText (p.rawLyricText).rows.size())
        return "the parsed lines do not match the restored text";

    const auto restored = save (p);
    CantabelAudioProcessor again;
    again.setStateInformation (restored.getData(), (int) restored.getSize());
    if (save (again) != restored)
        return "a restored state does not survive its own save and restore";
    return {};
}

std::string checkLyricText (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) std::min (size, (std::size_t) std::numeric_limits<int>::max()));
    const auto timed = parseTimedLines (text);
    const auto display = parseDisplayText (text);

    const auto earlier = [] (const LyricLine& a, const LyricLine& b) { return a.timeSeconds < b.timeSeconds; };
    if (! std::is_sorted (timed.begin(), timed.end(), earlier))
        return "timed lines out of order";
    for (const auto& line : timed)
        if (! (line.timeSeconds >= 0.0 && line.timeSeconds <= 6039.99 + 1.0e-9))
            return "a time outside the tag range";

    if (display.hasTimedLines == timed.empty())
        return "the two parses disagree on whether there are timed lines";
    if (! display.hasTimedLines)
        return display.rows.empty() && display.firstTimedSeconds == 0.0 && display.lastTimedSeconds == 0.0
                   ? std::string()
                   : "rows or times without timed lines";

    juce::StringArray lines;
    lines.addLines (text);
    if (display.rows.empty() || display.rows.size() > (size_t) lines.size())
        return "more rows than lines";
    const auto hasTime = [&timed] (double t)
    { return std::any_of (timed.begin(), timed.end(), [t] (const LyricLine& l) { return l.timeSeconds == t; }); };
    if (! hasTime (display.firstTimedSeconds) || ! hasTime (display.lastTimedSeconds))
        return "the first or last time is not a timed line's";
    for (const auto& row : display.rows)
        if (row.isBlank != row.text.trim().isEmpty())
            return "a row with the wrong blank flag";
    return {};
}

} // namespace cantabel::fuzz
