#pragma once

#include "HostKit.h"

#include <gtest/gtest.h>

/** A new instance of the built module, or nullptr with the reason recorded as a failure. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto plugin = cantabel::host::createInstance (sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}
