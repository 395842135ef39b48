// The saved plug-in state "CantabelState": written as the framework's binary XML block,
// read only when a strict parser finds its XML well-formed, then leniently (missing keys keep
// the current value, sizes are clamped).

#include "CantabelAudioProcessor.h"
#include "UntrustedXml.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier stateType { "CantabelState" };

namespace keys
{
    const juce::Identifier rawLyricText { "rawLyricText" };
    const juce::Identifier fontFamily { "fontFamily" };
    const juce::Identifier fontColour { "fontColour" };
    const juce::Identifier editFontSize { "editFontSize" };
    const juce::Identifier displayBackgroundColour { "displayBackgroundColour" };
    const juce::Identifier displayStyle { "displayStyle" };
    const juce::Identifier proportionalDisplayText { "proportionalDisplayText" };
    const juce::Identifier showClock { "showClock" };
    const juce::Identifier editModeWindowWidth { "editModeWindowWidth" };
    const juce::Identifier editModeWindowHeight { "editModeWindowHeight" };
    const juce::Identifier displayModeWindowWidth { "displayModeWindowWidth" };
    const juce::Identifier displayModeWindowHeight { "displayModeWindowHeight" };
    const juce::Identifier remoteServerEnabled { "remoteServerEnabled" };
    const juce::Identifier remoteServerPort { "remoteServerPort" };
} // namespace keys

// readInt clamps every window size restored from a saved state into these ranges.
constexpr int minWidth = 560, maxWidth = 3000, minHeight = 470, maxHeight = 2000;
constexpr double minFontSize = 6.0, maxFontSize = 200.0; // the sizes that Font Settings offers

// Opaque black 0xFF000000 becomes "ff000000".
juce::String colourToText (juce::Colour c) { return juce::String::toHexString (c.getARGB()); }

// Six hex digits such as "e0e0e0" leave the alpha at zero, giving a fully transparent colour.
juce::Colour textToColour (const juce::String& text) { return juce::Colour ((juce::uint32) text.getHexValue32()); }

juce::String styleToText (int style)
{
    switch (style)
    {
        case scrolling: return "scrolling";
        case teleprompter: return "teleprompter";
        // Any other stored value is saved as singleLine.
        default: return "singleLine";
    }
}

/** The XML text of a block in the framework's binary form (its getXmlFromBinary rule: more than
    8 bytes, the magic, then a positive length word), read through the strict gate. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    // The block starts with the magic word, followed by a little-endian length word, followed by
    // the XML text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};
    // This uses the smaller of the declared length and the bytes actually present, so a length
    // word that overstates the block never reads past its end.
    return parseUntrustedXml (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, length));
}

/** An int in the framework's conversion (blanks, an optional minus, decimal digits), but 0
    for a number that does not fit, where the framework's would wrap. */
int textToInt (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // The magnitude is checked after each digit and stops just past INT_MAX + 1, so the int64
    // never overflows. INT_MAX + 1 itself is allowed so that "-2147483648" can reach INT_MIN.
    juce::int64 magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > (juce::int64) std::numeric_limits<int>::max() + 1)
            return 0;
    }

    const auto value = negative ? -magnitude : magnitude;
    // "2147483648" is too large as a positive value and gives 0. Reading stops at the first
    // non-digit, so "12ab" gives 12 and "" gives 0.
    return value > std::numeric_limits<int>::max() ? 0 : (int) value;
}

/** A double in the framework's conversion, but with an exponent of more than four digits held
    at 9999 (so still 0 or infinity), where the framework's reader would overflow an int. */
double textToDouble (const juce::String& text)
{
    // The part that the framework reads before an exponent: blanks, a sign, digits, one point.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    // point lets exactly one '.' through, so "1.2.3" stops at the second point.
    for (bool point = false; p.isDigit() || (! point && *p == '.'); ++p)
        point = point || *p == '.';

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();
    ++p;
    if (*p == '-' || *p == '+')
        ++p;

    const auto digits = p;
    // Leading zeros of the exponent are not counted, so "1e00005" has one significant digit and
    // goes to the framework unchanged.
    while (*p == '0')
        ++p;
    auto end = p;
    while (end.isDigit())
        ++end;
    if (end.getAddress() - p.getAddress() <= 4)
        return text.getDoubleValue();
    // The text is kept up to the exponent digits, with its sign, and 9999 replaces them.
    // "1e123456" becomes "1e9999", which is infinity; "1e-123456" becomes "1e-9999", which is 0.
    return (juce::String (text.getCharPointer(), digits) + "9999").getDoubleValue();
}

int textToStyle (const juce::String& text)
{
    // "1" is accepted for scrolling, but any other number, "2" included, reads as singleLine.
    if (text == "scrolling" || text == "1")
        return scrolling;
    if (text == "teleprompter")
        return teleprompter;
    return singleLine;
}
} // namespace

void CantabelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state (stateType);
    state.setProperty (keys::rawLyricText, rawLyricText, nullptr);
    state.setProperty (keys::fontFamily, fontFamily, nullptr);
    state.setProperty (keys::fontColour, colourToText (fontColour), nullptr);
    state.setProperty (keys::editFontSize, (double) editFontSize, nullptr);
    state.setProperty (keys::displayBackgroundColour, colourToText (displayBackgroundColour), nullptr);
    state.setProperty (keys::displayStyle, styleToText (displayStyle), nullptr);
    state.setProperty (keys::proportionalDisplayText, proportionalDisplayText, nullptr);
    state.setProperty (keys::showClock, showClock, nullptr);
    state.setProperty (keys::editModeWindowWidth, editModeWindowWidth, nullptr);
    state.setProperty (keys::editModeWindowHeight, editModeWindowHeight, nullptr);
    state.setProperty (keys::displayModeWindowWidth, displayModeWindowWidth, nullptr);
    state.setProperty (keys::displayModeWindowHeight, displayModeWindowHeight, nullptr);
    state.setProperty (keys::remoteServerEnabled, remoteServerEnabled, nullptr);
    state.setProperty (keys::remoteServerPort, remoteServerPort, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void CantabelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);
    // A block that fails the header or the strict XML check leaves every setting unchanged.
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    auto readInt = [&state] (const juce::Identifier& key, int current, int lo, int hi)
    {
        // The stored value is converted to int and then clamped. A missing key falls back to the
        // current value, which is clamped too.
        return juce::jlimit (lo, hi, (int) state.getProperty (key, current));
    };

    // Unlike most keys, a missing lyric text clears the lyrics instead of keeping them.
    rawLyricText = state.getProperty (keys::rawLyricText, juce::String()).toString();
    fontFamily = state.getProperty (keys::fontFamily, fontFamily).toString();
    fontColour = textToColour (state.getProperty (keys::fontColour, colourToText (fontColour)).toString());
    // The size is set only when it is present and finite, so NaN and infinity are ignored. "500"
    // clamps to 200 and "1" clamps to 6.
    if (state.hasProperty (keys::editFontSize))
        if (const auto size = textToDouble (state[keys::editFontSize].toString()); std::isfinite (size))
            editFontSize = (float) juce::jlimit (minFontSize, maxFontSize, size);
    displayBackgroundColour = textToColour (state.getProperty (keys::displayBackgroundColour,
                                                               colourToText (displayBackgroundColour)).toString());
    // A missing style resets to singleLine instead of keeping the current one.
    displayStyle = textToStyle (state.getProperty (keys::displayStyle, "singleLine").toString());
    proportionalDisplayText = (bool) state.getProperty (keys::proportionalDisplayText, proportionalDisplayText);
    showClock = (bool) state.getProperty (keys::showClock, showClock);
    editModeWindowWidth = readInt (keys::editModeWindowWidth, editModeWindowWidth, minWidth, maxWidth);
    editModeWindowHeight = readInt (keys::editModeWindowHeight, editModeWindowHeight, minHeight, maxHeight);
    displayModeWindowWidth = readInt (keys::displayModeWindowWidth, displayModeWindowWidth, minWidth, maxWidth);
    displayModeWindowHeight = readInt (keys::displayModeWindowHeight, displayModeWindowHeight, minHeight, maxHeight);
    remoteServerEnabled = (bool) state.getProperty (keys::remoteServerEnabled, remoteServerEnabled);
    // The port is not clamped. A number that does not fit in an int reads as 0.
    if (state.hasProperty (keys::remoteServerPort))
        remoteServerPort = textToInt (state[keys::remoteServerPort].toString());

    // Restoring does not notify the host, since the host supplied this state. reparseLyrics raises
    // stateRevision, and restoreCount is counted separately.
    reparseLyrics();
    restoreCount.fetch_add (1);
}
