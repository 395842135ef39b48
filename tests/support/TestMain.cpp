#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testsupport::reportXErrorsWithoutEnding();
    // Components, fonts and timers need the framework and a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
