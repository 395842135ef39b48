// The plug-in's entry points: the processor for the framework's wrapper, and its editor.

#include "CantabelAudioProcessor.h"

juce::AudioProcessorEditor* CantabelAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CantabelAudioProcessor();
}
