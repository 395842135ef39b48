#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h> // last: its macros (None, Status) clash with the names above

int main (int argc, char** argv)
{
    // What a DAW does for its plug-ins and JUCE does only for its own applications: the module's
    // framework drives its display from its own message thread once its window has closed, so
    // the library must be thread-safe; and an X error about a window already gone (the plug-in's
    // window dies with the host's frame) must not end the process, as Xlib's default does.
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    testing::InitGoogleTest (&argc, argv);
    // The host's framework, with this thread as its message thread, as in a DAW.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
