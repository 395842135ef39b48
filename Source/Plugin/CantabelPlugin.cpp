// The plug-in's entry points: the processor for the framework's wrapper, and its editor.

#include "CantabelAudioProcessor.h"
#include "CantabelAudioProcessorEditor.h"

juce::AudioProcessorEditor* CantabelAudioProcessor::createEditor()
{
    return new CantabelAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CantabelAudioProcessor();
}
