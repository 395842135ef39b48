#include "CantabelAudioProcessorEditor.h"

#include "ColourPickerContent.h"

namespace
{
constexpr int tickMs = 33;
constexpr int serverCheckIntervalMs = 500;
constexpr int modeSwitchDelayMs = 175;
} // namespace

CantabelAudioProcessorEditor::CantabelAudioProcessorEditor (CantabelAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      editModePanel (processorToEdit, &remoteServer),
      displayModePanel (processorToEdit)
{
    setLookAndFeel (&editorLookAndFeel);

    addAndMakeVisible (editModePanel);
    addAndMakeVisible (displayModePanel);
    // Always Edit Mode first, whatever the transport does.
    editModePanel.setVisible (true);
    displayModePanel.setVisible (false);

    setResizable (true, true);
    setResizeLimits (560, 270, 3000, 2000);
    setSize (audioProcessor.editModeWindowWidth, audioProcessor.editModeWindowHeight);

    ensureServer();
    // The tick starts once the window is on the screen (parentHierarchyChanged).
}

CantabelAudioProcessorEditor::~CantabelAudioProcessorEditor()
{
    storeWindowSize();
    audioProcessor.markStateChanged();
    stopTimer();
    // A picker left open would write into a processor that may go soon after the window.
    cantabel::internal::closeColourPickers (audioProcessor);
    if (&getLookAndFeel() == &editorLookAndFeel)
        setLookAndFeel (nullptr);
}

void CantabelAudioProcessorEditor::paint (juce::Graphics&) {}

// The tick resizes the host's window and tells the host of changes, so it runs only while the
// window is on the screen. A VST3 host on Linux makes the view some time before it attaches it to
// a window of its own; until then JUCE runs the plug-in's messages on a thread of the plug-in's,
// and a call from there would reach the host on a thread that it does not expect.
void CantabelAudioProcessorEditor::parentHierarchyChanged()
{
    if (getPeer() == nullptr)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (tickMs);
}

void CantabelAudioProcessorEditor::resized()
{
    editModePanel.setBounds (getLocalBounds());
    displayModePanel.setBounds (getLocalBounds());
}

void CantabelAudioProcessorEditor::timerCallback()
{
    serverCheckMs += tickMs;
    if (serverCheckMs >= serverCheckIntervalMs)
    {
        serverCheckMs = 0;
        ensureServer();
    }

    pushSongIfNeeded();
    pushPositionIfNeeded();
    editModePanel.followRestoredState();

    const bool wish = ! editModePanel.isHoldEditModeOn()
                      && (audioProcessor.isHostPlaying() || displayModePanel.isHoldOn());

    if (wish == displayModeActive)
    {
        modeSwitchMs = 0;
        return;
    }

    if (wish != pendingDisplayMode)
    {
        pendingDisplayMode = wish;
        modeSwitchMs = 0;
    }

    modeSwitchMs += tickMs;
    if (modeSwitchMs >= modeSwitchDelayMs)
        setDisplayMode (wish);
}

void CantabelAudioProcessorEditor::storeWindowSize()
{
    auto& width = displayModeActive ? audioProcessor.displayModeWindowWidth : audioProcessor.editModeWindowWidth;
    auto& height = displayModeActive ? audioProcessor.displayModeWindowHeight : audioProcessor.editModeWindowHeight;
    width = getWidth();
    height = getHeight();
}

void CantabelAudioProcessorEditor::setDisplayMode (bool display)
{
    storeWindowSize();
    audioProcessor.markStateChanged();

    displayModeActive = display;
    modeSwitchMs = 0;

    editModePanel.setVisible (! display);
    displayModePanel.setVisible (display);

    // As stored: a restored state may hold sizes outside the resize limits.
    if (display)
        setSize (audioProcessor.displayModeWindowWidth, audioProcessor.displayModeWindowHeight);
    else
        setSize (audioProcessor.editModeWindowWidth, audioProcessor.editModeWindowHeight);
}
