/*
 * Sets up a LookAndFeel_V4 whose only change is a table that maps colour IDs to the shared
 * palette, so every standard widget using this look and feel draws in the window's colours.
 */
#include "CantabelLookAndFeel.h"

#include "Palette.h"

CantabelLookAndFeel::CantabelLookAndFeel()
{
    using namespace juce;
    using namespace cantabel::palette;

    // Text of every kind takes the palette's text colour and filled controls take controlFill.
    // Accent marks the active parts: slider thumbs, ticks, the combo arrow, the focused editor
    // outline and the highlighted menu row.
    setColour (ResizableWindow::backgroundColourId, background);
    setColour (Label::textColourId, text);
    setColour (GroupComponent::outlineColourId, outline);
    setColour (GroupComponent::textColourId, text);
    setColour (TextButton::buttonColourId, controlFill);
    setColour (TextButton::textColourOffId, text);
    setColour (TextButton::textColourOnId, text);
    setColour (ComboBox::backgroundColourId, controlFill);
    setColour (ComboBox::textColourId, text);
    setColour (ComboBox::outlineColourId, outline);
    setColour (ComboBox::arrowColourId, accent);
    setColour (Slider::thumbColourId, accent);
    setColour (Slider::trackColourId, outline);
    setColour (ToggleButton::textColourId, text);
    setColour (ToggleButton::tickColourId, accent);
    setColour (ToggleButton::tickDisabledColourId, outline);
    setColour (TextEditor::backgroundColourId, controlFill);
    setColour (TextEditor::textColourId, text);
    setColour (TextEditor::outlineColourId, outline);
    setColour (TextEditor::focusedOutlineColourId, accent);
    setColour (PopupMenu::backgroundColourId, controlFill);
    setColour (PopupMenu::textColourId, text);
    setColour (PopupMenu::highlightedBackgroundColourId, accent);
}
