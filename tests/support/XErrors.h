#pragma once

namespace testsupport
{
/** What a DAW does for its plug-ins and JUCE does only for its own applications: an X error is
    reported and not fatal. As a window opens or closes, the framework asks the server about
    windows that another program on the same display may have closed a moment before, and
    Xlib's default handler would end the process there. */
void reportXErrorsWithoutEnding();
} // namespace testsupport
