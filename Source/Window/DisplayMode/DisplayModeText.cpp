/*
 * Measures, fits, wraps and places the Display Mode text. Font heights shrink by a fixed factor
 * until the text fits a width or reaches the 8 px floor. Words wrap greedily by measurement or
 * through the framework's TextLayout, and scroll slots map to y positions. Each measuring entry
 * point adds to displayLayoutWork, and shrinkToTwoLines and drawWrappedCentredText add through
 * countWrappedLines. makeWrappedLayout builds the centred, word-wrapped layout used both for
 * counting lines and for drawing, so both see the same breaks.
 */
#include "DisplayModeText.h"

#include "TextWidth.h"

namespace cantabel::internal
{

namespace
{
// A height bound so large that the layout's size depends only on the width.
constexpr float wrapLayoutMaxHeight = 10000000.0f;

juce::TextLayout makeWrappedLayout (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString attributed;
    attributed.append (text, font, colour);
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (attributed, width, wrapLayoutMaxHeight);
    return layout;
}
} // namespace

int footerButtonWidth (const juce::String& text, bool isToggle)
{
    ++displayLayoutWork;
    // Example: a caption 50 wide gives 82 for a toggle or 56 otherwise.
    return captionWidth (text) + (isToggle ? 32 : 6);
}

float fitFontHeight (const juce::String& text, const juce::String& family, float maxWidth, float startHeight)
{
    ++displayLayoutWork;
    // A start below 8 is raised to 8, which skips the loop and returns 8 even when the text is too
    // wide.
    auto h = juce::jmax (startHeight, 8.0f);
    juce::Font font (family, h, juce::Font::bold);

    while (h > 8.0f)
    {
        if (measureText (text, font) <= maxWidth)
            break;

        // The heights run startHeight times powers of 0.94, such as 20, 18.8, 17.67. The loop can
        // stop just under 8 (8.3 becomes 7.8), and that value is returned.
        h *= 0.94f;
        font.setHeight (h);
    }

    return h;
}

std::vector<juce::String> wrapWords (const juce::String& text, const juce::Font& font, float maxWidth)
{
    ++displayLayoutWork;
    juce::StringArray words;
    words.addTokens (text, " ", "");

    std::vector<juce::String> lines;
    juce::String line;

    for (const auto& word : words)
    {
        // Runs of spaces give empty tokens, and these are skipped here. Tabs and line feeds stay
        // inside words because only spaces split them.
        if (word.trim().isEmpty())
            continue;

        const auto candidate = line.isEmpty() ? word : line + " " + word;

        // The first word of a line is taken even when too wide, so every line holds at least one
        // word.
        if (line.isEmpty() || measureText (candidate, font) <= maxWidth)
        {
            line = candidate;
        }
        else
        {
            lines.push_back (line);
            line = word;
        }
    }

    // Pushed even when empty, so a text without words still gives one line.
    lines.push_back (line);
    return lines;
}

int countWrappedLines (const juce::String& text, const juce::Font& font, float width)
{
    ++displayLayoutWork;
    return makeWrappedLayout (text, font, juce::Colours::black, width).getNumLines();
}

juce::Font shrinkToTwoLines (const juce::String& text, const juce::Font& font, float width)
{
    auto f = font;

    // Each check lays the text out again. Example: from 20 the heights go 20, 18.4, 16.93 until
    // two lines fit or the height is 8 or less.
    while (countWrappedLines (text, f, width) > 2 && f.getHeight() > 8.0f)
        f.setHeight (f.getHeight() * 0.92f);

    return f;
}

void drawWrappedCentredText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                             juce::Colour colour, juce::Rectangle<float> box)
{
    if (text.isEmpty() || box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return;

    // The font is shrunk for the box width only; the box height does not limit it.
    const auto layout = makeWrappedLayout (text, shrinkToTwoLines (text, font, box.getWidth()), colour, box.getWidth());
    const auto h = layout.getHeight();
    // Centred vertically: a 30-high layout in a 100-high box at y 0 is drawn at y 35. A taller
    // layout gets a negative offset and spills past both edges.
    layout.draw (g, { box.getX(), box.getY() + (box.getHeight() - h) / 2.0f, box.getWidth(), h });
}

// Example: with top 0, height 400 and nextFontHeight 20, slot 0 is at 100, slot 1 at 200, slot 2
// at 240, slot 3 at 280, and every slot from 4 up is at 320.
float scrollSlotCentre (int slot, float top, float height, float nextFontHeight)
{
    const auto slot1 = top + 0.5f * height;

    if (slot <= -1) return top;
    if (slot == 0) return top + 0.25f * height;
    if (slot >= 4) return slot1 + 6.0f * nextFontHeight;
    return slot1 + 2.0f * (float) (slot - 1) * nextFontHeight;
}

float scrollSlotVisibility (int slot)
{
    // Slots before 0 or after 3 share the end positions and are hidden there.
    return slot >= 0 && slot <= 3 ? 1.0f : 0.0f;
}

} // namespace cantabel::internal
