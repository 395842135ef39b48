// One libFuzzer entry point; the build picks the check it applies (CANTABEL_FUZZ_CHECK).

#include "FuzzChecks.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto problem = CANTABEL_FUZZ_CHECK (data, size);
    if (! problem.empty())
    {
        std::fprintf (stderr, "check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
