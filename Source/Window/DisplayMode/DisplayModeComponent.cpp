/*
 * While visible, the panel polls the processor every 33 ms. Each tick reads the playhead position,
 * looks up the current and next lyric lines, brings the footer controls in line with the
 * processor, advances whichever style is active and repaints only when something shown has
 * changed. Fonts and teleprompter rows are cached behind keys made of their inputs and rebuilt
 * only when one of those differs. Footer controls write to the processor and mark its state
 * changed, while the tick only reads. Painting draws the style's text, then the clock, then the
 * footer strip on top.
 */
#include "DisplayModeComponent.h"

#include "Clock.h"
#include "DisplayModeText.h"
#include "Palette.h"

#include <cmath>

using namespace cantabel::internal;

namespace
{
constexpr int tickIntervalMs = 33;
constexpr int footerHeight = 40;
// Length of one scrolling-text movement from the previous line index to the new one.
constexpr double movementMs = 350.0;
constexpr int teleprompterInset = 50;
// Row height as a multiple of font height; the single-line box is two such rows high.
constexpr float lineBoxFactor = 1.4f;
// Side of the square the clock is drawn in, placed clockMargin px from the display area's top-left
// corner.
constexpr int clockArea = 72;
constexpr int clockMargin = 4;

// Maps a style to the item IDs added in the constructor; any style other than scrolling or
// teleprompter shows as item 1.
int styleBoxIdFor (int style)
{
    return style == scrolling ? 2 : style == teleprompter ? 3 : 1;
}
} // namespace

DisplayModeComponent::DisplayModeComponent (CantabelAudioProcessor& processor)
    : audioProcessor (processor)
{
    nextLineLabel.setJustificationType (juce::Justification::centred);
    // Never squeezed: a long next line is cut short with an ellipsis.
    nextLineLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (nextLineLabel);

    addAndMakeVisible (holdToggle);

    proportionalTextToggle.setToggleState (audioProcessor.proportionalDisplayText, juce::dontSendNotification);
    // The toggle switches the font-size rule, so resized() is called: its font key sees the new
    // flag, rebuilds the fonts and redoes the layout.
    proportionalTextToggle.onClick = [this]
    {
        audioProcessor.proportionalDisplayText = proportionalTextToggle.getToggleState();
        audioProcessor.markStateChanged();
        resized();
        repaint();
    };
    addAndMakeVisible (proportionalTextToggle);

    styleLabel.setColour (juce::Label::textColourId, cantabel::palette::text);
    addAndMakeVisible (styleLabel);

    styleBox.addItem ("Single Line Text", 1);
    styleBox.addItem ("Scrolling Text", 2);
    styleBox.addItem ("Teleprompter", 3);
    styleBox.onChange = [this]
    {
        const auto id = styleBox.getSelectedId();
        audioProcessor.displayStyle = id == 2 ? scrolling : id == 3 ? teleprompter : singleLine;
        audioProcessor.markStateChanged();
        // Forgetting the index makes the next scrolling frame start from rest instead of animating
        // from an index taken under another style.
        hasLineIndex = false;
        nextLineLabel.setVisible (audioProcessor.displayStyle == singleLine);
        resized();
        repaint();
    };
    addAndMakeVisible (styleBox);

    clockToggle.setToggleState (audioProcessor.showClock, juce::dontSendNotification);
    clockToggle.onClick = [this]
    {
        audioProcessor.showClock = clockToggle.getToggleState();
        audioProcessor.markStateChanged();
        repaint();
    };
    addAndMakeVisible (clockToggle);

    // Fills the text, fonts and controls from the processor once; the timer itself starts only
    // when the panel becomes visible.
    timerCallback();
}

DisplayModeComponent::~DisplayModeComponent()
{
    stopTimer();
}

void DisplayModeComponent::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        return;
    }

    // The first frame after a switch to Display Mode is already current.
    timerCallback();
    startTimer (tickIntervalMs);
}

void DisplayModeComponent::timerCallback()
{
    auto changed = updateFontsIfNeeded();
    const auto t = audioProcessor.positionSeconds.load();

    juce::String currentText, nextText;

    if (t >= 0.0)
    {
        // Either pointer may be null, for example before the first line or after the last, and
        // leaves its text empty.
        const auto [current, next] = audioProcessor.findLinesAround (t);

        if (current != nullptr) currentText = current->text;
        if (next != nullptr)    nextText = next->text;
    }

    // Only the main line's text counts as a change here; the next line goes into the label, which
    // repaints itself.
    if (currentText != currentLineText)
    {
        currentLineText = currentText;
        changed = true;
    }

    nextLineLabel.setText (nextText, juce::dontSendNotification);

    // The processor may have changed under the panel (a restored state): follow it without
    // writing anything back.
    const auto style = audioProcessor.displayStyle;

    if (styleBox.getSelectedId() != styleBoxIdFor (style))
    {
        styleBox.setSelectedId (styleBoxIdFor (style), juce::dontSendNotification);
        nextLineLabel.setVisible (style == singleLine);
        resized();
        changed = true;
    }

    if (proportionalTextToggle.getToggleState() != audioProcessor.proportionalDisplayText)
        proportionalTextToggle.setToggleState (audioProcessor.proportionalDisplayText, juce::dontSendNotification);

    if (style == scrolling)
    {
        // A negative time passes index -1, so the slots show nothing before a position is known.
        setScrollIndex (t < 0.0 ? -1 : audioProcessor.findCurrentLineIndex (t));

        // Keeps repainting until 350 ms have passed since the last index change, so the movement
        // plays out even when nothing else changes.
        if (cantabel::Clock::getMillisecondCounterHiRes() - scrollStartMs < movementMs)
            changed = true;
    }
    else
    {
        // Leaving the scrolling style forgets the index, so returning to it starts without
        // movement.
        hasLineIndex = false;
    }

    if (style == teleprompter)
    {
        // Both results are computed before being combined, so neither update is skipped by
        // short-circuiting.
        const auto rowsChanged = rebuildTeleprompterRows();
        const auto scrollChanged = updateTeleprompterScroll (t);
        changed = changed || rowsChanged || scrollChanged;
    }

    if (clockToggle.getToggleState() != audioProcessor.showClock)
        clockToggle.setToggleState (audioProcessor.showClock, juce::dontSendNotification);

    // updateClockText runs first so the clock text is refreshed even when changed is already true.
    if (audioProcessor.showClock)
        changed = updateClockText() || changed;

    if (changed)
        repaint();
}

void DisplayModeComponent::setScrollIndex (int index)
{
    const auto now = cantabel::Clock::getMillisecondCounterHiRes();

    // The first index sets both previous and current, so the interpolation in paintScrollingText
    // has nothing to move.
    if (! hasLineIndex)
    {
        // A first index moves nothing.
        previousLineIndex = currentLineIndex = index;
        scrollStartMs = now;
        hasLineIndex = true;
    }
    else if (index != currentLineIndex)
    {
        // A new index restarts the movement from the old position; repeating the same index leaves
        // a running movement alone.
        previousLineIndex = currentLineIndex;
        currentLineIndex = index;
        scrollStartMs = now;
    }
}

bool DisplayModeComponent::updateFontsIfNeeded()
{
    const auto displayHeight = juce::jmax (0, getHeight() - footerHeight);

    // The key starts with width and height at -1, so the first call always builds the fonts.
    if (audioProcessor.fontFamily == fontKeyFamily
        && audioProcessor.fontColour == fontKeyColour
        && audioProcessor.proportionalDisplayText == fontKeyProportional
        && getWidth() == fontKeyWidth
        && displayHeight == fontKeyDisplayHeight)
        return false;

    fontKeyFamily = audioProcessor.fontFamily;
    fontKeyColour = audioProcessor.fontColour;
    fontKeyProportional = audioProcessor.proportionalDisplayText;
    fontKeyWidth = getWidth();
    fontKeyDisplayHeight = displayHeight;
    updateFonts();
    return true;
}

void DisplayModeComponent::updateFonts()
{
    ++displayLayoutWork;
    // With the default 1080 x 760 area both rules give 91.2 px; at 1080 x 380 the proportional
    // rule gives 91.2 x sqrt(0.5), about 64.5 px, and the fixed 12 % rule gives 45.6 px.
    const auto d = (float) juce::jmax (0, getHeight() - footerHeight);
    const auto w = (float) getWidth();

    // 820800 = 1080 x 760, the default window's display area, where both rules give 91.2 px.
    const auto mainHeight = audioProcessor.proportionalDisplayText ? 91.2f * std::sqrt (d * w / 820800.0f)
                                                                   : 0.12f * d;
    // The next line is 55 % of the main height: 91.2 px gives about 50.2 px.
    const auto nextHeight = 0.55f * mainHeight;

    mainLineFont = juce::Font (audioProcessor.fontFamily, mainHeight, juce::Font::bold);
    mainLineColour = audioProcessor.fontColour;
    nextLineLabel.setFont (juce::Font (audioProcessor.fontFamily, nextHeight, juce::Font::plain));
    // Alpha 0x99 is 153 of 255, so the next line is drawn at 60 % opacity.
    nextLineLabel.setColour (juce::Label::textColourId, audioProcessor.fontColour.withAlpha ((juce::uint8) 0x99));
    // A new height here no longer matches the teleprompter rows' key, so the rows rewrap on the
    // next check.
    teleprompterFont = mainLineFont;
    updateClockFont();
}

void DisplayModeComponent::updateClockFont()
{
    // The clock's size is fixed by clockArea rather than the window, so only a family change
    // refits it.
    if (audioProcessor.fontFamily == clockFontFamily)
        return;

    clockFontFamily = audioProcessor.fontFamily;
    // The sample has the shape of every formatted time: two digits, colon, two digits, space, am
    // or pm.
    const auto h = fitFontHeight ("88:88 pm", clockFontFamily, (float) clockArea, (float) clockArea);
    clockFont = juce::Font (clockFontFamily, h, juce::Font::bold);
}

bool DisplayModeComponent::updateClockText()
{
    // Twelve-hour time made lower case, such as "07:05 pm"; the result differs only when the
    // minute changes, so the clock alone repaints at most once a minute.
    const auto text = localTime().formatted ("%I:%M %p").toLowerCase();
    const auto differs = text != currentClockText;
    currentClockText = text;
    return differs;
}

bool DisplayModeComponent::rebuildTeleprompterRows()
{
    // The text is wrapped inside an inset of 50 px on each side; a display narrower than 100 px
    // gives zero.
    const auto wrapWidth = juce::jmax (0, displayArea.getWidth() - 2 * teleprompterInset);
    const auto fontHeight = teleprompterFont.getHeight();

    // The family is not part of the key.
    if (audioProcessor.rawLyricText == rowsKeyText && wrapWidth == rowsKeyWidth
        && juce::approximatelyEqual (fontHeight, rowsKeyFontHeight))
        return false;

    rowsKeyText = audioProcessor.rawLyricText;
    rowsKeyWidth = wrapWidth;
    rowsKeyFontHeight = fontHeight;
    teleprompterRows.clear();

    for (const auto& row : audioProcessor.displayText.rows)
    {
        if (row.isBlank)
        {
            // A blank row is stored as an empty string: it keeps its row of height but is not
            // drawn.
            teleprompterRows.add ({});
            continue;
        }

        // The width passed is at least 1 px, so the words are always wrapped against a positive
        // width.
        for (const auto& line : wrapWords (row.text, teleprompterFont, (float) juce::jmax (1, wrapWidth)))
            teleprompterRows.add (line);
    }

    return true;
}

bool DisplayModeComponent::updateTeleprompterScroll (double t)
{
    const auto rowHeight = teleprompterFont.getHeight() * lineBoxFactor;
    const auto content = rowHeight * (float) teleprompterRows.size();
    const auto viewport = (float) juce::jmax (0, displayArea.getHeight() - 2 * teleprompterInset);
    const auto& text = audioProcessor.displayText;
    const auto span = text.lastTimedSeconds - text.firstTimedSeconds;

    auto offset = 0.0f;

    // Scrolls only when the rows overflow the viewport, in proportion to the playhead's place in
    // the timed span. With lines timed from 20 s to 120 s, t = 70 s gives fraction 0.5; 2000 px of
    // content in a 600 px viewport then gives an offset of 700 px. Times before the first or after
    // the last timed line clamp to 0 or 1.
    if (content > viewport && span > 0.0001 && t >= 0.0)
    {
        const auto fraction = juce::jlimit (0.0, 1.0, (t - text.firstTimedSeconds) / span);
        offset = (float) ((content - viewport) * fraction);
    }

    const auto differs = ! juce::approximatelyEqual (offset, teleprompterScroll);
    teleprompterScroll = offset;
    return differs;
}

void DisplayModeComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // On a window shorter than 40 px the footer takes the whole height.
    const auto footerH = juce::jmin (footerHeight, h);
    footerArea = { 0, h - footerH, w, footerH };

    // Each item takes what is left of the row; once it is used up the rest get zero width.
    auto x = 8;
    // An 8 px margin is kept on each side of the footer row.
    auto remaining = juce::jmax (0, w - 16);

    const auto take = [&] (int width)
    {
        const auto taken = juce::jmin (width, remaining);
        const juce::Rectangle<int> bounds { x, h - footerH, taken, footerH };
        x += taken;
        remaining -= taken;
        return bounds;
    };

    holdToggle.setBounds (take (footerButtonWidth ("Hold", true)));
    // The gaps also go through take, so they use up width like the controls.
    take (6);
    proportionalTextToggle.setBounds (take (footerButtonWidth ("Proportional Text", true)));
    take (6);
    styleLabel.setBounds (take (footerButtonWidth ("Style", false)));
    take (4);
    styleBox.setBounds (take (footerButtonWidth ("Single Line Text", false) + 30));
    take (8);
    clockToggle.setBounds (take (footerButtonWidth ("Clock", true)));

    displayArea = { 0, 0, w, h - footerH };
    // The fonts must be current before layout, because the single-line boxes are sized from the
    // font heights.
    updateFontsIfNeeded();

    const auto style = audioProcessor.displayStyle;
    nextLineLabel.setVisible (style == singleLine);

    if (style == singleLine)
        layoutSingleLine (displayArea);
    else if (style == teleprompter)
        rebuildTeleprompterRows(); // the scroll offset follows at the next tick
}

void DisplayModeComponent::layoutSingleLine (juce::Rectangle<int> area)
{
    // The main box is two rows high and centred 40 % down the area, the label 80 % down. With a
    // 760 px area and a 91.2 px font the box is round(255.36) = 255 px high, centred at 304, so
    // its top is 177.
    const auto boxHeight = juce::roundToInt (mainLineFont.getHeight() * lineBoxFactor * 2.0f);
    const auto centre = juce::roundToInt ((float) area.getHeight() * 0.4f);
    mainLineBox = { area.getX(), area.getY() + centre - boxHeight / 2, area.getWidth(), boxHeight };

    const auto labelHeight = juce::roundToInt (nextLineLabel.getFont().getHeight() * lineBoxFactor);
    const auto labelCentre = juce::roundToInt ((float) area.getHeight() * 0.8f);
    nextLineLabel.setBounds (area.getX(), area.getY() + labelCentre - labelHeight / 2, area.getWidth(), labelHeight);
}

void DisplayModeComponent::paint (juce::Graphics& g)
{
    g.fillAll (audioProcessor.displayBackgroundColour);

    switch (audioProcessor.displayStyle)
    {
        case scrolling:    paintScrollingText (g); break;
        case teleprompter: paintTeleprompter (g); break;
        // Single Line Text and any other style value draw the current line in the main box.
        default:           drawWrappedCentredText (g, currentLineText, mainLineFont, mainLineColour, mainLineBox.toFloat()); break;
    }

    // The clock is painted over the lyrics, and the footer is painted last so it covers anything
    // that reaches into it.
    paintClock (g);

    g.setColour (cantabel::palette::strip);
    g.fillRect (footerArea);
    g.setColour (cantabel::palette::outline);
    g.fillRect (footerArea.withHeight (1));
}

void DisplayModeComponent::paintScrollingText (juce::Graphics& g)
{
    if (displayArea.getHeight() <= 0 || displayArea.getWidth() <= 0)
        return;

    const auto mainFont = mainLineFont;
    const auto nextFont = nextLineLabel.getFont();
    const auto mainColour = mainLineColour;
    const auto nextColour = nextLineLabel.findColour (juce::Label::textColourId);
    const auto mainH = mainFont.getHeight();
    const auto nextH = nextFont.getHeight();

    // p runs from 0 to 1 over the movement and e eases it: at p = 0.5, e = 1 - 0.125 = 0.875, so
    // most of the travel happens early.
    const auto p = juce::jlimit (0.0f, 1.0f, (float) ((cantabel::Clock::getMillisecondCounterHiRes() - scrollStartMs) / movementMs));
    const auto e = 1.0f - std::pow (1.0f - p, 3.0f); // ease-out cubic

    const auto top = (float) displayArea.getY();
    const auto height = (float) displayArea.getHeight();
    // A slot is a line's position relative to the current index, with 0 for the current line; each
    // line moves from its slot relative to the previous index to its slot relative to the current
    // one.
    const auto centreOf = [&] (int slot) { return scrollSlotCentre (slot, top, height, nextH); };
    const auto between = [e] (float from, float to) { return from + (to - from) * e; };
    const auto inView = [] (int slot) { return slot >= 0 && slot <= 3; };

    const auto& lines = audioProcessor.timedLines;
    const auto first = juce::jmin (previousLineIndex, currentLineIndex) - 1;
    const auto last = juce::jmax (previousLineIndex, currentLineIndex) + 4;

    for (auto i = first; i <= last; ++i)
    {
        const auto oldSlot = i - previousLineIndex;
        const auto newSlot = i - currentLineIndex;

        if (! inView (oldSlot) && ! inView (newSlot))
            continue;

        const auto visibility = between (scrollSlotVisibility (oldSlot), scrollSlotVisibility (newSlot));

        if (visibility <= 0.001f)
            continue;

        const auto isCurrent = i == currentLineIndex;
        const auto wasCurrent = i == previousLineIndex;
        const auto centreY = between (centreOf (oldSlot), centreOf (newSlot));
        const auto font = (isCurrent ? mainFont : nextFont).withHeight (between (wasCurrent ? mainH : nextH, isCurrent ? mainH : nextH));

        auto colour = (wasCurrent ? mainColour : nextColour).interpolatedWith (isCurrent ? mainColour : nextColour, e);
        // The alpha is scaled by the slot's visibility, so lines fade as they enter or leave the
        // visible slots.
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * visibility)));

        // Indexes outside the timed lines, such as -1, occupy a slot with empty text.
        const auto text = i >= 0 && i < (int) lines.size() ? lines[(size_t) i].text : juce::String();

        if (isCurrent)
        {
            // Wraps to two lines and shrinks like the Single Line Text main line.
            const auto boxHeight = font.getHeight() * lineBoxFactor * 2.0f;
            drawWrappedCentredText (g, text, font, colour,
                                    { (float) displayArea.getX(), centreY - boxHeight / 2.0f, (float) displayArea.getWidth(), boxHeight });
            continue;
        }

        g.setFont (font);
        g.setColour (colour);
        const auto rowHeight = juce::roundToInt (font.getHeight() * lineBoxFactor);
        const auto rowTop = juce::roundToInt (centreY) - rowHeight / 2;
        g.drawText (text, displayArea.getX(), rowTop, displayArea.getWidth(), rowHeight, juce::Justification::centred, true);
    }
}

void DisplayModeComponent::paintTeleprompter (juce::Graphics& g)
{
    if (displayArea.getHeight() <= 0 || displayArea.getWidth() <= 0 || teleprompterRows.isEmpty())
        return;

    const auto rowH = teleprompterFont.getHeight() * lineBoxFactor;
    // first is the row at the top edge and frac how far it has scrolled past: with 100 px rows and
    // a 250 px offset, row 2 starts 50 px above the text area.
    const auto first = (int) std::floor (teleprompterScroll / rowH);
    const auto frac = teleprompterScroll - (float) first * rowH;

    const auto innerW = juce::jmax (0, displayArea.getWidth() - 2 * teleprompterInset);
    const auto innerH = juce::jmax (0, displayArea.getHeight() - 2 * teleprompterInset);

    if (innerW <= 0 || innerH <= 0)
        return;

    // reduced keeps the inset; withSize sets the inner size explicitly, already clamped to at
    // least zero.
    const auto textArea = displayArea.reduced (teleprompterInset).withSize (innerW, innerH);

    // The clip, font and colour are restored when this scope ends, so the clock and footer paint
    // unclipped.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (textArea);
    g.setFont (teleprompterFont);
    g.setColour (audioProcessor.fontColour);

    // Only the rows that meet the text area: a long song costs no more than a short one.
    const auto last = (int) std::ceil ((float) innerH / rowH) + 1;

    // k starts at -1 so that a row partly above the text area still draws its visible part.
    for (auto k = -1; k <= last; ++k)
    {
        const auto row = first + k;

        // Indexes past either end and blank rows draw nothing but still take their row's height.
        if (row < 0 || row >= teleprompterRows.size() || teleprompterRows[row].isEmpty())
            continue;

        const auto top = juce::roundToInt ((float) textArea.getY() + (float) k * rowH - frac);
        g.drawText (teleprompterRows[row], textArea.getX(), top, innerW, juce::roundToInt (rowH), juce::Justification::centred, true);
    }
}

void DisplayModeComponent::paintClock (juce::Graphics& g)
{
    // Nothing is drawn until updateClockText has produced a text, even with the clock switched on.
    if (! audioProcessor.showClock || currentClockText.isEmpty())
        return;

    g.setFont (clockFont);
    g.setColour (audioProcessor.fontColour);
    g.drawText (currentClockText, displayArea.getX() + clockMargin, displayArea.getY() + clockMargin, clockArea, clockArea,
                juce::Justification::centred, true);
}
