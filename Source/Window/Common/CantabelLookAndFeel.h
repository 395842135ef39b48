#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window palette given to the standard widgets; all drawing stays LookAndFeel_V4's. */
class CantabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CantabelLookAndFeel();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CantabelLookAndFeel)
};
