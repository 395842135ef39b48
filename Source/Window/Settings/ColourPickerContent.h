#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class CantabelAudioProcessor;

namespace cantabel::internal
{

/** A colour selector without alpha, shown in a call-out box; reports every change it is told of. */
class ColourPickerContent : public juce::Component,
                            public juce::ChangeListener
{
public:
    /** target is the processor that onColourChanged writes into; closeColourPickers looks for it. */
    ColourPickerContent (juce::Colour initialColour, std::function<void (juce::Colour)> onColourChanged,
                         const CantabelAudioProcessor* target);
    ~ColourPickerContent() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::ColourSelector selector { juce::ColourSelector::showColourAtTop
                                    | juce::ColourSelector::showSliders
                                    | juce::ColourSelector::showColourspace };
    std::function<void (juce::Colour)> onColourChanged;
    const CantabelAudioProcessor* const target;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPickerContent)
};

/** Opens a picker in a call-out box on the desktop, pointing at the area (screen coordinates). */
void launchColourPicker (juce::Colour initialColour, std::function<void (juce::Colour)> onColourChanged,
                         const CantabelAudioProcessor& target, juce::Rectangle<int> screenArea);

/** Silences and dismisses every open picker that writes into the processor: called when the
    plug-in window closes, because the processor may go soon after. */
void closeColourPickers (const CantabelAudioProcessor& target);

} // namespace cantabel::internal
