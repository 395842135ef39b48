/*
 * Widths come from laying the text out as glyphs and measuring their bounding box. The button
 * helpers add fixed padding to the caption's width in the 15 px plain default sans-serif font.
 */
#include "TextWidth.h"

namespace cantabel
{

float measureText (const juce::String& text, const juce::Font& font)
{
    // Empty text returns zero without building a glyph layout.
    if (text.isEmpty())
        return 0.0f;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

int captionWidth (const juce::String& caption)
{
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain);
    return juce::roundToInt (measureText (caption, font));
}

int textButtonWidth (const juce::String& caption)
{
    return captionWidth (caption) + 28;
}

int toggleButtonWidth (const juce::String& caption)
{
    return captionWidth (caption) + 32;
}

} // namespace cantabel
