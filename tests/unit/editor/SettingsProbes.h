/*
 * Test probes that wrap a settings content by reference and hand the tests its controls, so a test
 * can click, type and read them as a user would. timerTick calls the content's timer callback
 * directly, so a test runs one refresh at a moment of its choosing instead of waiting for a real
 * timer. A probe must not outlive the content it refers to.
 */
#pragma once

#include "FontSettingsContent.h"
#include "RemoteSettingsContent.h"

namespace cantabel::internal
{
/** The controls of the settings contents, for the tests to drive as a user does. */
struct FontSettingsProbe
{
    FontSettingsContent& content;

    juce::ComboBox& fontBox() { return content.fontBox; }
    juce::ComboBox& sizeBox() { return content.sizeBox; }
    juce::TextButton& fontColourButton() { return content.fontColourButton; }
    juce::TextButton& backgroundButton() { return content.backgroundButton; }
    // All nine controls, each label before its control, with Close last.
    std::vector<juce::Component*> rows()
    {
        return { &content.fontLabel, &content.fontBox, &content.sizeLabel, &content.sizeBox,
                 &content.fontColourLabel, &content.fontColourButton, &content.backgroundLabel,
                 &content.backgroundButton, &content.closeButton };
    }
};

struct RemoteSettingsProbe
{
    RemoteSettingsContent& content;

    juce::ToggleButton& enableToggle() { return content.enableToggle; }
    juce::TextEditor& portEditor() { return content.portEditor; }
    juce::Label& addressLabel() { return content.addressLabel; }
    juce::Viewport& addressViewport() { return content.addressViewport; }
    juce::Label& clientCountLabel() { return content.clientCountLabel; }
    juce::Label& statusLabel() { return content.statusLabel; }
    juce::TextButton& closeButton() { return content.closeButton; }
    // One refresh at once, the same work the content's timer would do on its own.
    void timerTick() { content.timerCallback(); }
};
} // namespace cantabel::internal
