#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Text and layout helpers of the Display Mode panel (internal to the window and its tests).
namespace cantabel::internal
{

/** Counts the panel's font building, text measuring and word wrapping, so that tests and
    benchmarks can see that an unchanged tick does none of it. Message thread only. */
inline int displayLayoutWork = 0;

/** Caption width in the 15 px sans-serif footer font, plus 32 for a toggle or 6 otherwise. */
int footerButtonWidth (const juce::String& text, bool isToggle);

/** Largest height from startHeight down in steps of 0.94 at which the bold text fits maxWidth;
    ends at the first height not above 8 when nothing fits. */
float fitFontHeight (const juce::String& text, const juce::String& family, float maxWidth, float startHeight);

/** Greedy word wrap at spaces; an over-wide word stands alone, a text without words is one
    empty line. */
std::vector<juce::String> wrapWords (const juce::String& text, const juce::Font& font, float maxWidth);

/** Lines of the framework's word-wrapped layout of the text at this width. */
int countWrappedLines (const juce::String& text, const juce::Font& font, float width);

/** The font, shrunk by 0.92 per step while the text needs three or more lines at this width,
    stopping at the first height not above 8. */
juce::Font shrinkToTwoLines (const juce::String& text, const juce::Font& font, float width);

/** Draws the text word-wrapped and centred in the box in the font that
    shrinkToTwoLines gives. Not clipped to the box. */
void drawWrappedCentredText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                             juce::Colour colour, juce::Rectangle<float> box);

/** Scrolling Text slots: the centre y of a slot (line index less the current index) in a display
    area starting at top with the given height, and its visibility, 0 or 1. */
float scrollSlotCentre (int slot, float top, float height, float nextFontHeight);
float scrollSlotVisibility (int slot);

} // namespace cantabel::internal
