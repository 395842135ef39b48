/*
 * Helpers for a test host that loads the built VST3 module the way a DAW would: scan it,
 * instantiate its single plug-in, feed it a transport, and build or unwrap saved state.
 * createInstance relies on scanModule finding exactly one type. wrapComponentState and
 * componentStateOf are inverses: the plug-in's state is base64 text in an IComponent child of a
 * VST3PluginState element, stored as JUCE binary XML.
 */
#include "HostKit.h"

#include <cmath>

namespace cantabel::host
{

juce::File builtModule()
{
    // The bundle path comes from a build-time macro.
    return juce::File (CANTABEL_VST3_BUNDLE);
}

juce::OwnedArray<juce::PluginDescription> scanModule (const juce::File& module)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, module.getFullPathName());
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize,
                                                           juce::String& error, const juce::File& module)
{
    const auto types = scanModule (module);

    // Zero or several types are both refused, with the count in the message, e.g. "found 0".
    if (types.size() != 1)
    {
        error = "expected one plug-in in " + module.getFullPathName() + ", found "
                + juce::String (types.size());
        return nullptr;
    }

    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

HostPlayHead::HostPlayHead (double rate) : sampleRate (rate) {}

void HostPlayHead::set (Report newReport, double newSeconds, bool newPlaying)
{
    report = newReport;
    seconds = newSeconds;
    playing = newPlaying;
}

// Report::nothing gives no position, flagOnly gives just the playing flag, and timeAndFlag adds
// the time. For example, 1.5 s at 48000 Hz becomes 72000 samples after rounding.
juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    if (report == Report::nothing)
        return juce::nullopt;

    PositionInfo info;
    info.setIsPlaying (playing);

    if (report == Report::timeAndFlag)
    {
        // VST3 carries the project time in samples; the seconds are for in-process plug-ins.
        info.setTimeInSamples ((juce::int64) std::llround (seconds * sampleRate));
        info.setTimeInSeconds (seconds);
    }

    return info;
}

juce::MemoryBlock makeCantabelState (const juce::String& lyricText, std::optional<int> remotePort)
{
    juce::ValueTree state ("CantabelState");
    state.setProperty ("rawLyricText", lyricText, nullptr);

    // Without a port, no remote properties are written at all.
    if (remotePort.has_value())
    {
        state.setProperty ("remoteServerEnabled", "1", nullptr);
        state.setProperty ("remoteServerPort", *remotePort, nullptr);
    }

    juce::MemoryBlock block;

    // If no XML can be made, the block stays empty.
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

// JUCE's VST3 hosting keeps each part's state stream as base64 text in one XML element.
static constexpr auto hostStateTag = "VST3PluginState";
static constexpr auto componentTag = "IComponent";

juce::MemoryBlock wrapComponentState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state (hostStateTag);
    state.createNewChildElement (componentTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock componentState;

    // No binary XML, no IComponent child or bad base64 all give an empty block; reset discards a
    // partial decode.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName (componentTag))
            if (! componentState.fromBase64Encoding (component->getAllSubText()))
                componentState.reset();

    return componentState;
}

} // namespace cantabel::host
