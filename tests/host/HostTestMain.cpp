#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h> // last: its macros (None, Status) clash with the names above

int main (int argc, char** argv)
{
    // What a DAW does for its plug-ins and JUCE does only for its own applications: Xlib made
    // thread-safe (the module's framework runs its own message thread whenever its window is
    // closed), and X errors that do not end the process.
    XInitThreads();
    testsupport::reportXErrorsWithoutEnding();

    testing::InitGoogleTest (&argc, argv);
    // The host's framework, with this thread as its message thread, as in a DAW.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
