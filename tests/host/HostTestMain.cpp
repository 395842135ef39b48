#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // The host's framework, with this thread as its message thread, as in a DAW.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
