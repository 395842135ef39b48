/*
 * The Remote Display settings panel, which works on the editor's server slot through a pointer it
 * never owns. Turning the toggle on applies the typed port and replaces whatever server the slot
 * holds; turning it off empties the slot. Either way, the processor's enabled flag follows the
 * toggle. A port change while a server runs restarts it through the same toggle path. A 500 ms
 * timer re-reads the processor flag and the server's state, because the editor can also create a
 * server or switch the flag off.
 */
#include "RemoteSettingsContent.h"

#include "Palette.h"
#include "TextWidth.h"

namespace cantabel::internal
{

namespace
{
const juce::Colour errorColour { 0xffff4500 };
constexpr int addressLineHeight = 18;
constexpr int addressViewportMaxHeight = 56;
constexpr int scrollBarThickness = 12;
} // namespace

RemoteSettingsContent::RemoteSettingsContent (CantabelAudioProcessor& processor, std::unique_ptr<RemoteServer>* slot)
    : audioProcessor (processor), serverSlot (slot)
{
    enableToggle.setToggleState (audioProcessor.remoteServerEnabled, juce::dontSendNotification);
    enableToggle.onClick = [this] { enableToggled(); };
    addAndMakeVisible (enableToggle);

    portLabel.setColour (juce::Label::textColourId, cantabel::palette::text);
    addAndMakeVisible (portLabel);

    // Allows at most five digits, so the editor can still hold values above 65535; applyPort
    // checks the range.
    portEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (5, "0123456789"), true);
    portEditor.setJustification (juce::Justification::centred);
    portEditor.setText (juce::String (audioProcessor.remoteServerPort), false);
    portEditor.onReturnKey = [this] { applyPort(); };
    portEditor.onFocusLost = [this] { applyPort(); };
    addAndMakeVisible (portEditor);

    addressLabel.setColour (juce::Label::textColourId, cantabel::palette::text);
    addressLabel.setJustificationType (juce::Justification::topLeft);
    addressLabel.setMinimumHorizontalScale (1.0f);
    // The viewport does not own the label; the label is a member of this panel.
    addressViewport.setViewedComponent (&addressLabel, false);
    addressViewport.setScrollBarsShown (true, false);
    addressViewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (addressViewport);

    clientCountLabel.setColour (juce::Label::textColourId, cantabel::palette::text);
    clientCountLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (clientCountLabel);

    statusLabel.setColour (juce::Label::textColourId, cantabel::palette::text);
    statusLabel.setJustificationType (juce::Justification::topLeft);
    statusLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (statusLabel);

    closeButton.onClick = [this] { requestClose(); };
    addAndMakeVisible (closeButton);

    updateAddressList();
    updateStatus();
    updateClientCount();
    setSize (440, 240);
    startTimer (500);
}

RemoteSettingsContent::~RemoteSettingsContent()
{
    stopTimer();
}

void RemoteSettingsContent::resized()
{
    auto area = getLocalBounds().reduced (16);

    auto row = area.removeFromTop (28);
    enableToggle.setBounds (row.removeFromLeft (toggleButtonWidth (enableToggle.getButtonText())));
    row.removeFromLeft (16);
    portLabel.setBounds (row.removeFromLeft (35));
    portEditor.setBounds (row.removeFromLeft (70));

    area.removeFromTop (8);

    // The height grows by 18 px per newline and is capped at 56. Three addresses (two newlines)
    // give 56 and fit. Four give 74, so the viewport stays 56 high and the label narrows by the 12
    // px scroll bar.
    const int contentHeight = 20 + addressLineHeight * addressLabel.getText().retainCharacters ("\n").length();
    addressViewport.setBounds (area.removeFromTop (juce::jmin (contentHeight, addressViewportMaxHeight)));
    const int labelWidth = addressViewport.getWidth() - (contentHeight > addressViewportMaxHeight ? scrollBarThickness : 0);
    addressLabel.setSize (juce::jmax (0, labelWidth), contentHeight);

    clientCountLabel.setBounds (area.removeFromTop (20));
    area.removeFromTop (6);
    statusLabel.setBounds (area.removeFromTop (48));
    area.removeFromTop (8);
    closeButton.setBounds (area.removeFromTop (28).removeFromRight (90));
}

void RemoteSettingsContent::enableToggled()
{
    jassert (serverSlot != nullptr);

    if (enableToggle.getToggleState())
    {
        // The port is applied first, so the new server binds the port currently typed.
        applyPort();
        // The old server goes first, so that a new one on the same port can bind it.
        serverSlot->reset();
        *serverSlot = std::make_unique<RemoteServer> (audioProcessor.remoteServerPort);
        // A server that failed to start stays in the slot, so updateStatus can show its
        // startError, and the toggle drops back to off.
        if (! server()->isRunning())
            enableToggle.setToggleState (false, juce::dontSendNotification);
    }
    else
    {
        serverSlot->reset();
    }

    audioProcessor.remoteServerEnabled = enableToggle.getToggleState();
    audioProcessor.markStateChanged();
    updateStatus();
    updateClientCount();
}

void RemoteSettingsContent::applyPort()
{
    // Anything outside 1..65535 keeps the stored port, including "0", text that reads as 0, and
    // "70000". The editor is then rewritten to show the stored port.
    const int value = portEditor.getText().getIntValue();
    if (value >= 1 && value <= 65535)
        audioProcessor.remoteServerPort = value;

    portEditor.setText (juce::String (audioProcessor.remoteServerPort), false);
    audioProcessor.markStateChanged();
    updateAddressList();

    // The rebuild goes through enableToggled. Its inner applyPort call finds the slot empty and
    // stops at this check, so the calls go no deeper.
    if (serverRunning() && server()->port != audioProcessor.remoteServerPort)
    {
        serverSlot->reset();
        enableToggled();
    }
}

void RemoteSettingsContent::updateAddressList()
{
    juce::Array<juce::IPAddress> addresses;
    // Passing false leaves out IPv6 addresses; the wildcard and loopback addresses are dropped
    // below.
    juce::IPAddress::findAllAddresses (addresses, false);

    juce::StringArray lines;
    for (const auto& address : addresses)
        if (address != juce::IPAddress::any() && address != juce::IPAddress::local())
            lines.add ("http://" + address.toString() + ":" + juce::String (audioProcessor.remoteServerPort));

    addressLabel.setText (lines.isEmpty() ? juce::String ("No network address found.") : lines.joinIntoString ("\n"),
                          juce::dontSendNotification);
    // Laid out again because the viewport height depends on the number of lines.
    resized();
}

void RemoteSettingsContent::updateStatus()
{
    juce::String text;
    auto colour = cantabel::palette::text;

    // With no server, the label is emptied and keeps the normal colour.
    if (auto* s = server())
    {
        if (s->isRunning())
        {
            text = "Running - remotes can open the page and show the lyrics live";
            if (s->devPagesDir != juce::File())
                text << "\nDev override: pages served from " << s->devPagesDir.getFullPathName();
        }
        else
        {
            text = s->startError;
            colour = errorColour;
        }
    }

    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

void RemoteSettingsContent::updateClientCount()
{
    clientCountLabel.setText (serverRunning() ? juce::String (server()->countActiveStreams()) + " of " + "3" + " Remotes Connected"
                                              : juce::String(),
                              juce::dontSendNotification);
}

void RemoteSettingsContent::timerCallback()
{
    // The processor flag can change without this panel, for example when the editor turns it off
    // after a failed start.
    enableToggle.setToggleState (audioProcessor.remoteServerEnabled, juce::dontSendNotification);
    updateStatus();
    updateClientCount();
}

} // namespace cantabel::internal
