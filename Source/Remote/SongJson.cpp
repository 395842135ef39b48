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
        quoted (name);
        text += ": ";
        afterKey = true;
        return *this;
    }

    JsonWriter& string (const juce::String& s) { value(); quoted (s.toRawUTF8()); return *this; }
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

    void quoted (const char* utf8)
    {
        text += '"';

        for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
        {
            switch (*p)
            {
                case '"':  text += "\\\""; break;
                case '\\': text += "\\\\"; break;
                case '\b': text += "\\b"; break;
                case '\t': text += "\\t"; break;
                case '\n': text += "\\n"; break;
                case '\f': text += "\\f"; break;
                case '\r': text += "\\r"; break;
                default:
                    if (*p < 0x20)
                    {
                        char escape[8];
                        std::snprintf (escape, sizeof (escape), "\\u%04x", (unsigned) *p);
                        text += escape;
                    }
                    else
                    {
                        text += (char) *p;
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
