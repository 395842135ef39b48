#pragma once

#include "CantabelAudioProcessor.h"
#include "CantabelLookAndFeel.h"
#include "DisplayModeComponent.h"
#include "EditModeComponent.h"
#include "RemoteServer.h"

#include <memory>

/** The plug-in window: the Edit Mode and Display Mode panels, of which one is shown, and the
    Remote Display server. Its 33 ms timer is the window's main loop, from the moment the window
    is on the screen. */
class CantabelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer
{
public:
    explicit CantabelAudioProcessorEditor (CantabelAudioProcessor& processor);
    ~CantabelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Re-checks the server every 16th tick, feeds it, shows a restored text in Edit Mode, then
        decides the mode. */
    void timerCallback() override;

    void setDisplayMode (bool display);

    /** Makes the server when the Remote Display is enabled and the slot is empty. */
    void ensureServer();
    /** Hands a new or missing song payload to a running server. */
    void pushSongIfNeeded();
    /** Hands the playhead to a running server when an update is due. */
    void pushPositionIfNeeded();
    juce::String makeSongJson (int rev) const;
    static juce::String colourToHex (juce::Colour argb);

private:
    friend struct EditorProbe;

    void storeWindowSize();
    bool serverRunning() const { return remoteServer != nullptr && remoteServer->isRunning(); }

    // Declaration order is destruction order in reverse: the panels (and with them the
    // settings windows that hold the server slot) go before the server, the server before
    // the look and feel.
    CantabelAudioProcessor& audioProcessor;
    CantabelLookAndFeel editorLookAndFeel;
    std::unique_ptr<RemoteServer> remoteServer;
    EditModeComponent editModePanel;
    DisplayModeComponent displayModePanel;
    bool displayModeActive = false;
    bool pendingDisplayMode = false;
    int modeSwitchMs = 0;
    int serverCheckMs = 0;
    int lastSeenRevision = 0;
    int songSequence = 0;
    juce::String lastSongJson;
    juce::String currentSongJson;
    double lastSentSeconds = -1.0;
    bool lastSentPlaying = false;
    double lastSentMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantabelAudioProcessorEditor)
};
