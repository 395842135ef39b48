#pragma once

#include "LyricParsing.h"

#include <vector>

/** The "song" payload: one line of JSON text with everything a browser needs to draw the lyrics.
    The colours are "#rrggbb" texts and are written as given, like every other value. */
juce::String buildSongJson (int rev,
                            const std::vector<LyricLine>& lines,
                            const DisplayText& display,
                            const juce::String& family,
                            const juce::String& colour,
                            const juce::String& background,
                            int style,
                            bool proportional,
                            bool clock);
