#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <X11/Xlib.h> // last: its macros (None, Status) clash with the names above

int main (int argc, char** argv)
{
    // What a DAW does for its plug-ins and JUCE does only for its own applications. Xlib made
    // thread-safe: the module's framework runs its own message thread whenever its window is
    // closed. And X errors are not fatal: as a window opens, the framework asks the server
    // about the focused window, which another client may have closed a moment before; Xlib's
    // default handler would end the process there.
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent* error)
    {
        std::fprintf (stderr, "X error %d ignored, request %d\n", (int) error->error_code, (int) error->request_code);
        return 0;
    });

    testing::InitGoogleTest (&argc, argv);
    // The host's framework, with this thread as its message thread, as in a DAW.
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
