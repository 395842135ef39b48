#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cantabel
{

/** Width of the text on one line in the font, leading and trailing spaces included. */
float measureText (const juce::String& text, const juce::Font& font);

/** Width of the caption in the 15 px plain sans-serif font of the buttons, rounded. */
int captionWidth (const juce::String& caption);

/** Layout width of a TextButton with this caption: caption width at 15 px sans-serif + 28. */
int textButtonWidth (const juce::String& caption);

/** Layout width of a ToggleButton with this caption: caption width at 15 px sans-serif + 32. */
int toggleButtonWidth (const juce::String& caption);

} // namespace cantabel
