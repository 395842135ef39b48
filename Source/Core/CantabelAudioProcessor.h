#pragma once

#include "LyricParsing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <utility>

/** Display Mode styles, as stored in displayStyle and sent to browsers. */
enum DisplayStyle
{
    singleLine = 0,
    scrolling = 1,
    teleprompter = 2
};

/** Pass-through effect that records the host's playhead and holds the lyrics and every setting.
    The window reads and writes the fields directly on the message thread; the audio thread
    writes only the three playhead atomics. */
class CantabelAudioProcessor : public juce::AudioProcessor
{
public:
    CantabelAudioProcessor();
    ~CantabelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Tells the host that non-parameter state changed, then counts one change. */
    void markStateChanged();
    /** The host's last playing flag, or false once no block has arrived for more than 500 ms. */
    bool isHostPlaying() const;
    /** Replaces the lyric text, re-parses and tells the host; counts two changes. */
    void setLyricText (const juce::String& newText);
    /** Rebuilds timedLines and displayText from rawLyricText; counts one change. */
    void reparseLyrics();
    double getPositionSeconds() const;
    /** Index of the last timed line not later than t, or -1. */
    int findCurrentLineIndex (double t) const;
    /** The current line (none before the first) and the next one (none after the last). */
    std::pair<const LyricLine*, const LyricLine*> findLinesAround (double t) const;
    /** Records the playhead of the current block (steps 2 and 3 of processBlock). */
    void updatePlayheadInfo();

    juce::String fontFamily { juce::Font::getDefaultSansSerifFontName() };
    juce::Colour fontColour { 0xFFE0E0E0 };
    float editFontSize = 16.0f;
    juce::Colour displayBackgroundColour { 0xFF000000 };
    int displayStyle = singleLine;
    int editModeWindowWidth = 600;
    int editModeWindowHeight = 500;
    int displayModeWindowWidth = 1080;
    int displayModeWindowHeight = 800;
    bool proportionalDisplayText = false;
    bool showClock = false;
    bool remoteServerEnabled = false;
    int remoteServerPort = 8080;
    std::atomic<bool> isPlaying { false };
    std::atomic<double> positionSeconds { -1.0 };
    std::atomic<juce::uint32> lastProcessMs { 0 };
    juce::String rawLyricText;
    std::vector<LyricLine> timedLines;
    DisplayText displayText;
    std::atomic<int> stateRevision { 0 };
    /** Counts the states the host restored: an open window shows restored text again. */
    std::atomic<int> restoreCount { 0 };

private:
    void notifyHostOfStateChange();

    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<juce::uint32>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantabelAudioProcessor)
};
