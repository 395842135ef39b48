#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace cantabel::test
{
/** A name in the temporary folder that no other test process picks: parallel test programs share
    the folder, so the name carries this process's id. */
inline juce::File uniqueTempChild (const juce::String& prefix, const juce::String& suffix = {})
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNonexistentChildFile (prefix + "-" + juce::String ((int) ::getpid()), suffix, false);
}
} // namespace cantabel::test
