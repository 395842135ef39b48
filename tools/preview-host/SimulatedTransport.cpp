/*
 * Drives one plug-in as a host would. The constructor prepares it and installs the play head, and
 * renderNextBlock pushes a silent stereo buffer through processBlock at the current position.
 * Time, the play flag and the loop share one State behind a spin lock, so the controls and the
 * render thread always see a consistent snapshot. RealTimePacer calls renderNextBlock once per
 * block length, so the transport's time moves at real-time pace.
 */
#include "SimulatedTransport.h"

#include "Clock.h"

#include <cmath>

namespace cantabel::host
{

SimulatedTransport::SimulatedTransport (juce::AudioProcessor& p, double rate, int frames)
    : plugin (p), sampleRate (rate), blockSize (frames), playHead (rate), buffer (2, frames)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    plugin.setPlayHead (&playHead);
}

SimulatedTransport::~SimulatedTransport()
{
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}

void SimulatedTransport::setPlaying (bool shouldPlay)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    state.playing = shouldPlay;
}

void SimulatedTransport::togglePlaying()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    state.playing = ! state.playing;
}

void SimulatedTransport::seek (double seconds)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // Negative times become 0. A seek past a loop's end while playing wraps into the loop on the
    // next block.
    state.time = juce::jmax (0.0, seconds);
}

void SimulatedTransport::setLoop (std::optional<Loop> loop)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    state.loop = loop;
}

SimulatedTransport::State SimulatedTransport::read() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return state;
}

double SimulatedTransport::getTime() const   { return read().time; }
bool SimulatedTransport::isPlaying() const   { return read().playing; }

void SimulatedTransport::renderNextBlock()
{
    State block;

    {
        // Move on under the lock, so that a seek made while the block renders is not lost.
        const juce::SpinLock::ScopedLockType sl (lock);
        block = state;

        if (state.playing)
        {
            state.time += getBlockSeconds();

            if (const auto& loop = state.loop; loop && state.time >= loop->end)
                state.time = loop->start + std::fmod (state.time - loop->start, loop->end - loop->start);
        }
    }

    // The plug-in hears the position from before this block's advance, so the first block after a
    // seek to 5 s reports exactly 5 s.
    playHead.set (HostPlayHead::Report::timeAndFlag, block.time, block.playing);
    buffer.clear();
    plugin.processBlock (buffer, midi);
    midi.clear();
}

RealTimePacer::RealTimePacer (SimulatedTransport& t) : juce::Thread ("transport"), transport (t) {}

RealTimePacer::~RealTimePacer()
{
    stopThread (2000);
}

void RealTimePacer::run()
{
    const auto blockMs = transport.getBlockSeconds() * 1000.0;
    auto due = Clock::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        transport.renderNextBlock();
        due += blockMs;
        const auto ahead = due - Clock::getMillisecondCounterHiRes();

        // The thread sleeps only when more than 1 ms ahead. When more than 100 ms behind, it
        // restarts the schedule from now instead of rendering a burst of late blocks.
        if (ahead > 1.0)
            wait ((int) ahead);
        else if (ahead < -100.0)
            due = Clock::getMillisecondCounterHiRes(); // fell far behind: do not rush to catch up
    }
}

} // namespace cantabel::host
