#include "SongJson.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
/** Writes JSON with a blank after every colon and comma and nothing else, numbers with at most
    three decimals and non-ASCII text as raw UTF-8 (JUCE 7's writer escapes it and spaces it
    differently). The separators are placed by the writer, so callers only name values. */
class JsonWriter
{
public:
    JsonWriter& beginObject() { value(); text += '{'; first = true; return *this; }
    JsonWriter& endObject()   { text += '}'; first = false; return *this; }
    JsonWriter& beginArray()  { value(); text += '['; first = true; return *this; }
    JsonWriter& endArray()    { text += ']'; first = false; return *this; }

    JsonWriter& key (const char* name)
    {
        separate();
        quoted (juce::CharPointer_UTF8 (name));
        text += ": ";
        afterKey = true;
        return *this;
    }

    JsonWriter& string (const juce::String& s) { value(); quoted (s.getCharPointer()); return *this; }
    JsonWriter& integer (int i)                { value(); text += std::to_string (i); return *this; }
    JsonWriter& boolean (bool b)               { value(); text += b ? "true" : "false"; return *this; }

    JsonWriter& number (double d)
    {
        value();

        if (! std::isfinite (d))
        {
            text += "null";
            return *this;
        }

        const auto magnitude = std::abs (d);
        const bool scientific = magnitude != 0.0 && (magnitude >= 1.0e6 || magnitude <= 1.0e-5);
        char digits[64];
        std::snprintf (digits, sizeof (digits), scientific ? "%.3e" : "%.3f", d);

        // Drop trailing zeros of the decimals, keeping one: 15.000 -> 15.0, 83.450 -> 83.45.
        std::string n (digits);
        const auto exponent = std::min (n.find ('e'), n.size());
        auto end = exponent;

        while (end > 0 && n[end - 1] == '0' && n[end - 2] != '.')
            --end;

        text += n.substr (0, end) + n.substr (exponent);
        return *this;
    }

    juce::String toString() const { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

private:
    void separate()
    {
        if (! first)
            text += ", ";

        first = false;
    }

    // Array elements need a separator; a value right after its key does not.
    void value()
    {
        if (afterKey)
            afterKey = false;
        else
            separate();
    }

    /** A string's code points, escaped where JSON needs it. A text may hold numbers that are no
        Unicode character (a loaded file's UTF-8 form of a surrogate, or of a number beyond
        U+10FFFF); they become U+FFFD, so that the payload is always valid UTF-8. */
    void quoted (juce::CharPointer_UTF8 s)
    {
        text += '"';

        while (! s.isEmpty())
        {
            const auto c = (juce::uint32) s.getAndAdvance();

            switch (c)
            {
                case '"':  text += "\\\""; break;
                case '\\': text += "\\\\"; break;
                case '\b': text += "\\b"; break;
                case '\t': text += "\\t"; break;
                case '\n': text += "\\n"; break;
                case '\f': text += "\\f"; break;
                case '\r': text += "\\r"; break;
                default:
                    if (c < 0x20)
                    {
                        char escape[8];
                        std::snprintf (escape, sizeof (escape), "\\u%04x", (unsigned) c);
                        text += escape;
                    }
                    else if (c < 0x80)
                    {
                        text += (char) c;
                    }
                    else
                    {
                        const bool isCharacter = c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
                        char utf8[4];
                        juce::CharPointer_UTF8 end (utf8);
                        end.write (isCharacter ? (juce::juce_wchar) c : (juce::juce_wchar) 0xfffd);
                        text.append (utf8, (size_t) (end.getAddress() - utf8));
                    }
            }
        }

        text += '"';
    }

    std::string text;
    bool first = true;
    bool afterKey = false;
};
} // namespace

juce::String buildSongJson (int rev,
                            const std::vector<LyricLine>& lines,
                            const DisplayText& display,
                            const juce::String& family,
                            const juce::String& colour,
                            const juce::String& background,
                            int style,
                            bool proportional,
                            bool clock)
{
    JsonWriter json;
    json.beginObject()
        .key ("v").integer (1)
        .key ("rev").integer (rev)
        .key ("font").beginObject()
            .key ("family").string (family)
            .key ("colour").string (colour)
            .key ("bg").string (background)
        .endObject()
        .key ("lines").beginArray();

    for (const auto& line : lines)
        json.beginObject().key ("t").number (line.timeSeconds).key ("s").string (line.text).endObject();

    json.endArray()
        .key ("tele").beginObject()
            .key ("valid").boolean (display.hasTimedLines)
            .key ("start").number (display.firstTimedSeconds)
            .key ("end").number (display.lastTimedSeconds)
            .key ("rows").beginArray();

    for (const auto& row : display.rows)
    {
        json.beginObject().key ("s").string (row.isBlank ? juce::String() : row.text);

        if (row.isBlank)
            json.key ("sp").integer (1);

        json.endObject();
    }

    json.endArray()
        .endObject()
        .key ("opts").beginObject()
            .key ("style").integer (style)
            .key ("prop").boolean (proportional)
            .key ("clock").boolean (clock)
        .endObject()
        .endObject();

    return json.toString();
}
