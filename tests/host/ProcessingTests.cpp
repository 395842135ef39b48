// Audio through the loaded module: it must come out exactly as it went in, whatever the host's
// transport reports.

#include "LoadedPlugin.h"

#include <gtest/gtest.h>

namespace
{

using namespace cantabel::host;

// One block is 512 / 48000 ≈ 0.0107 s, the step that the "still playing" report below advances by.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The same channel set is used for input and output, and then the instance is prepared. If loading
// failed it returns nullptr and the caller asserts. A refused layout is recorded as a failure, but
// the instance is still prepared.
std::unique_ptr<juce::AudioPluginInstance> preparedPlugin (const juce::AudioChannelSet& channels)
{
    auto plugin = loadPlugin (sampleRate, blockSize);

    if (plugin != nullptr)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channels);
        layout.outputBuses.add (channels);
        EXPECT_TRUE (plugin->setBusesLayout (layout));
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    return plugin;
}

/** One block of noise through the plug-in; true when every sample came back bit for bit. */
bool passesThroughUnchanged (juce::AudioProcessor& plugin, juce::Random& random)
{
    // The buffer is sized to the output channel count, which equals the input count here because
    // preparedPlugin sets matching buses.
    juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), blockSize);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    // Denormals too: the plug-in flushes them only inside its own processing.
    buffer.setSample (0, 7, std::numeric_limits<float>::denorm_min());

    juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;
    // Processing happens in place, so afterwards buffer holds the output and input holds the
    // untouched reference.
    plugin.processBlock (buffer, midi);

    // memcmp compares raw bits. A denormal flushed to zero, or a zero whose sign flipped,
    // therefore counts as a change.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        if (std::memcmp (buffer.getReadPointer (channel), input.getReadPointer (channel), sizeof (float) * blockSize) != 0)
            return false;

    // An empty MIDI buffer must also come back empty.
    return midi.isEmpty();
}

struct PassThroughCase
{
    const char* name;
    juce::AudioChannelSet channels;
    bool bypassed;
};

void PrintTo (const PassThroughCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassThrough : public testing::TestWithParam<PassThroughCase> {};

TEST_P (PassThrough, BlocksComeOutBitIdentical)
{
    const auto plugin = preparedPlugin (GetParam().channels);
    ASSERT_NE (plugin, nullptr);
    // This confirms that the layout took effect, for example 1 input channel for the Mono case.
    ASSERT_EQ (plugin->getTotalNumInputChannels(), GetParam().channels.size());

    if (GetParam().bypassed)
        plugin->getBypassParameter()->setValueNotifyingHost (1.0f);

    HostPlayHead playHead (sampleRate);
    playHead.set (HostPlayHead::Report::timeAndFlag, 12.5, true);
    plugin->setPlayHead (&playHead);

    // A fixed seed makes the noise the same on every run, so a failing block can be reproduced.
    juce::Random random (20261215);

    // The generator is not reseeded, so each of the 8 blocks carries different noise.
    for (int block = 0; block < 8; ++block)
        EXPECT_TRUE (passesThroughUnchanged (*plugin, random)) << "block " << block;

    // releaseResources pairs with the prepareToPlay call in preparedPlugin.
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Host, PassThrough, testing::Values (
    PassThroughCase { "Stereo", juce::AudioChannelSet::stereo(), false },
    PassThroughCase { "Mono", juce::AudioChannelSet::mono(), false },
    PassThroughCase { "StereoBypassed", juce::AudioChannelSet::stereo(), true }),
    [] (const auto& test) { return std::string (test.param.name); });

// Whatever the transport reports, or fails to report, the audio is untouched.
TEST (PlayHead, EveryReportLeavesTheAudioUntouched)
{
    const auto plugin = preparedPlugin (juce::AudioChannelSet::stereo());
    ASSERT_NE (plugin, nullptr);

    // One play head is shared by every step, and each step only changes what it reports.
    HostPlayHead playHead (sampleRate);
    juce::Random random (7);

    struct Step
    {
        const char* name;
        // A null pointer here means the plug-in is given no play head for that step.
        HostPlayHead* playHead;
        HostPlayHead::Report report;
        double seconds;
        bool playing;
    };

    const Step steps[] = {
        { "playing", &playHead, HostPlayHead::Report::timeAndFlag, 3.0, true },
        { "still playing", &playHead, HostPlayHead::Report::timeAndFlag, 3.0 + blockSize / sampleRate, true },
        { "stopped", &playHead, HostPlayHead::Report::timeAndFlag, 3.5, false },
        { "position without a time", &playHead, HostPlayHead::Report::flagOnly, 0.0, true },
        { "no position", &playHead, HostPlayHead::Report::nothing, 0.0, false },
        { "no play head", nullptr, HostPlayHead::Report::nothing, 0.0, false },
        { "playing again", &playHead, HostPlayHead::Report::timeAndFlag, 90.25, true },
    };

    for (const auto& step : steps)
    {
        // The shared play head is updated even for the null step. That is harmless, because the
        // plug-in is not handed it then.
        playHead.set (step.report, step.seconds, step.playing);
        plugin->setPlayHead (step.playHead);
        EXPECT_TRUE (passesThroughUnchanged (*plugin, random)) << step.name;
    }

    plugin->releaseResources();
}

} // namespace
