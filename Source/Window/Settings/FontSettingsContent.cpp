/*
 * The Font Settings panel, plus the helpers that turn its entries into stored values. Each control
 * writes straight into the processor, calls markStateChanged and then the optional onFontChanged
 * callback; nothing waits for the panel to close. The colour buttons open call-out pickers that
 * hold only the processor and a member pointer, so those pickers keep working after this panel is
 * gone.
 */
#include "FontSettingsContent.h"

#include "ColourPickerContent.h"
#include "Palette.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace cantabel::internal
{

// Skips leading spaces, takes an optional sign and digits, and stops at the first other character.
// "24pt" gives 24, "abc" gives 0, and a twelve-digit entry gives INT_MAX.
int leadingInteger (const juce::String& text)
{
    // strtol reads as atoi does, but saturates where atoi's overflow is undefined.
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}

// For example, 4 becomes 6 and 500 becomes 200.
float clampedEditFontSize (int n)
{
    return (float) juce::jlimit (6, 200, n);
}

juce::StringArray fontFamilyList (const juce::String& currentFamily)
{
    auto names = juce::Font::findAllTypefaceNames();

    // The check is case-sensitive. A saved family that is not installed is added, so the box can
    // still show it.
    if (! names.contains (currentFamily, false))
        names.add (currentFamily);

    names.sort (true);
    return names;
}

FontSettingsContent::FontSettingsContent (CantabelAudioProcessor& processor, std::function<void()> fontChanged)
    : audioProcessor (processor), onFontChanged (std::move (fontChanged))
{
    for (auto* label : { &fontLabel, &sizeLabel, &fontColourLabel, &backgroundLabel })
    {
        label->setColour (juce::Label::textColourId, cantabel::palette::text);
        addAndMakeVisible (label);
    }

    fontBox.setTextWhenNothingSelected ("Font");
    const auto families = fontFamilyList (audioProcessor.fontFamily);
    // Item IDs start at 1 because a combo box reserves 0 for no selection. An empty name gets no
    // item.
    for (int i = 0; i < families.size(); ++i)
        if (families[i].isNotEmpty())
            fontBox.addItem (families[i], i + 1);
    // Set without notification, so opening the panel does not mark the state changed.
    fontBox.setText (audioProcessor.fontFamily, juce::dontSendNotification);
    fontBox.onChange = [this]
    {
        audioProcessor.fontFamily = fontBox.getText();
        audioProcessor.markStateChanged();
        if (onFontChanged)
            onFontChanged();
    };
    addAndMakeVisible (fontBox);

    sizeBox.setEditableText (true);
    sizeBox.setJustificationType (juce::Justification::centred);
    for (int size : { 8, 10, 12, 16, 20, 24, 32, 48, 64 })
        sizeBox.addItem (juce::String (size), size);
    sizeBox.setText (juce::String ((int) audioProcessor.editFontSize), juce::dontSendNotification);
    sizeBox.onChange = [this]
    {
        // An entry that reads as zero or less leaves the stored size alone. An entry of 300 is
        // stored as 200, while the box keeps the typed text.
        const int n = leadingInteger (sizeBox.getText());
        if (n <= 0)
            return;

        audioProcessor.editFontSize = clampedEditFontSize (n);
        audioProcessor.markStateChanged();
        if (onFontChanged)
            onFontChanged();
    };
    addAndMakeVisible (sizeBox);

    fontColourButton.onClick = [this] { openColourPicker (fontColourButton, &CantabelAudioProcessor::fontColour); };
    backgroundButton.onClick = [this] { openColourPicker (backgroundButton, &CantabelAudioProcessor::displayBackgroundColour); };
    closeButton.onClick = [this] { requestClose(); };
    for (auto* button : { &fontColourButton, &backgroundButton, &closeButton })
        addAndMakeVisible (button);

    setSize (400, 220);
}

FontSettingsContent::~FontSettingsContent() = default;

void FontSettingsContent::openColourPicker (juce::Button& button, juce::Colour CantabelAudioProcessor::* field)
{
    // The picker may outlive this window, so it refers to the processor only.
    auto& processor = audioProcessor;
    launchColourPicker (processor.*field,
                        [&processor, field] (juce::Colour c)
                        {
                            processor.*field = c;
                            processor.markStateChanged();
                        },
                        processor, button.getScreenBounds());
}

void FontSettingsContent::resized()
{
    auto area = getLocalBounds().reduced (16);

    // Each row is 30 px high with a 140 px label, followed by an 8 px gap. In the 400 by 220 panel
    // less the 16 px margin, the four rows take 152 of the 188 px height, and the close button
    // fills the last 36.
    const auto row = [&area] (juce::Component& label, juce::Component& control, int controlWidth)
    {
        auto r = area.removeFromTop (30);
        label.setBounds (r.removeFromLeft (140));
        control.setBounds (r.removeFromLeft (controlWidth));
        area.removeFromTop (8);
    };

    row (fontLabel, fontBox, 220);
    row (sizeLabel, sizeBox, 80);
    row (fontColourLabel, fontColourButton, 90);
    row (backgroundLabel, backgroundButton, 90);

    area.removeFromTop (8);
    closeButton.setBounds (area.removeFromTop (28).removeFromRight (90));
}

} // namespace cantabel::internal
