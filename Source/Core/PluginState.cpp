// The saved plug-in state "CantabelState": written as the framework's binary XML block,
// read leniently (missing keys keep the current value, sizes are clamped).

#include "CantabelAudioProcessor.h"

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
}
