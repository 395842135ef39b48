#pragma once

#include "CantabelAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The Display Mode panel: the lyrics at the host's playhead in one of three styles, an optional
    clock and a footer with the display options. A 33 ms timer, running only while the panel is
    visible, re-reads the processor and repaints when something shown has changed. */
class DisplayModeComponent : public juce::Component,
                             private juce::Timer
{
public:
    explicit DisplayModeComponent (CantabelAudioProcessor& processor);
    ~DisplayModeComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The editor reads this; the panel itself never does. */
    bool isHoldOn() const noexcept { return holdToggle.getToggleState(); }

    /** Source of the clock's local time; tests replace it. */
    using LocalTimeFunction = juce::Time (*)();
    static inline LocalTimeFunction localTime = &juce::Time::getCurrentTime;

private:
    friend struct DisplayModeProbe;

    void timerCallback() override;

    bool updateFontsIfNeeded();
    void updateFonts();
    void updateClockFont();
    bool updateClockText();
    bool rebuildTeleprompterRows();
    bool updateTeleprompterScroll (double t);
    void setScrollIndex (int index);
    void layoutSingleLine (juce::Rectangle<int> area);

    void paintScrollingText (juce::Graphics& g);
    void paintTeleprompter (juce::Graphics& g);
    void paintClock (juce::Graphics& g);

    CantabelAudioProcessor& audioProcessor;

    juce::Font mainLineFont;
    juce::Colour mainLineColour;
    juce::String currentLineText;
    juce::Rectangle<int> mainLineBox;
    juce::Label nextLineLabel;
    juce::Rectangle<int> displayArea;

    int previousLineIndex = -1;
    int currentLineIndex = -1;
    double scrollStartMs = 0.0;
    bool hasLineIndex = false;

    juce::Font teleprompterFont;
    juce::StringArray teleprompterRows;
    juce::String rowsKeyText;
    int rowsKeyWidth = -1;
    float rowsKeyFontHeight = -1.0f;
    float teleprompterScroll = 0.0f;

    juce::Font clockFont;
    juce::String clockFontFamily;
    juce::String currentClockText;

    juce::Rectangle<int> footerArea;
    juce::ToggleButton holdToggle { "Hold" };
    juce::ToggleButton proportionalTextToggle { "Proportional Text" };
    juce::Label styleLabel { {}, "Style" };
    juce::ComboBox styleBox;
    juce::ToggleButton clockToggle { "Clock" };

    juce::String fontKeyFamily;
    juce::Colour fontKeyColour;
    bool fontKeyProportional = false;
    int fontKeyWidth = -1;
    int fontKeyDisplayHeight = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayModeComponent)
};
