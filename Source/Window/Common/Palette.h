#pragma once

#include <juce_graphics/juce_graphics.h>

/** The plug-in window's colours, shared by the look and feel and the panels that paint their
    own areas. */
namespace cantabel::palette
{
inline const juce::Colour background { 0xff2b2b2b };
inline const juce::Colour controlFill { 0xff2f2f2f };
inline const juce::Colour strip { 0xff3a3a3a };
inline const juce::Colour outline { 0xff5a5a5a };
inline const juce::Colour text { 0xffe0e0e0 };
inline const juce::Colour accent { 0xff5aa9e6 };
} // namespace cantabel::palette
