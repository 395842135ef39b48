#pragma once

// What a DAW does with the Cantabel module, for the stand-in host and the host tests: find and
// instantiate it through the VST3 format, hand it the transport, and save and restore its state
// in the host's own project form.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace cantabel::host
{

/** The built module: the folder Cantabel.vst3. */
juce::File builtModule();

/** The plug-in types in a module, as a DAW's scanner lists them. */
juce::OwnedArray<juce::PluginDescription> scanModule (const juce::File& module);

/** A new instance of the module's only plug-in; nullptr with a reason in `error`. */
std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize,
                                                           juce::String& error,
                                                           const juce::File& module = builtModule());

/** A host transport as the plug-in sees it through AudioPlayHead. Set it on the thread that
    calls processBlock. */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    enum class Report
    {
        timeAndFlag,   // a position with the time and the playing flag
        flagOnly,      // a position without any time
        nothing        // no position at all
    };

    explicit HostPlayHead (double sampleRate);

    void set (Report report, double seconds, bool playing);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const double sampleRate;
    Report report = Report::nothing;
    double seconds = 0.0;
    bool playing = false;
};

/** A CantabelState block as the plug-in writes it: the lyric text and, with a port, the
    Remote Display switched on at that port. */
juce::MemoryBlock makeCantabelState (const juce::String& lyricText, std::optional<int> remotePort);

/** The plug-in's own state stream wrapped into a host state, as a project holds it. */
juce::MemoryBlock wrapComponentState (const juce::MemoryBlock& componentState);

/** The plug-in's own state stream inside a host state; empty when there is none. */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState);

} // namespace cantabel::host
