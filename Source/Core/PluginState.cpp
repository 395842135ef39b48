// The saved plug-in state "CantabelState": written as the framework's binary XML block,
// read leniently (missing keys keep the current value, sizes are clamped).

#include "CantabelAudioProcessor.h"

#include <cstring>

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

constexpr int minWidth = 560, maxWidth = 3000, minHeight = 470, maxHeight = 2000;

juce::String colourToText (juce::Colour c) { return juce::String::toHexString (c.getARGB()); }

juce::Colour textToColour (const juce::String& text) { return juce::Colour ((juce::uint32) text.getHexValue32()); }

juce::String styleToText (int style)
{
    switch (style)
    {
        case scrolling: return "scrolling";
        case teleprompter: return "teleprompter";
        default: return "singleLine";
    }
}

/** Whether the framework's XML reader can be trusted with this text. It runs past the end of
    text that is not valid UTF-8, never returns from a processing instruction followed by text
    inside an element, and recurses once per element (and through document-type entities) until
    the stack runs out. Texts that could lead there count as unreadable XML: invalid UTF-8, a
    processing instruction after the first element starts, a document type declaration, or more
    elements than the reader's stack can take. A state this plug-in wrote is never one of them. */
bool xmlTextIsSafeToParse (const char* text, int numBytes)
{
    if (! juce::CharPointer_UTF8::isValidString (text, numBytes))
        return false;

    constexpr int maxElements = 2000;
    const char* const end = text + numBytes;
    int elements = 0;

    // Bytes, not characters: '<' never occurs inside a multi-byte sequence. Quotes are not
    // honoured on purpose, since the reader itself does not always honour them.
    for (const char* p = text; p < end && *p != 0; ++p)
    {
        if (*p != '<')
            continue;

        const auto followedBy = [p, end] (const char* s)
        {
            const auto n = std::strlen (s);
            return (size_t) (end - p - 1) >= n && std::memcmp (p + 1, s, n) == 0;
        };

        if (followedBy ("?"))
        {
            if (elements > 0)
                return false;
        }
        else if (followedBy ("!"))
        {
            if (! followedBy ("!--") && ! followedBy ("![CDATA["))
                return false;
        }
        else if (! followedBy ("/") && ++elements > maxElements)
        {
            return false;
        }
    }
    return true;
}

/** The XML text of a block in the framework's binary form, checked as above; blocks that the
    framework itself refuses pass through to be refused there. */
bool blockIsSafeToParse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return true;
    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    return length <= 0 || xmlTextIsSafeToParse (bytes + 8, juce::jmin (sizeInBytes - 8, length));
}

int textToStyle (const juce::String& text)
{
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
    if (! blockIsSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    auto readInt = [&state] (const juce::Identifier& key, int current, int lo, int hi)
    {
        return juce::jlimit (lo, hi, (int) state.getProperty (key, current));
    };

    rawLyricText = state.getProperty (keys::rawLyricText, juce::String()).toString();
    fontFamily = state.getProperty (keys::fontFamily, fontFamily).toString();
    fontColour = textToColour (state.getProperty (keys::fontColour, colourToText (fontColour)).toString());
    editFontSize = (float) (double) state.getProperty (keys::editFontSize, (double) editFontSize);
    displayBackgroundColour = textToColour (state.getProperty (keys::displayBackgroundColour,
                                                               colourToText (displayBackgroundColour)).toString());
    displayStyle = textToStyle (state.getProperty (keys::displayStyle, "singleLine").toString());
    proportionalDisplayText = (bool) state.getProperty (keys::proportionalDisplayText, proportionalDisplayText);
    showClock = (bool) state.getProperty (keys::showClock, showClock);
    editModeWindowWidth = readInt (keys::editModeWindowWidth, editModeWindowWidth, minWidth, maxWidth);
    editModeWindowHeight = readInt (keys::editModeWindowHeight, editModeWindowHeight, minHeight, maxHeight);
    displayModeWindowWidth = readInt (keys::displayModeWindowWidth, displayModeWindowWidth, minWidth, maxWidth);
    displayModeWindowHeight = readInt (keys::displayModeWindowHeight, displayModeWindowHeight, minHeight, maxHeight);
    remoteServerEnabled = (bool) state.getProperty (keys::remoteServerEnabled, remoteServerEnabled);
    remoteServerPort = (int) state.getProperty (keys::remoteServerPort, remoteServerPort);

    reparseLyrics();
    restoreCount.fetch_add (1);
}
