/*
 * A settings content paints the window background and reports close requests through a callback.
 * The floating window wires that callback to hide itself, so the content's own close action and
 * the title bar's close button both only hide the window.
 */
#include "SettingsWindow.h"

#include "Palette.h"

namespace cantabel::internal
{

SettingsContentBase::~SettingsContentBase() = default;

void SettingsContentBase::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);
}

void SettingsContentBase::requestClose()
{
    if (onCloseRequested)
        onCloseRequested();
}

FloatingSettingsWindow::FloatingSettingsWindow (const juce::String& title, SettingsContentBase* contentToOwn)
    : juce::DocumentWindow (title, palette::background, juce::DocumentWindow::closeButton, true)
{
    // Set before the window takes the content, so that "Close" works from the start.
    contentToOwn->onCloseRequested = [this] { setVisible (false); };
    setUsingNativeTitleBar (true);
    // With true, the window resizes itself whenever the content changes size, so the content's
    // bounds decide the window's size.
    setContentOwned (contentToOwn, true);
    setResizable (false, false);
    setAlwaysOnTop (true);
}

FloatingSettingsWindow::~FloatingSettingsWindow() = default;

void FloatingSettingsWindow::closeButtonPressed()
{
    setVisible (false);
}

} // namespace cantabel::internal
