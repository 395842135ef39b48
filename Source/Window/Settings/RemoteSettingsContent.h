#pragma once

#include "CantabelAudioProcessor.h"
#include "RemoteServer.h"
#include "SettingsWindow.h"

#include <memory>

namespace cantabel::internal
{

/** "Remote Display Settings": switches the Remote Display on and off, sets its port, lists
    the page addresses and shows the server's state. It replaces or empties the editor's
    server slot but never owns a server. */
class RemoteSettingsContent : public SettingsContentBase,
                              private juce::Timer
{
public:
    RemoteSettingsContent (CantabelAudioProcessor& processor, std::unique_ptr<RemoteServer>* serverSlot);
    ~RemoteSettingsContent() override;

    void resized() override;

    void enableToggled();
    void applyPort();
    void updateAddressList();
    void updateStatus();
    void updateClientCount();

private:
    friend struct RemoteSettingsProbe;

    void timerCallback() override;
    // A panel made without a window's slot (its own tests) shows no server.
    RemoteServer* server() const { return serverSlot != nullptr ? serverSlot->get() : nullptr; }
    bool serverRunning() const { return server() != nullptr && server()->isRunning(); }

    CantabelAudioProcessor& audioProcessor;
    std::unique_ptr<RemoteServer>* const serverSlot;
    juce::ToggleButton enableToggle { "Enable" };
    juce::Label portLabel { juce::String(), "Port" };
    juce::TextEditor portEditor;
    juce::Label addressLabel;
    juce::Viewport addressViewport;
    juce::Label clientCountLabel;
    juce::Label statusLabel;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemoteSettingsContent)
};

} // namespace cantabel::internal
