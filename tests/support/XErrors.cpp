/*
 * Installs an Xlib error handler that prints each error's code and request code to stderr and
 * returns 0, so the process goes on.
 */
#include "XErrors.h"

#include <cstdio>

#include <X11/Xlib.h>

void testsupport::reportXErrorsWithoutEnding()
{
    XSetErrorHandler ([] (Display*, XErrorEvent* error)
    {
        std::fprintf (stderr, "X error %d ignored, request %d\n", (int) error->error_code, (int) error->request_code);
        return 0;
    });
}
