// Inputs that once broke a fuzz target, replayed through the same checks: files named
// "state-*" as saved states, "lyrics-*" as lyric texts, "payload-*" as song payload inputs.

#include "FuzzChecks.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (FuzzRegressions, EverySavedInputPassesItsChecks)
{
    const juce::File folder (CANTABEL_FUZZ_REGRESSIONS);
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    if (files.isEmpty())
        GTEST_SKIP() << "no saved inputs in " << folder.getFullPathName();

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFileName();
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        const auto name = file.getFileName();

        if (name.startsWith ("state-"))
            EXPECT_EQ (cantabel::fuzz::checkStateBlock (data, bytes.getSize()), "") << name;
        else if (name.startsWith ("lyrics-"))
            EXPECT_EQ (cantabel::fuzz::checkLyricText (data, bytes.getSize()), "") << name;
        else if (name.startsWith ("payload-"))
            EXPECT_EQ (cantabel::fuzz::checkSongPayload (data, bytes.getSize()), "") << name;
        else
            ADD_FAILURE() << "unknown kind of input: " << name;
    }
}
