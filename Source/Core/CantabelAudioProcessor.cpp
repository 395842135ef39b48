/*
 * Passes audio through unchanged, records the host's playhead into atomics on every block, and
 * holds the lyric text with its parsed forms. The audio thread stores isPlaying, positionSeconds
 * and lastProcessMs with relaxed ordering, and isHostPlaying and getPositionSeconds read them back
 * on other threads. setLyricText and reparseLyrics rebuild timedLines and displayText from
 * rawLyricText and raise stateRevision. findCurrentLineIndex and findLinesAround rely on
 * timedLines being sorted ascending, which parseTimedLines guarantees.
 */
#include "CantabelAudioProcessor.h"

#include "Clock.h"

#include <algorithm>

CantabelAudioProcessor::CantabelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

CantabelAudioProcessor::~CantabelAudioProcessor() = default;

const juce::String CantabelAudioProcessor::getName() const { return "Cantabel"; }

void CantabelAudioProcessor::prepareToPlay (double, int) {}

void CantabelAudioProcessor::releaseResources() {}

void CantabelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // The timestamp is taken on every block, even when the host gives no playhead, so
    // isHostPlaying's staleness check tracks block arrival rather than transport state.
    updatePlayheadInfo();

    // The input channels are left as they are, so audio passes straight through. Because
    // isBusesLayoutSupported requires input to equal output, this loop normally runs zero times.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void CantabelAudioProcessor::updatePlayheadInfo()
{
    lastProcessMs.store (cantabel::Clock::getMillisecondCounter(), std::memory_order_relaxed);

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            isPlaying.store (position->getIsPlaying(), std::memory_order_relaxed);
            // If the host reports no time, positionSeconds keeps its last value, which is -1 until
            // a time has been seen.
            if (const auto seconds = position->getTimeInSeconds())
                positionSeconds.store (*seconds, std::memory_order_relaxed);
        }
    }
}

double CantabelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool CantabelAudioProcessor::acceptsMidi() const { return false; }
bool CantabelAudioProcessor::producesMidi() const { return false; }
bool CantabelAudioProcessor::isMidiEffect() const { return false; }
bool CantabelAudioProcessor::hasEditor() const { return true; }

int CantabelAudioProcessor::getNumPrograms() { return 1; }
int CantabelAudioProcessor::getCurrentProgram() { return 0; }
void CantabelAudioProcessor::setCurrentProgram (int) {}

// VST3 validators reject a program list whose only program has no name.
const juce::String CantabelAudioProcessor::getProgramName (int) { return "Default"; }

void CantabelAudioProcessor::changeProgramName (int, const juce::String&) {}

bool CantabelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    // For example, mono in with stereo out is refused, and so is any layout wider than stereo.
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return in == out;
}

void CantabelAudioProcessor::notifyHostOfStateChange()
{
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void CantabelAudioProcessor::markStateChanged()
{
    notifyHostOfStateChange();
    stateRevision.fetch_add (1);
}

bool CantabelAudioProcessor::isHostPlaying() const
{
    const auto last = lastProcessMs.load (std::memory_order_relaxed);
    const auto now = cantabel::Clock::getMillisecondCounter();

    // The unsigned subtraction survives counter wraparound. With last = 0xFFFFFF00 and now =
    // 0x00000100, the difference is 0x200 (512), which is over 500, so the result is false.
    if ((juce::uint32) (now - last) > 500u)
        return false;

    return isPlaying.load (std::memory_order_relaxed);
}

void CantabelAudioProcessor::setLyricText (const juce::String& newText)
{
    rawLyricText = newText;
    reparseLyrics();
    notifyHostOfStateChange();
    // reparseLyrics has already counted once, so the revision ends up two higher.
    stateRevision.fetch_add (1);
}

void CantabelAudioProcessor::reparseLyrics()
{
    timedLines = parseTimedLines (rawLyricText);
    displayText = parseDisplayText (rawLyricText);
    stateRevision.fetch_add (1);
}

double CantabelAudioProcessor::getPositionSeconds() const
{
    return positionSeconds.load (std::memory_order_relaxed);
}

int CantabelAudioProcessor::findCurrentLineIndex (double t) const
{
    // upper_bound finds the first line strictly later than t, and one before it is the current
    // line. With times 0, 5 and 10: t = 5 gives 1, t = 9.9 gives 1, and t = -1 gives -1.
    const auto after = std::upper_bound (timedLines.begin(), timedLines.end(), t,
                                         [] (double time, const LyricLine& line) { return time < line.timeSeconds; });
    return (int) std::distance (timedLines.begin(), after) - 1;
}

std::pair<const LyricLine*, const LyricLine*> CantabelAudioProcessor::findLinesAround (double t) const
{
    const auto index = findCurrentLineIndex (t);
    const LyricLine* current = index >= 0 ? &timedLines[(size_t) index] : nullptr;
    const LyricLine* next = (size_t) (index + 1) < timedLines.size() ? &timedLines[(size_t) (index + 1)] : nullptr;
    return { current, next };
}
