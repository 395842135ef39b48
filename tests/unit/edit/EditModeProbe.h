/*
 * Hands tests and benchmarks direct references to an EditModeComponent's buttons, label, text
 * editor, header area and settings windows, so they can click, inspect and switch them without
 * going through the screen.
 */
#pragma once

#include "EditModeComponent.h"

/** Reaches the panel's controls and windows for tests and benchmarks. */
struct EditModeProbe
{
    explicit EditModeProbe (EditModeComponent& c) : panel (c) {}

    juce::Rectangle<int> header() const { return panel.headerArea; }
    juce::TextButton& fontSettings() { return panel.fontSettingsButton; }
    juce::TextButton& remoteSettings() { return panel.remoteSettingsButton; }
    juce::TextButton& insertTime() { return panel.insertTimeButton; }
    juce::ToggleButton& holdEditMode() { return panel.holdEditModeToggle; }
    juce::ToggleButton& editText() { return panel.editTextToggle; }
    juce::TextButton& loadLrc() { return panel.loadLrcButton; }
    juce::TextButton& saveLrc() { return panel.saveLrcButton; }
    juce::Label& label() { return panel.lyricsLabel; }
    SanitizingLyricTextEditor& editor() { return panel.lyricEditor; }
    /* Null until the panel holds a window of that kind. */
    cantabel::internal::FloatingSettingsWindow* fontWindow() { return panel.fontSettingsWindow.get(); }
    cantabel::internal::FloatingSettingsWindow* remoteWindow() { return panel.remoteSettingsWindow.get(); }

    /** Switches "Edit Text" as a click does. */
    void setEditable (bool on)
    {
        /* Set without notification, then updateEditability is called directly, so the panel's
           editability follows without the toggle's own click handling running. */
        panel.editTextToggle.setToggleState (on, juce::dontSendNotification);
        panel.updateEditability();
    }

    EditModeComponent& panel;
};
