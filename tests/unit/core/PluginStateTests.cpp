/*
 * Exercises CantabelAudioProcessor's own state block directly, without a host wrapper: the exact
 * bytes it writes, round trips between processors, how each stored text is converted or clamped on
 * reading, and which documents are refused. The helpers build blocks by hand: wrap puts any text
 * behind the "VC2!" magic with a chosen length word, elementWith renders attributes as one
 * element, attributes reads a saved block back into a map, and readOne restores one changed
 * attribute over a state where every setting differs from its default. stateRevision serves as the
 * sign of an accepted restore: it is expected to rise by one for each accepted block and to stay
 * put for a save or a refused block.
 */
#include "CantabelAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstring>
#include <map>
#include <optional>

namespace
{
juce::MemoryBlock saveState (CantabelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (CantabelAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** A block in the framework's binary XML form around any text, with its own length word. */
juce::MemoryBlock wrap (const std::string& xml, std::optional<juce::int32> lengthWord = {})
{
    // writeInt stores the length little-endian, as in the header the processor writes. lengthWord
    // lets a case give a length that disagrees with the text, such as 0, -1 or 100000.
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (lengthWord.value_or ((juce::int32) xml.size()));
    out.write (xml.data(), xml.size());
    // The closing zero byte that the processor's own blocks end with.
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The saved XML of a processor as attribute name -> text. */
std::map<juce::String, juce::String> attributes (CantabelAudioProcessor& p)
{
    const auto block = saveState (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    // A map, so comparisons ignore the order in which the attributes were written.
    std::map<juce::String, juce::String> result;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        result[xml->getAttributeName (i)] = xml->getAttributeValue (i);
    return result;
}

// Attributes are added in the map's sorted key order. The default type gives the processor's own
// element name; another type checks that the name is not required.
juce::String elementWith (const std::map<juce::String, juce::String>& attrs, const juce::String& type = "CantabelState")
{
    juce::XmlElement e (type);
    for (const auto& [key, value] : attrs)
        e.setAttribute (key, value);
    return e.toString (juce::XmlElement::TextFormat().singleLine());
}

/** Every setting away from its default, and lyrics with two timed lines. */
void setEverything (CantabelAudioProcessor& p)
{
    // Written with the later time first, so a sorted timedLines starts with " one".
    p.setLyricText ("[00:03.00] three\n[00:01.00] one");
    p.fontFamily = "DejaVu Serif";
    p.fontColour = juce::Colour (0x80123456);
    p.editFontSize = 22.5f;
    p.displayBackgroundColour = juce::Colour (0xff204060);
    p.displayStyle = teleprompter;
    p.proportionalDisplayText = true;
    p.showClock = true;
    p.editModeWindowWidth = 700;
    p.editModeWindowHeight = 650;
    p.displayModeWindowWidth = 1500;
    p.displayModeWindowHeight = 1000;
    p.remoteServerEnabled = true;
    p.remoteServerPort = 9123;
}

// The defaults as written: the declaration, one blank, and the element with its 14 attributes on a
// single line, with the angle brackets of the font family name escaped.
const char* const initialXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <CantabelState rawLyricText=\"\" fontFamily=\"&lt;Sans-Serif&gt;\""
    " fontColour=\"ffe0e0e0\" editFontSize=\"16.0\" displayBackgroundColour=\"ff000000\" displayStyle=\"singleLine\""
    " proportionalDisplayText=\"0\" showClock=\"0\" editModeWindowWidth=\"600\" editModeWindowHeight=\"500\""
    " displayModeWindowWidth=\"1080\" displayModeWindowHeight=\"800\" remoteServerEnabled=\"0\""
    " remoteServerPort=\"8080\"/>";
} // namespace

TEST (StateWriting, InitialStateHasTheExactBytes)
{
    CantabelAudioProcessor p;
    const auto block = saveState (p);

    const juce::String xml (initialXml);
    // The byte count of the UTF-8 text, which is what the length word holds.
    const auto length = (juce::uint32) xml.getNumBytesAsUTF8();
    ASSERT_EQ (block.getSize(), 8 + length + 1);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length word is read as little-endian and counts the XML text without its closing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), length);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length), xml);
    EXPECT_EQ (bytes[8 + length], 0);
}

// Saving is expected to be repeatable and to leave stateRevision alone.
TEST (StateWriting, SavingChangesNothing)
{
    CantabelAudioProcessor p;
    setEverything (p);
    // Recorded after setEverything, so only what saving does could move it.
    const int revision = p.stateRevision.load();
    const auto first = saveState (p);
    EXPECT_EQ (saveState (p), first);
    EXPECT_EQ (p.stateRevision.load(), revision);

    juce::MemoryBlock used (5000, true); // an old block's contents are replaced, not appended to
    p.getStateInformation (used);
    EXPECT_EQ (used, first);
}

TEST (StateWriting, WritesEveryFieldInItsTextForm)
{
    CantabelAudioProcessor p;
    setEverything (p);
    const auto a = attributes (p);
    // Colours are written as lowercase hexadecimal ARGB, booleans as 0 or 1, the font size with a
    // decimal point, and the style by name.
    const std::map<juce::String, juce::String> expected {
        { "rawLyricText", "[00:03.00] three\n[00:01.00] one" },
        { "fontFamily", "DejaVu Serif" },
        { "fontColour", "80123456" },
        { "editFontSize", "22.5" },
        { "displayBackgroundColour", "ff204060" },
        { "displayStyle", "teleprompter" },
        { "proportionalDisplayText", "1" },
        { "showClock", "1" },
        { "editModeWindowWidth", "700" },
        { "editModeWindowHeight", "650" },
        { "displayModeWindowWidth", "1500" },
        { "displayModeWindowHeight", "1000" },
        { "remoteServerEnabled", "1" },
        { "remoteServerPort", "9123" },
    };
    EXPECT_EQ (a, expected);

    struct Style
    {
        int value;
        const char* name;
    };
    // Values outside 0 to 2, here 3 and -1, are written as singleLine.
    for (const auto& s : { Style { 0, "singleLine" }, Style { 1, "scrolling" }, Style { 2, "teleprompter" },
                           Style { 3, "singleLine" }, Style { -1, "singleLine" } })
    {
        p.displayStyle = s.value;
        EXPECT_EQ (attributes (p)["displayStyle"], s.name) << s.value;
    }
}

// Restoring the default block over changed settings also clears the lyrics and the timed lines
// built from them.
TEST (StateRoundTrip, InitialStateComesBackIntoAChangedProcessor)
{
    CantabelAudioProcessor defaults, changed;
    setEverything (changed);
    restore (changed, saveState (defaults));
    EXPECT_EQ (saveState (changed), saveState (defaults));
    EXPECT_TRUE (changed.timedLines.empty());
    EXPECT_FALSE (changed.displayText.hasTimedLines);
}

TEST (StateRoundTrip, EverySettingComesBack)
{
    CantabelAudioProcessor source, target;
    setEverything (source);
    restore (target, saveState (source));
    EXPECT_EQ (saveState (target), saveState (source));
    EXPECT_EQ (target.fontColour.getARGB(), 0x80123456u);
    EXPECT_EQ (target.editFontSize, 22.5f);
    EXPECT_EQ (target.displayStyle, teleprompter);
    ASSERT_EQ (target.timedLines.size(), 2u);
    EXPECT_EQ (target.timedLines[0].text, " one");
    // Each timed line gives one row, since they are also the first and the last tag.
    EXPECT_EQ (target.displayText.rows.size(), 2u);
}

TEST (StateRoundTrip, LyricTextsSurviveUnchanged)
{
    const char* const texts[] = {
        "",
        "one\r\ntwo\r\n",
        "lone\rcarriage\rreturns",
        "lone\nline\nfeeds\n",
        "mixed\r\n\r\n\n\r\rbreaks",
        "  leading and trailing blanks  \t",
        "\"double\" and 'single' quotes",
        "fish & chips &amp; &#65; &lt;",
        "<angle> </brackets> <!-- not a comment --> <![CDATA[ x ]]>",
        "[00:01.00] Gr\xc3\xbc\xc3\x9f" "e, \xc3\xa7" "a va, \xe6\xad\x8c \xe2\x99\xaa \xf0\x9f\x8e\xa4",
        "[00:01.00] a\r\n[00:02.00] \"b\" & <c>\r[00:03.00] \xc3\xa9\n",
        "tab\there and a lone control \x01 character",
    };

    for (const char* raw : texts)
    {
        const auto text = juce::String::fromUTF8 (raw);
        CantabelAudioProcessor source, target;
        source.setLyricText (text);
        const auto block = saveState (source);

        // The XML text itself is plain ASCII on one line.
        const auto* bytes = static_cast<const unsigned char*> (block.getData());
        // Checks the bytes from the end of the 8-byte header up to, but not including, the closing
        // zero. All must be below 0x80 and none may be CR or LF, so the lyrics' non-ASCII
        // characters and line breaks have to be written escaped, yet they still come back
        // unchanged below.
        for (size_t i = 8; i + 1 < block.getSize(); ++i)
        {
            ASSERT_LT (bytes[i], 0x80) << raw;
            ASSERT_NE (bytes[i], '\n') << raw;
            ASSERT_NE (bytes[i], '\r') << raw;
        }

        // Different lyrics first, so the comparison shows that the restore replaced them.
        target.setLyricText ("something else");
        restore (target, block);
        EXPECT_EQ (target.rawLyricText, text) << raw;
        // timedLines is rebuilt from the restored text, so its count matches a fresh parse.
        EXPECT_EQ (target.timedLines.size(), parseTimedLines (text).size()) << raw;
    }
}

TEST (StateRoundTrip, ColoursOfAnyAlphaComeBack)
{
    struct Case
    {
        juce::uint32 argb;
        const char* text;
    };
    // Leading zeros are not written: 0x0FE0E0E0 gives "fe0e0e0" and 0 gives "0", yet every alpha
    // comes back.
    const Case cases[] = {
        { 0xFFE0E0E0, "ffe0e0e0" }, { 0x0FE0E0E0, "fe0e0e0" }, { 0x01000000, "1000000" },
        { 0x00123456, "123456" },   { 0x0000000F, "f" },       { 0x00000000, "0" },
        { 0x10000000, "10000000" }, { 0xFFFFFFFF, "ffffffff" },
    };

    for (const auto& c : cases)
    {
        CantabelAudioProcessor source, target;
        source.fontColour = juce::Colour (c.argb);
        // XOR with 0x00FFFFFF keeps alpha and inverts the colour bits, so the two colours differ;
        // for example, 0xFFE0E0E0 pairs with 0xFF1F1F1F.
        source.displayBackgroundColour = juce::Colour (c.argb ^ 0x00FFFFFFu);
        EXPECT_EQ (attributes (source)["fontColour"], c.text);
        restore (target, saveState (source));
        EXPECT_EQ (target.fontColour.getARGB(), c.argb) << c.text;
        EXPECT_EQ (target.displayBackgroundColour.getARGB(), c.argb ^ 0x00FFFFFFu) << c.text;
    }
}

namespace
{
/** Reads one attribute into a processor whose every setting is away from the default. */
CantabelAudioProcessor& readOne (CantabelAudioProcessor& p, const juce::String& key, const juce::String& value)
{
    // Starts from the saved attributes of a state away from the defaults and replaces one of them,
    // so a value equal to a default can only come from reading that attribute.
    setEverything (p);
    auto attrs = attributes (p);
    attrs[key] = value;
    restore (p, wrap (elementWith (attrs).toStdString()));
    return p;
}
} // namespace

TEST (StateReading, ConvertsAndClampsTheStoredTexts)
{
    struct Case
    {
        const char* key;
        const char* stored;
        std::function<juce::int64 (const CantabelAudioProcessor&)> field;
        juce::int64 expected;
    };
    // Each accessor widens its field to int64, so integers, booleans and the ARGB colour share one
    // Case type.
    const auto style = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.displayStyle; };
    const auto colour = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.fontColour.getARGB(); };
    const auto editW = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.editModeWindowWidth; };
    const auto editH = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.editModeWindowHeight; };
    const auto dispW = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.displayModeWindowWidth; };
    const auto dispH = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.displayModeWindowHeight; };
    const auto port = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.remoteServerPort; };
    const auto enabled = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.remoteServerEnabled; };
    const auto clock = [] (const CantabelAudioProcessor& p) { return (juce::int64) p.showClock; };
    // The font size is scaled by 1000, so 12.25 compares as 12250.
    const auto size = [] (const CantabelAudioProcessor& p) { return (juce::int64) (p.editFontSize * 1000.0f); };

    // Only the lowercase style names are read, apart from "1" for scrolling; anything else gives
    // singleLine (0). Colours keep their hex digits, skip "#" and other non-hex characters, and
    // keep the last eight digits, so "12ffe0e0e0" gives 0xFFE0E0E0, and text without digits gives
    // 0. Window sizes are clamped to 560..3000 wide and 470..2000 high, with a non-number landing
    // on the minimum. Ports are not clamped, and a non-numeric font size gives 6.
    const Case cases[] = {
        { "displayStyle", "singleLine", style, 0 },
        { "displayStyle", "scrolling", style, 1 },
        { "displayStyle", "1", style, 1 },
        { "displayStyle", "teleprompter", style, 2 },
        { "displayStyle", "Scrolling", style, 0 },
        { "displayStyle", "TELEPROMPTER", style, 0 },
        { "displayStyle", "2", style, 0 },
        { "displayStyle", " scrolling", style, 0 },
        { "displayStyle", "", style, 0 },
        { "fontColour", "ffe0e0e0", colour, 0xFFE0E0E0 },
        { "fontColour", "FFE0E0E0", colour, 0xFFE0E0E0 },
        { "fontColour", "#ffe0e0e0", colour, 0xFFE0E0E0 },
        { "fontColour", "e0e0e0", colour, 0x00E0E0E0 },
        { "fontColour", "fe0e0e0", colour, 0x0FE0E0E0 },
        { "fontColour", "12ffe0e0e0", colour, 0xFFE0E0E0 },
        { "fontColour", "ff-e0 e0:e0", colour, 0xFFE0E0E0 },
        { "fontColour", "ghost", colour, 0x00000000 },
        { "fontColour", "", colour, 0x00000000 },
        { "editModeWindowWidth", "100", editW, 560 },
        { "editModeWindowWidth", "560", editW, 560 },
        { "editModeWindowWidth", "3000", editW, 3000 },
        { "editModeWindowWidth", "5000", editW, 3000 },
        { "editModeWindowWidth", "wide", editW, 560 },
        { "editModeWindowWidth", "-900", editW, 560 },
        { "editModeWindowHeight", "100", editH, 470 },
        { "editModeWindowHeight", "300", editH, 470 },
        { "editModeWindowHeight", "5000", editH, 2000 },
        { "displayModeWindowWidth", "100", dispW, 560 },
        { "displayModeWindowWidth", "5000", dispW, 3000 },
        { "displayModeWindowWidth", "1234", dispW, 1234 },
        { "displayModeWindowHeight", "100", dispH, 470 },
        { "displayModeWindowHeight", "300", dispH, 470 },
        { "displayModeWindowHeight", "5000", dispH, 2000 },
        { "remoteServerPort", "70000", port, 70000 },
        { "remoteServerPort", "0", port, 0 },
        { "remoteServerPort", "-5", port, -5 },
        { "remoteServerPort", "port", port, 0 },
        { "remoteServerEnabled", "0", enabled, 0 },
        { "remoteServerEnabled", "true", enabled, 1 },
        { "showClock", "0", clock, 0 },
        { "showClock", "1", clock, 1 },
        { "editFontSize", "12.25", size, 12250 },
        { "editFontSize", "big", size, 6000 },
    };

    for (const auto& c : cases)
    {
        CantabelAudioProcessor p;
        // A fresh processor per case, as readOne sets everything itself.
        EXPECT_EQ (c.field (readOne (p, c.key, c.stored)), c.expected) << c.key << "=\"" << c.stored << "\"";
    }
}

TEST (StateReading, MissingKeysKeepTheCurrentValueButClearLyricsAndStyle)
{
    CantabelAudioProcessor complete;
    // The defaults, since complete is never changed.
    const auto full = attributes (complete); // the defaults

    // Removes each of the 14 keys in turn from the default attributes and restores the rest over a
    // changed processor.
    for (const auto& [missing, ignored] : full)
    {
        CantabelAudioProcessor p;
        setEverything (p);
        const auto before = attributes (p);

        auto attrs = full;
        attrs.erase (missing);
        restore (p, wrap (elementWith (attrs).toStdString()));

        auto after = attributes (p);
        // Keys that are present must take the default values they carried. A missing rawLyricText
        // clears the lyrics, a missing displayStyle resets to singleLine, and any other missing
        // key keeps the value setEverything gave.
        for (const auto& [key, value] : after)
        {
            if (key != missing)
                EXPECT_EQ (value, full.at (key)) << "without " << missing << ": " << key;
            else if (key == "rawLyricText")
                EXPECT_EQ (value, "") << key;
            else if (key == "displayStyle")
                EXPECT_EQ (value, "singleLine") << key;
            else
                EXPECT_EQ (value, before.at (key)) << "kept " << key;
        }
    }
}

TEST (StateReading, AnyElementIsReadAndAnEmptyOneClampsTheCurrentSizes)
{
    CantabelAudioProcessor source;
    setEverything (source);
    auto attrs = attributes (source);

    CantabelAudioProcessor other;
    // The element's name is not checked: a differently named element with the same attributes
    // reads the same.
    restore (other, wrap (elementWith (attrs, "SomethingElse").toStdString()));
    EXPECT_EQ (saveState (other), saveState (source));

    CantabelAudioProcessor p;
    setEverything (p);
    p.editModeWindowWidth = 100;
    p.editModeWindowHeight = 300;
    p.displayModeWindowWidth = 9000;
    p.displayModeWindowHeight = 9000;
    const int revision = p.stateRevision.load();
    // An element with no attributes is still accepted, so the revision rises by one. The current
    // sizes are then clamped: 100 up to 560, 300 up to 470, and 9000 down to 3000 and to 2000.
    restore (p, wrap ("<Nothing/>"));

    EXPECT_EQ (p.stateRevision.load(), revision + 1);
    EXPECT_TRUE (p.rawLyricText.isEmpty());
    EXPECT_TRUE (p.timedLines.empty());
    EXPECT_EQ (p.displayStyle, singleLine);
    EXPECT_EQ (p.editModeWindowWidth, 560);
    EXPECT_EQ (p.editModeWindowHeight, 470);
    EXPECT_EQ (p.displayModeWindowWidth, 3000);
    EXPECT_EQ (p.displayModeWindowHeight, 2000);
    // Font family and port, which have no attribute here and no clamp, keep the setEverything
    // values.
    EXPECT_EQ (p.fontFamily, "DejaVu Serif");
    EXPECT_EQ (p.remoteServerPort, 9123);
}

TEST (StateReading, ALengthWordBeyondTheBlockReadsWhatIsThere)
{
    CantabelAudioProcessor p;
    // The length word claims 100000 bytes although the text is far shorter, and the restore still
    // reads the element that is there.
    restore (p, wrap ("<S rawLyricText=\"[00:01.00] x\" remoteServerPort=\"1\"/>", 100000));
    EXPECT_EQ (p.rawLyricText, "[00:01.00] x");
    EXPECT_EQ (p.remoteServerPort, 1);
}

TEST (StateReading, RawUtf8ChildrenCommentsAndInstructionsAroundTheElementAreRead)
{
    CantabelAudioProcessor p;
    // A declaration, a processing instruction and a comment before the element are all accepted,
    // as are single quotes with a ">" inside, child elements and text. Raw UTF-8 in the values is
    // decoded.
    restore (p, wrap ("<?xml version=\"1.0\"?><?app note?><!-- saved by hand -->"
                      "<S rawLyricText=\"[00:01.00] \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xa4\" fontFamily=\"\xe6\xad\x8c\" q='a>b'>"
                      "<child x=\"/>\"><grandchild/></child>text<!-- a > comment --></S>"));
    EXPECT_EQ (p.rawLyricText, juce::String::fromUTF8 ("[00:01.00] \xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xa4"));
    EXPECT_EQ (p.fontFamily, juce::String::fromUTF8 ("\xe6\xad\x8c"));
    EXPECT_EQ (p.timedLines.size(), 1u);
}

TEST (StateReading, BadBlocksChangeNothing)
{
    // The default processor's block, used whole, altered or cut in the cases below.
    const auto good = []
    {
        CantabelAudioProcessor source;
        return saveState (source);
    }();
    // Overwrites the four magic bytes of a copy of the good block.
    const auto withMagic = [&] (const char* magic)
    {
        auto b = good;
        std::memcpy (b.getData(), magic, 4);
        return b;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // A length word of 0 or -1 is refused even with a valid element behind it. 2500 children go
    // past the 2000-element bound shown in MalformedDocumentsAreRefusedWhole.
    const Case cases[] = {
        { "empty", {} },
        { "one byte", juce::MemoryBlock ("V", 1) },
        { "magic only", juce::MemoryBlock ("VC2!", 4) },
        { "eight bytes", juce::MemoryBlock ("VC2!\x01\x00\x00\x00", 8) },
        { "first eight bytes of a good block", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", withMagic ("VC3!") },
        { "magic in the other byte order", withMagic ("!2CV") },
        { "length 0", wrap ("<CantabelState rawLyricText=\"x\"/>", 0) },
        { "negative length", wrap ("<CantabelState rawLyricText=\"x\"/>", -1) },
        { "not XML", wrap ("just some words") },
        { "attribute without a value", wrap ("<CantabelState rawLyricText fontFamily=\"x\"/>") },
        { "tag name missing", wrap ("< >") },
        { "unterminated attribute", wrap ("<CantabelState rawLyricText=\"x/>") },
        { "XML text not valid UTF-8", wrap ("<CantabelState rawLyricText=\"[00:01.00] a\xc9\"/>") },
        { "processing instruction followed by text inside the element",
          wrap ("<CantabelState rawLyricText=\"x\"><?note?>text</CantabelState>") },
        { "nesting deeper than the reader's stack", wrap ("<CantabelState rawLyricText=\"x\">" + [] {
              std::string deep;
              for (int i = 0; i < 200000; ++i)
                  deep += "<a>";
              return deep;
          }()) },
        { "document type declaration", wrap ("<!DOCTYPE S [<!ENTITY e \"x\">]><CantabelState rawLyricText=\"&e;\"/>") },
        { "more elements than the reader can take", wrap ("<CantabelState rawLyricText=\"x\">" + [] {
              std::string many;
              for (int i = 0; i < 2500; ++i)
                  many += "<a/>";
              return many + "</CantabelState>";
          }()) },
        { "declaration only", wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") },
        { "zero bytes after the header", juce::MemoryBlock (std::string ("VC2!\x10\0\0\0", 8).append (16, '\0').data(), 24) },
        { "an XML text cut short", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
    };

    for (const auto& c : cases)
    {
        CantabelAudioProcessor p;
        setEverything (p);
        const auto before = saveState (p);
        // Besides the saved bytes, the revision and the derived lines and rows are recorded, so a
        // block that was partly applied would show.
        const int revision = p.stateRevision.load();
        const auto lines = p.timedLines.size();
        const auto rows = p.displayText.rows.size();

        p.setStateInformation (c.block.getData(), (int) c.block.getSize());

        EXPECT_EQ (saveState (p), before) << c.name;
        EXPECT_EQ (p.stateRevision.load(), revision) << c.name;
        EXPECT_EQ (p.timedLines.size(), lines) << c.name;
        EXPECT_EQ (p.displayText.rows.size(), rows) << c.name;
    }

    CantabelAudioProcessor p;
    // A null pointer with size 0 is refused as well: a fresh processor's revision starts at 0 and
    // stays there.
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (p.stateRevision.load(), 0);
}

namespace
{
// The root counts as the first level, so nested (65) puts 64 "a" elements inside CantabelState,
// and each document carries one timed line.
std::string nested (int levels)
{
    std::string open, close;
    for (int i = 0; i < levels - 1; ++i)
    {
        open += "<a>";
        close += "</a>";
    }
    return "<CantabelState rawLyricText=\"[00:01.00] deep\">" + open + close + "</CantabelState>";
}
} // namespace

TEST (StateReading, NumbersOutsideTheirRangeReadSanely)
{
    struct Case
    {
        const char* key;
        const char* stored;
        double expected;
    };
    // The font size range is 6 to 200, so 1e30 ends at 200 and "-3" at 6, and
    // "2e000000000000000001" is 2e1, which is 20. Ports read their leading digits and ignore what
    // follows, " 8081x" giving 8081, and both int32 limits come back as written.
    const Case cases[] = {
        // Not a finite number: the current size (22.5) stays.
        { "editFontSize", "nan", 22.5 },
        { "editFontSize", "-nan", 22.5 },
        { "editFontSize", "inf", 22.5 },
        { "editFontSize", "-inf", 22.5 },
        // The sizes that Font Settings offers.
        { "editFontSize", "-3", 6.0 },
        { "editFontSize", "5.5", 6.0 },
        { "editFontSize", "6", 6.0 },
        { "editFontSize", "200", 200.0 },
        { "editFontSize", "200.5", 200.0 },
        { "editFontSize", "1e30", 200.0 },
        { "editFontSize", "1e300", 200.0 },
        // Exponents too long for an int: still infinity or 0, and the leading zeros do not count.
        { "editFontSize", "1e2147483648", 22.5 },
        { "editFontSize", "1e99999999999", 22.5 },
        { "editFontSize", "1e-2147483648", 6.0 },
        { "editFontSize", " +1.5E-99999999999x", 6.0 },
        { "editFontSize", "2e000000000000000001", 20.0 },
        // Ports that do not fit an int read as 0, as a non-numeric one does.
        { "remoteServerPort", "4294967376", 0 },
        { "remoteServerPort", "2147483648", 0 },
        { "remoteServerPort", "-2147483649", 0 },
        { "remoteServerPort", "99999999999999999999999999", 0 },
        { "remoteServerPort", "2147483647", 2147483647.0 },
        { "remoteServerPort", "-2147483648", -2147483648.0 },
        { "remoteServerPort", " 8081x", 8081 },
        { "remoteServerPort", "-", 0 },
    };

    for (const auto& c : cases)
    {
        CantabelAudioProcessor p;
        readOne (p, c.key, c.stored);
        // Read out as double, which holds every int32 exactly, so one expected column serves both
        // fields.
        const auto got = juce::String (c.key) == "editFontSize" ? (double) p.editFontSize : (double) p.remoteServerPort;
        EXPECT_EQ (got, c.expected) << c.key << "=\"" << c.stored << "\"";
    }
}

TEST (StateReading, CharacterReferencesOutsideUnicodeReadAsTheReplacementCharacter)
{
    // U+FFFD, expected where a reference names a surrogate or a value beyond U+10FFFF.
    const auto replacement = juce::String::charToString (0xfffd);
    struct Case
    {
        const char* reference;
        juce::String expected;
    };
    // 0x110000 is 1114112, one past the last code point, and 57343 is 0xDFFF, the last surrogate.
    // Leading zeros are allowed, and "&#1;" is read even though a raw control byte in a value is
    // refused.
    const Case cases[] = {
        { "&#x110000;", replacement },
        { "&#1114112;", replacement },
        { "&#99999999999;", replacement },
        { "&#xffffffffff;", replacement },
        { "&#xd800;", replacement },
        { "&#57343;", replacement },
        { "&#x10ffff;", juce::String::charToString (0x10ffff) },
        { "&#xe000;", juce::String::charToString (0xe000) },
        { "&#x00000000041;", "A" },
        { "&#0000000000000065;", "A" },
        { "&#1;", juce::String::charToString (1) },
    };

    for (const auto& c : cases)
    {
        CantabelAudioProcessor p;
        p.setLyricText ("before");
        const int revision = p.stateRevision.load();
        restore (p, wrap (std::string ("<S rawLyricText=\"[00:01.00] a") + c.reference + "b\"/>"));
        // Such references do not cause a refusal: the revision rises by one and the text around
        // them is kept.
        EXPECT_EQ (p.stateRevision.load(), revision + 1) << c.reference;
        EXPECT_EQ (p.rawLyricText, "[00:01.00] a" + c.expected + "b") << c.reference;
        ASSERT_EQ (p.timedLines.size(), 1u) << c.reference;
    }

    // Inside a comment a reference is text, and nothing to mend.
    CantabelAudioProcessor p;
    // The comment and the CDATA section are content of the element, and the lyrics come only from
    // the attribute.
    restore (p, wrap ("<S rawLyricText=\"x\"><!-- &#x110000; --><![CDATA[&#xd800;]]></S>"));
    EXPECT_EQ (p.rawLyricText, "x");
}

// Each document breaks one rule of well-formed XML or one bound of the reader. The bytes saved
// afterwards and the revision must be those from before the restore.
TEST (StateReading, MalformedDocumentsAreRefusedWhole)
{
    struct Case
    {
        const char* name;
        std::string xml;
    };
    // Together with WellFormedDocumentsWithinTheBoundsAreRead, these cases fix the bounds: 64
    // levels of nesting are read and 65 refused, and 2000 elements in all, root included, are read
    // while 2001 are refused. Any document type declaration is refused, as are undefined or
    // capitalised entities, a capital X in a hex reference, and a blank or comment before the XML
    // declaration.
    const Case cases[] = {
        { "text ending inside a hexadecimal character reference", "<CantabelState rawLyricText=\"x\">a&#xb129" },
        { "value ending inside a hexadecimal character reference", "<CantabelState rawLyricText=\"[00:01.00] a&#xb129" },
        { "text ending inside a decimal character reference", "<CantabelState rawLyricText=\"[00:01.00] a&#4521" },
        { "character reference without its semicolon", "<CantabelState rawLyricText=\"a&#65 b\"/>" },
        { "character reference without digits", "<CantabelState rawLyricText=\"a&#x;\"/>" },
        { "character reference with a capital X", "<CantabelState rawLyricText=\"a&#X41;\"/>" },
        { "closing tag that does not match", "<CantabelState rawLyricText=\"x\"><a></b></CantabelState>" },
        { "element never closed", "<CantabelState rawLyricText=\"x\"><a/>" },
        { "text cut off inside the start tag", "<CantabelState rawLyricText=\"x\" fontFamily=\"y\"" },
        { "second document element", "<CantabelState rawLyricText=\"x\"/><Other/>" },
        { "text before the document element", "words <CantabelState rawLyricText=\"x\"/>" },
        { "blank before the XML declaration", " <?xml version=\"1.0\"?><CantabelState rawLyricText=\"x\"/>" },
        { "XML declaration after a comment", "<!-- c --><?xml version=\"1.0\"?><CantabelState rawLyricText=\"x\"/>" },
        { "undefined entity", "<CantabelState rawLyricText=\"&nbsp;\"/>" },
        { "entity in capitals", "<CantabelState rawLyricText=\"fish &AMP; chips\"/>" },
        { "ampersand on its own", "<CantabelState rawLyricText=\"fish & chips\"/>" },
        { "angle bracket in a value", "<CantabelState rawLyricText=\"a<b\"/>" },
        { "value without quotes", "<CantabelState rawLyricText=x/>" },
        { "attribute given twice", "<CantabelState rawLyricText=\"x\" rawLyricText=\"y\"/>" },
        { "control character in a value", "<CantabelState rawLyricText=\"a\x01b\"/>" },
        { "double hyphen inside a comment", "<!-- a -- b --><CantabelState rawLyricText=\"x\"/>" },
        { "surrogate encoded in UTF-8", "<CantabelState rawLyricText=\"\xed\xa0\x80\"/>" },
        { "overlong UTF-8", "<CantabelState rawLyricText=\"\xc0\xaf\"/>" },
        { "UTF-8 beyond Unicode", "<CantabelState rawLyricText=\"\xf4\x90\x80\x80\"/>" },
        { "document type without internal subset", "<!DOCTYPE CantabelState><CantabelState rawLyricText=\"x\"/>" },
        { "document type with an external subset",
          "<!DOCTYPE CantabelState SYSTEM \"file:///etc/passwd\"><CantabelState rawLyricText=\"x\"/>" },
        { "processing instruction inside a child", "<CantabelState rawLyricText=\"x\"><a><?note?>t</a></CantabelState>" },
        { "65 levels", nested (65) },
        { "1,999 nested elements", nested (1999) },
        { "2,001 elements", "<CantabelState rawLyricText=\"x\">" + [] {
              std::string many;
              for (int i = 0; i < 2000; ++i)
                  many += "<a/>";
              return many + "</CantabelState>";
          }() },
    };

    for (const auto& c : cases)
    {
        CantabelAudioProcessor p;
        setEverything (p);
        const auto before = saveState (p);
        const int revision = p.stateRevision.load();
        restore (p, wrap (c.xml));
        EXPECT_EQ (saveState (p), before) << c.name;
        EXPECT_EQ (p.stateRevision.load(), revision) << c.name;
    }
}

TEST (StateReading, DeepDocumentsAreRefusedOnASmallThreadStack)
{
    // Some hosts give their threads stacks this small.
    struct Restore final : juce::Thread
    {
        // The second argument asks for a 512 KiB thread stack.
        explicit Restore (const std::string& xml) : juce::Thread ("restore", 512 * 1024), block (wrap (xml)) {}
        void run() override { processor.setStateInformation (block.getData(), (int) block.getSize()); }

        const juce::MemoryBlock block;
        CantabelAudioProcessor processor;
    };

    // Both depths must be refused: the thread has to finish within 10 s and the revision must stay
    // unchanged.
    for (int levels : { 1999, 100000 })
    {
        Restore restore (nested (levels));
        const int revision = restore.processor.stateRevision.load();
        ASSERT_TRUE (restore.startThread());
        ASSERT_TRUE (restore.waitForThreadToExit (10000)) << levels;
        EXPECT_EQ (restore.processor.stateRevision.load(), revision) << levels;
    }
}

TEST (StateReading, WellFormedDocumentsWithinTheBoundsAreRead)
{
    // Exactly at the bounds: 64 levels, and 1999 children plus the root for 2000 elements.
    const std::string cases[] = {
        nested (64),
        "<CantabelState rawLyricText=\"[00:01.00] deep\">" + [] {
            std::string many;
            for (int i = 0; i < 1999; ++i)
                many += "<a/>";
            return many + "</CantabelState>";
        }(),
        // The reader takes the bytes as UTF-8 whatever the declaration says, and so does the gate.
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CantabelState rawLyricText=\"[00:01.00] deep\"/>",
        "<?xml version=\"1.0\" standalone=\"yes\"?>\n<!-- c --><?app x?><CantabelState rawLyricText=\"[00:01.00] deep\"/><!-- c -->\n",
    };

    // Each must be accepted, with its one timed line.
    for (const auto& xml : cases)
    {
        CantabelAudioProcessor p;
        restore (p, wrap (xml));
        EXPECT_EQ (p.rawLyricText, "[00:01.00] deep") << xml.substr (0, 80);
        EXPECT_EQ (p.timedLines.size(), 1u) << xml.substr (0, 80);
    }
}
