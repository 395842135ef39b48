/*
 * Colour pickers that live in call-out boxes on the desktop, outside any plug-in window.
 * launchColourPicker hands a new ColourPickerContent to an asynchronously launched box that owns
 * it. The content passes each change message from its selector to the stored callback, with the
 * selector's current colour. closeColourPickers finds the boxes again by scanning the desktop,
 * matches their content by processor address, clears the callback and then dismisses the box.
 */
#include "ColourPickerContent.h"

namespace cantabel::internal
{

ColourPickerContent::ColourPickerContent (juce::Colour initialColour,
                                          std::function<void (juce::Colour)> onChanged,
                                          const CantabelAudioProcessor* targetProcessor)
    : onColourChanged (std::move (onChanged)), target (targetProcessor)
{
    // Not listening yet, so the initial colour is not reported back.
    selector.setCurrentColour (initialColour);
    selector.addChangeListener (this);
    addAndMakeVisible (selector);
    setSize (300, 400);
}

ColourPickerContent::~ColourPickerContent()
{
    selector.removeChangeListener (this);
}

void ColourPickerContent::resized()
{
    selector.setBounds (getLocalBounds());
}

// Reads the colour when the message is delivered, so several moves merged into one message report
// only the latest. An emptied callback makes this do nothing.
void ColourPickerContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onColourChanged)
        onColourChanged (selector.getCurrentColour());
}

void launchColourPicker (juce::Colour initialColour, std::function<void (juce::Colour)> onColourChanged,
                         const CantabelAudioProcessor& target, juce::Rectangle<int> screenArea)
{
    juce::CallOutBox::launchAsynchronously (
        std::make_unique<ColourPickerContent> (initialColour, std::move (onColourChanged), &target),
        screenArea, nullptr);
}

void closeColourPickers (const CantabelAudioProcessor& target)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i));
        if (box == nullptr)
            continue;

        for (auto* child : box->getChildren())
        {
            if (auto* picker = dynamic_cast<ColourPickerContent*> (child); picker != nullptr && picker->target == &target)
            {
                // The box goes asynchronously; a change message still queued must find no one.
                picker->onColourChanged = nullptr;
                box->dismiss();
            }
        }
    }
}

} // namespace cantabel::internal
