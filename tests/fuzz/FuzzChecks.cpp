/*
 * Fuzzing checks on the processor's state restore, the two lyric parsers and the song JSON
 * payload. Each check takes raw bytes, runs them through the processor or the parsers, and returns
 * a description of the first inconsistency, or an empty string. Payloads are checked by a UTF-8
 * validator, a test for raw line breaks and a strict recursive-descent JSON checker. The state
 * check also saves and restores a second time to test the round trip.
 */
#include "FuzzChecks.h"

#include "CantabelAudioProcessor.h"
#include "SongJson.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace cantabel::fuzz
{
namespace
{
// Serialises the processor's current state, so two states can be compared byte for byte.
juce::MemoryBlock save (CantabelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Text from bytes by the framework's stream reading, the way Load LRC reads a file. */
juce::String textOf (const std::uint8_t* data, std::size_t size)
{
    // Reads the bytes without copying them; the stream is used up before the data goes.
    juce::MemoryInputStream in (data, size, false);
    return in.readEntireStreamAsString();
}

/** UTF-8 as the Unicode standard defines it: shortest forms, no surrogates, nothing beyond
    U+10FFFF. */
bool isValidUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        // Reading past the end gives 0, which fails every continuation range, so a truncated
        // sequence is refused without an out-of-range read.
        const auto byte = [&text] (size_t at) { return at < text.size() ? (unsigned char) text[at] : 0u; };
        const auto b0 = byte (i);
        const auto inRange = [&byte] (size_t at, unsigned lo, unsigned hi) { return byte (at) >= lo && byte (at) <= hi; };

        // The lead byte sets the length; 0x80 to 0xc1 (stray continuations and overlong two-byte
        // leads) and anything above 0xf4 are refused.
        size_t length = 1;
        if (b0 < 0x80)
            length = 1;
        else if (b0 >= 0xc2 && b0 <= 0xdf)
            length = 2;
        else if (b0 >= 0xe0 && b0 <= 0xef)
            length = 3;
        else if (b0 >= 0xf0 && b0 <= 0xf4)
            length = 4;
        else
            return false;

        // The second byte's range depends on the first; the others are plain continuations.
        const unsigned lo = b0 == 0xe0 ? 0xa0 : b0 == 0xf0 ? 0x90 : 0x80;
        // 0xe0 and 0xf0 raise the floor to refuse overlong forms, 0xed caps at 0x9f to refuse
        // surrogates, and 0xf4 caps at 0x8f to stop past U+10FFFF; "\xed\xa0\x80" fails here.
        const unsigned hi = b0 == 0xed ? 0x9f : b0 == 0xf4 ? 0x8f : 0xbf;
        if (length > 1 && ! inRange (i + 1, lo, hi))
            return false;
        for (size_t k = 2; k < length; ++k)
            if (! inRange (i + k, 0x80, 0xbf))
                return false;
        i += length;
    }
    return true;
}

/** A strict JSON text check (RFC 8259): one value, nothing after it, no leniency. */
class StrictJson
{
public:
    // Keeps only a view, so the checked bytes must outlive the checker.
    explicit StrictJson (std::string_view textToCheck) : text (textToCheck) {}

    // Exactly one value with blanks around it, and all input used: "1 2" stops at the 2 and fails.
    bool isValid()
    {
        skipBlanks();
        if (! value (0))
            return false;
        skipBlanks();
        return pos == text.size();
    }

private:
    bool at (char c) const { return pos < text.size() && text[pos] == c; }
    // Moves past the character only when it matches.
    bool take (char c) { return at (c) && (++pos, true); }
    bool digit() { return pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && (++pos, true); }

    void skipBlanks()
    {
        while (at (' ') || at ('\t') || at ('\n') || at ('\r'))
            ++pos;
    }

    // Nesting deeper than 64 fails rather than recursing further; any other leading character goes
    // to number(), which refuses it.
    bool value (int depth)
    {
        if (depth > 64 || pos >= text.size())
            return false;
        switch (text[pos])
        {
            case '{': return container (depth, '}', true);
            case '[': return container (depth, ']', false);
            case '"': return string();
            case 't': return word ("true");
            case 'f': return word ("false");
            case 'n': return word ("null");
            default: return number();
        }
    }

    // A prefix such as "tru" at the end fails, because the compared slice is shorter.
    bool word (std::string_view w)
    {
        if (text.compare (pos, w.size(), w) != 0)
            return false;
        pos += w.size();
        return true;
    }

    // An empty container is accepted at once. After a comma another member is required, so "[1,]"
    // and "{\"a\":1,}" fail.
    bool container (int depth, char close, bool isObject)
    {
        ++pos;
        skipBlanks();
        if (take (close))
            return true;
        for (;;)
        {
            if (isObject)
            {
                if (! string())
                    return false;
                skipBlanks();
                if (! take (':'))
                    return false;
                skipBlanks();
            }
            if (! value (depth + 1))
                return false;
            skipBlanks();
            if (take (close))
                return true;
            if (! take (','))
                return false;
            skipBlanks();
        }
    }

    // Raw bytes under 0x20 are refused, and bytes from 0x80 up pass, since UTF-8 is checked
    // separately. Running out of input before the closing quote fails.
    bool string()
    {
        if (! take ('"'))
            return false;
        while (pos < text.size())
        {
            const auto c = (unsigned char) text[pos++];
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c != '\\')
                continue;
            if (pos >= text.size())
                return false;
            // A 0 byte after the backslash is refused explicitly, because strchr would otherwise
            // find the terminator of the escape list.
            const auto e = text[pos++];
            if (e == 'u')
            {
                for (int i = 0; i < 4; ++i, ++pos)
                    if (pos >= text.size() || juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[pos]) < 0)
                        return false;
            }
            else if (e == 0 || std::strchr ("\"\\/bfnrt", e) == nullptr)
            {
                return false;
            }
        }
        return false;
    }

    // A leading 0 ends the integer part, so "01" leaves the 1 for the caller, which fails. "1."
    // and "+1" fail, while "-0.5e+3" passes.
    bool number()
    {
        take ('-');
        if (! take ('0'))
        {
            if (! digit())
                return false;
            while (digit()) {}
        }
        if (take ('.'))
        {
            if (! digit())
                return false;
            while (digit()) {}
        }
        if (take ('e') || take ('E'))
        {
            if (! take ('+'))
                take ('-');
            if (! digit())
                return false;
            while (digit()) {}
        }
        return true;
    }

    std::string_view text;
    size_t pos = 0;
};

// Cheapest test first; an empty result means the payload passed all three.
std::string problemWithPayload (const juce::String& json)
{
    const std::string_view bytes (json.toRawUTF8(), json.getNumBytesAsUTF8());
    if (! isValidUtf8 (bytes))
        return "a payload that is not valid UTF-8";
    // Escaped line breaks inside JSON strings are backslash sequences, so only raw ones are caught
    // here.
    if (bytes.find_first_of ("\r\n") != std::string_view::npos)
        return "a payload of more than one line";
    if (! StrictJson (bytes).isValid())
        return "a payload that is not valid JSON";
    return {};
}

// Compares only the count and times, not the line texts.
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

// Starts from non-default settings, so a restore that silently falls back to defaults changes the
// saved bytes and is caught.
std::string checkStateBlock (const std::uint8_t* data, std::size_t size)
{
    CantabelAudioProcessor p;
    p.setLyricText ("[00:01.00] before");
    p.editModeWindowWidth = 777;
    p.displayStyle = teleprompter;
    p.remoteServerPort = 4321;

    const auto before = save (p);
    const int revision = p.stateRevision.load();

    // Sizes beyond int's range are clamped.
    p.setStateInformation (data, (int) std::min (size, (std::size_t) std::numeric_limits<int>::max()));

    // A refused restore must leave the state byte-identical.
    if (p.stateRevision.load() == revision)
        return save (p) == before ? std::string() : "the state changed without a new revision";

    // An accepted restore must raise the revision by exactly one.
    if (p.stateRevision.load() != revision + 1)
        return "a restore counted more than one change";
    if (p.editModeWindowWidth < 560 || p.editModeWindowWidth > 3000 || p.displayModeWindowWidth < 560
        || p.displayModeWindowWidth > 3000 || p.editModeWindowHeight < 470 || p.editModeWindowHeight > 2000
        || p.displayModeWindowHeight < 470 || p.displayModeWindowHeight > 2000)
        return "a window size outside its clamp";
    if (p.displayStyle < 0 || p.displayStyle > 2)
        return "an unknown display style";
    // The stored parses must equal fresh parses of the restored raw text.
    if (! sameParse (p.timedLines, parseTimedLines (p.rawLyricText))
        || p.displayText.rows.size() != parseDisplayText (p.rawLyricText).rows.size())
        return "the parsed lines do not match the restored text";
    if (! (p.editFontSize >= 6.0f && p.editFontSize <= 200.0f))
        return "a font size outside 6 to 200";
    // Uses the restored settings with fixed colours, so only restored texts can make the payload
    // invalid.
    const auto payload = buildSongJson (p.stateRevision.load(), p.timedLines, p.displayText, p.fontFamily,
                                        "#e0e0e0", "#000000", p.displayStyle, p.proportionalDisplayText, p.showClock);
    if (const auto problem = problemWithPayload (payload); ! problem.empty())
        return "restored texts give " + problem;

    // Save, restore into a fresh processor and save again must give the same bytes.
    const auto restored = save (p);
    CantabelAudioProcessor again;
    again.setStateInformation (restored.getData(), (int) restored.getSize());
    if (save (again) != restored)
        return "a restored state does not survive its own save and restore";
    return {};
}

// Both parsers run on the same text and are checked for order, range and agreement.
std::string checkLyricText (const std::uint8_t* data, std::size_t size)
{
    const auto text = textOf (data, size);
    const auto timed = parseTimedLines (text);
    const auto display = parseDisplayText (text);

    const auto earlier = [] (const LyricLine& a, const LyricLine& b) { return a.timeSeconds < b.timeSeconds; };
    if (! std::is_sorted (timed.begin(), timed.end(), earlier))
        return "timed lines out of order";
    // 6039.99 is 99 × 60 + 59.99, the largest time a tag can hold; the small margin absorbs
    // floating rounding.
    for (const auto& line : timed)
        if (! (line.timeSeconds >= 0.0 && line.timeSeconds <= 6039.99 + 1.0e-9))
            return "a time outside the tag range";

    // Fails when the two parses disagree, that is, when the flag equals the emptiness of the timed
    // list.
    if (display.hasTimedLines == timed.empty())
        return "the two parses disagree on whether there are timed lines";
    // Without timed lines, there must be no rows and both times must be zero.
    if (! display.hasTimedLines)
        return display.rows.empty() && display.firstTimedSeconds == 0.0 && display.lastTimedSeconds == 0.0
                   ? std::string()
                   : "rows or times without timed lines";

    juce::StringArray lines;
    lines.addLines (text);
    // At least one row, and no more rows than the text has lines.
    if (display.rows.empty() || display.rows.size() > (size_t) lines.size())
        return "more rows than lines";
    const auto hasTime = [&timed] (double t)
    { return std::any_of (timed.begin(), timed.end(), [t] (const LyricLine& l) { return l.timeSeconds == t; }); };
    // The first and last times must be exactly those of some timed line.
    if (! hasTime (display.firstTimedSeconds) || ! hasTime (display.lastTimedSeconds))
        return "the first or last time is not a timed line's";
    for (const auto& row : display.rows)
        if (row.isBlank != row.text.trim().isEmpty())
            return "a row with the wrong blank flag";
    return {};
}

std::string checkSongPayload (const std::uint8_t* data, std::size_t size)
{
    // An empty input gives options 0 and four empty texts.
    const auto options = size > 0 ? data[0] : 0;
    const auto* const end = data + size;
    const auto* p = size > 0 ? data + 1 : data;

    // The family, the colours and then the lyrics, which take the rest, zero bytes and all.
    juce::String texts[4];
    for (int i = 0; i < 4; ++i)
    {
        // The first three fields end at a zero byte; a missing separator leaves the remaining
        // fields empty. Bytes 0x41 'A' 0 '#' '1' 0 give "A", "#1", "" and "".
        const auto* stop = i < 3 ? std::find (p, end, 0) : end;
        texts[i] = textOf (p, (size_t) (stop - p));
        p = stop == end ? end : stop + 1;
    }

    const auto& lyrics = texts[3];
    // The options byte also serves as the revision; 0x41 gives style 65 % 3 = 2, the 0x40 flag on
    // and the 0x80 flag off.
    const auto payload = buildSongJson (options, parseTimedLines (lyrics), parseDisplayText (lyrics), texts[0], texts[1],
                                        texts[2], options % 3, (options & 0x40) != 0, (options & 0x80) != 0);
    return problemWithPayload (payload);
}

} // namespace cantabel::fuzz
