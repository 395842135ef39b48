#pragma once

#include "CantabelAudioProcessor.h"
#include "SettingsWindow.h"

#include <functional>

namespace cantabel::internal
{

/** The leading decimal integer of the text as C's atoi reads it, saturated to the int range. */
int leadingInteger (const juce::String& text);

/** The Edit Mode font size stored for an accepted entry n > 0: clamped to 6..200. */
float clampedEditFontSize (int n);

/** The family names the font box lists: the installed ones plus the current family, sorted
    without regard to case. */
juce::StringArray fontFamilyList (const juce::String& currentFamily);

/** "Font Settings": the font family, the Edit Mode font size and the two colours, each
    written straight into the processor. */
class FontSettingsContent : public SettingsContentBase
{
public:
    FontSettingsContent (CantabelAudioProcessor& processor, std::function<void()> onFontChanged);
    ~FontSettingsContent() override;

    void resized() override;

private:
    friend struct FontSettingsProbe;

    void openColourPicker (juce::Button& button, juce::Colour CantabelAudioProcessor::* field);

    CantabelAudioProcessor& audioProcessor;
    std::function<void()> onFontChanged;
    juce::Label fontLabel { juce::String(), "Font" };
    juce::ComboBox fontBox;
    juce::Label sizeLabel { juce::String(), "Size" };
    juce::ComboBox sizeBox;
    juce::Label fontColourLabel { juce::String(), "Font Colour" };
    juce::TextButton fontColourButton { "Choose..." };
    juce::Label backgroundLabel { juce::String(), "Display Background" };
    juce::TextButton backgroundButton { "Choose..." };
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FontSettingsContent)
};

} // namespace cantabel::internal
