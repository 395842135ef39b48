#pragma once

#include "HostKit.h"

#include <optional>

namespace cantabel::host
{

/** A DAW's transport over one plug-in: play, stop, seek and an optional loop. The controls are
    called on the message thread; renderNextBlock runs on the audio thread. */
class SimulatedTransport
{
public:
    struct Loop
    {
        double start = 0.0, end = 0.0;
    };

    /** Prepares the plug-in for stereo blocks of blockSize frames. */
    SimulatedTransport (juce::AudioProcessor& plugin, double sampleRate, int blockSize);
    ~SimulatedTransport();

    void setPlaying (bool shouldPlay);
    void togglePlaying();
    void seek (double seconds);
    /** Playback that reaches the loop's end goes on from its start; nullopt ends the loop. */
    void setLoop (std::optional<Loop> loop);

    double getTime() const;
    bool isPlaying() const;

    /** One block of silence through the plug-in with the transport's position, which then moves
        on by the block's length while playing. */
    void renderNextBlock();

    double getBlockSeconds() const { return blockSize / sampleRate; }

private:
    struct State
    {
        double time = 0.0;
        bool playing = false;
        std::optional<Loop> loop;
    };

    State read() const;

    juce::AudioProcessor& plugin;
    const double sampleRate;
    const int blockSize;
    HostPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    mutable juce::SpinLock lock;
    State state;
};

/** Calls renderNextBlock at the pace of real time, as an audio device would. */
class RealTimePacer : public juce::Thread
{
public:
    explicit RealTimePacer (SimulatedTransport& transport);
    ~RealTimePacer() override;

    void run() override;

private:
    SimulatedTransport& transport;
};

} // namespace cantabel::host
