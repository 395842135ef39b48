/*
 * Gives the processor JUCE's generic parameter editor as its editor in the test builds.
 */
#include "CantabelAudioProcessor.h"

juce::AudioProcessorEditor* CantabelAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
