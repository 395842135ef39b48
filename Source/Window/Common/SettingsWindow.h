#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Internal to the plug-in window (and its tests).
namespace cantabel::internal
{

/** Base of the settings contents: the dark background and a way to ask the window to close. */
class SettingsContentBase : public juce::Component
{
public:
    SettingsContentBase() = default;
    ~SettingsContentBase() override;

    void paint (juce::Graphics& g) override;

    /** Asks the holding window to close; does nothing outside a window. */
    void requestClose();

    /** Set by the FloatingSettingsWindow that takes this content. */
    std::function<void()> onCloseRequested;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsContentBase)
};

/** A small always-on-top window with the native title bar, holding one settings content.
    Closing it only hides it: the opener keeps it and decides when to delete it. */
class FloatingSettingsWindow : public juce::DocumentWindow
{
public:
    FloatingSettingsWindow (const juce::String& title, SettingsContentBase* contentToOwn);
    ~FloatingSettingsWindow() override;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingSettingsWindow)
};

} // namespace cantabel::internal
