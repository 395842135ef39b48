// The project state as a DAW keeps it: the plug-in's "VC2!" block followed by the wrapper's
// private block, saved from one instance and handed to another.

#include "LoadedPlugin.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using namespace cantabel::host;

// Asks the plug-in for everything a host would store and passes it through componentStateOf. The
// result is what split cuts into the plug-in's block and the wrapper's private tree, and what
// restoreComponentState takes back.
juce::MemoryBlock savedComponentState (juce::AudioProcessor& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    return componentStateOf (hostState);
}

// The reverse of savedComponentState: wrapComponentState turns the component bytes back into what
// a host hands over, and setStateInformation receives them with the size narrowed to int.
void restoreComponentState (juce::AudioProcessor& plugin, const juce::MemoryBlock& componentState)
{
    const auto hostState = wrapComponentState (componentState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

/** The plug-in's stream cut into its own block and the wrapper's private tree behind it
    (zero word, tree, its size, "JUCEPrivateData"). */
struct ComponentState
{
    // The bytes before the 8-byte word that precedes the tree, in the plug-in's own "VC2!" form,
    // which cantabelElement reads.
    juce::MemoryBlock pluginBlock;
    // Left invalid when split finds no marker at the end or a size word that cannot fit.
    juce::ValueTree privateData;
};

// Reads the stream from its end: the 15-character marker, before it an 8-byte little-endian size,
// before that the tree, and before the tree an 8-byte word that is left out of both parts.
// Example: a 300-byte plug-in block and a 50-byte tree make 300 + 8 + 50 + 8 + 15 = 381 bytes. The
// size word at offset 358 holds 50, privateStart is 381 - 15 - 8 - 50 = 308, and the plug-in block
// is the first 300 bytes.
ComponentState split (const juce::MemoryBlock& stream)
{
    const juce::String marker ("JUCEPrivateData");
    const auto markerSize = (size_t) marker.length();
    const auto* bytes = static_cast<const char*> (stream.getData());
    const auto size = stream.getSize();

    // The marker and the two 8-byte words must be present. A stream that is shorter, or that does
    // not end in the marker, gives an empty block and an invalid tree.
    if (size < markerSize + 16 || juce::String (bytes + size - markerSize, markerSize) != marker)
        return {};

    const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + size - markerSize - 8);

    // A size word larger than what lies before the two words and the marker is refused here, since
    // privateStart below would otherwise wrap around as an unsigned value.
    if (privateSize + markerSize + 16 > size)
        return {};

    const auto privateStart = size - markerSize - 8 - privateSize;
    return { juce::MemoryBlock (bytes, privateStart - 8),
             juce::ValueTree::readFromData (bytes + privateStart, privateSize) };
}

// Decodes the framework's binary XML form of the plug-in block; a null pointer means the block
// could not be read.
std::unique_ptr<juce::XmlElement> cantabelElement (const juce::MemoryBlock& pluginBlock)
{
    return juce::AudioProcessor::getXmlFromBinary (pluginBlock.getData(), (int) pluginBlock.getSize());
}

TEST (State, FreshInstanceSavesTheInitialCantabelState)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto state = split (savedComponentState (*plugin));
    const auto& block = state.pluginBlock;
    // Four magic bytes, a four-byte length, at least one character and a closing zero byte make at
    // least ten.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length counts the XML text only, so the block is 8 header bytes, the text and one zero
    // byte.
    ASSERT_EQ ((size_t) length, block.getSize() - 9);
    EXPECT_EQ (bytes[8 + length], 0);

    EXPECT_EQ (juce::String::fromUTF8 (bytes + 8, (int) length),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <CantabelState rawLyricText=\"\""
               " fontFamily=\"&lt;Sans-Serif&gt;\" fontColour=\"ffe0e0e0\" editFontSize=\"16.0\""
               " displayBackgroundColour=\"ff000000\" displayStyle=\"singleLine\""
               " proportionalDisplayText=\"0\" showClock=\"0\" editModeWindowWidth=\"600\""
               " editModeWindowHeight=\"500\" displayModeWindowWidth=\"1080\""
               " displayModeWindowHeight=\"800\" remoteServerEnabled=\"0\" remoteServerPort=\"8080\"/>");

    // Passing true as the fallback makes a missing Bypass property fail the check rather than pass
    // it.
    EXPECT_TRUE (state.privateData.hasType ("JUCEPrivateData"));
    EXPECT_FALSE ((bool) state.privateData.getProperty ("Bypass", true));
}

using Properties = std::map<juce::String, juce::String>;

// Builds a plug-in block holding just the given properties, in the same binary XML form the
// plug-in writes, so a restore can be fed partial or out-of-range settings.
juce::MemoryBlock blockOf (const Properties& properties)
{
    juce::ValueTree tree ("CantabelState");

    for (const auto& [key, value] : properties)
        tree.setProperty (juce::Identifier (key), value, nullptr);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

// Mixes CR LF, lone CR and LF breaks, XML-special characters, a blank line, leading blanks and
// non-ASCII UTF-8, all of which must come back unchanged in rawLyricText.
const juce::String awkwardLyrics = juce::String::fromUTF8 (
    "[00:01.00]Windows end in CR LF\r\n[00:02.50]old Macs in a lone CR\r"
    "[00:04.00]and \"quotes\" & <angles>\n\n  untimed, caf\xc3\xa9 na\xc3\xafve \xe2\x99\xaa\n[00:09.99]done");

struct RestoreCase
{
    const char* name;
    juce::MemoryBlock block;
    Properties expected; // attributes of the saved element after the restore
};

// GoogleTest finds this through argument-dependent lookup, so a failing case is shown by its name
// instead of as raw bytes.
void PrintTo (const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateRoundTrip : public testing::TestWithParam<RestoreCase> {};

// Restores the case into one instance and checks the saved element. It then restores that saved
// stream into a second instance and expects the same bytes again, so reading and writing agree.
TEST_P (StateRoundTrip, FreshInstanceGivesTheSameStateBack)
{
    const auto first = loadPlugin();
    const auto second = loadPlugin();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    restoreComponentState (*first, GetParam().block);
    const auto saved = savedComponentState (*first);

    const auto element = cantabelElement (split (saved).pluginBlock);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "CantabelState");
    // All 14 settings are written whatever the restored block held; the ClampedSizes case supplies
    // only four of them.
    EXPECT_EQ (element->getNumAttributes(), 14);

    for (const auto& [key, value] : GetParam().expected)
        EXPECT_EQ (element->getStringAttribute (key), value) << key;

    restoreComponentState (*second, saved);
    EXPECT_EQ (savedComponentState (*second), saved);
}

// ClampedSizes expects the window sizes pulled into their bounds: 100 up to 560, 300 up to 470,
// and 5000 down to 3000 for the display width and to 2000 for its height. The last argument names
// each instance after its case.
INSTANTIATE_TEST_SUITE_P (Host, StateRoundTrip, testing::Values (
    RestoreCase { "SongWithRemoteDisplay", makeCantabelState (awkwardLyrics, 9123),
                  { { "rawLyricText", awkwardLyrics }, { "remoteServerEnabled", "1" },
                    { "remoteServerPort", "9123" }, { "displayStyle", "singleLine" } } },
    RestoreCase { "EverySetting",
                  blockOf ({ { "rawLyricText", "[00:03.00]one line" }, { "fontFamily", "DejaVu Serif" },
                             { "fontColour", "80ff8000" }, { "editFontSize", "22.5" },
                             { "displayBackgroundColour", "ff102030" }, { "displayStyle", "teleprompter" },
                             { "proportionalDisplayText", "1" }, { "showClock", "1" },
                             { "editModeWindowWidth", "700" }, { "editModeWindowHeight", "520" },
                             { "displayModeWindowWidth", "1200" }, { "displayModeWindowHeight", "900" },
                             { "remoteServerEnabled", "0" }, { "remoteServerPort", "8181" } }),
                  { { "rawLyricText", "[00:03.00]one line" }, { "fontFamily", "DejaVu Serif" },
                    { "fontColour", "80ff8000" }, { "editFontSize", "22.5" },
                    { "displayBackgroundColour", "ff102030" }, { "displayStyle", "teleprompter" },
                    { "proportionalDisplayText", "1" }, { "showClock", "1" },
                    { "editModeWindowWidth", "700" }, { "editModeWindowHeight", "520" },
                    { "displayModeWindowWidth", "1200" }, { "displayModeWindowHeight", "900" },
                    { "remoteServerEnabled", "0" }, { "remoteServerPort", "8181" } } },
    RestoreCase { "ClampedSizes",
                  blockOf ({ { "editModeWindowWidth", "100" }, { "editModeWindowHeight", "300" },
                             { "displayModeWindowWidth", "5000" }, { "displayModeWindowHeight", "5000" } }),
                  { { "editModeWindowWidth", "560" }, { "editModeWindowHeight", "470" },
                    { "displayModeWindowWidth", "3000" }, { "displayModeWindowHeight", "2000" } } }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST (State, BypassTravelsInTheWrappersPrivateBlock)
{
    const auto first = loadPlugin();
    const auto second = loadPlugin();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // Bypass is the wrapper's parameter, not a plug-in setting, so it is expected in the private
    // tree rather than in the plug-in's block.
    first->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto saved = savedComponentState (*first);
    EXPECT_TRUE ((bool) split (saved).privateData.getProperty ("Bypass", false));

    restoreComponentState (*second, saved);
    EXPECT_EQ (second->getBypassParameter()->getValue(), 1.0f);
    EXPECT_EQ (savedComponentState (*second), saved);
}

// Bytes that are not a state change nothing, with or without the wrapper's private block.
TEST (State, UnreadableBlocksChangeNothing)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    // A known, non-default state, so a block that reset anything would show in the comparison.
    restoreComponentState (*plugin, makeCantabelState ("[00:01.00]kept", 8282));
    const auto before = savedComponentState (*plugin);

    // Seeded, so the same 4096 bytes come on every run.
    juce::MemoryBlock noise (4096);
    juce::Random (99).fillBitsRandomly (noise.getData(), noise.getSize());
    // The 8-byte header and the first 32 bytes of the XML text, cut off before the element ends.
    const auto truncated = juce::MemoryBlock (split (before).pluginBlock.getData(), 40);
    // The length word says 0 although an element and its closing zero follow.
    const char zeroLength[] = { 'V', 'C', '2', '!', 0, 0, 0, 0, '<', 'a', '/', '>', 0 };

    const std::pair<const char*, juce::MemoryBlock> blocks[] = {
        { "noise", noise },
        { "cut-off XML", truncated },
        { "zero length", juce::MemoryBlock (zeroLength, sizeof (zeroLength)) },
        { "eight bytes", juce::MemoryBlock ("VC2!\x10\0\0\0", 8) },
    };

    // Each block is restored over the same state in turn, and none may change what is saved.
    for (const auto& [name, block] : blocks)
    {
        restoreComponentState (*plugin, block);
        EXPECT_EQ (savedComponentState (*plugin), before) << name;
    }
}

} // namespace
