#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cantabel
{
/** The text without the control characters (other than tab, LF and CR) and the invisible
    formatting characters that typing or pasting must not bring into the lyrics. */
juce::String stripInvisibleCharacters (const juce::String& text);
} // namespace cantabel

// Internal to the plug-in window (and its tests).
namespace cantabel::internal
{
/** Applies stripInvisibleCharacters to everything the user inserts. */
class InvisibleCharacterInputFilter : public juce::TextEditor::InputFilter
{
public:
    ~InvisibleCharacterInputFilter() override;
    juce::String filterNewText (juce::TextEditor&, const juce::String& newInput) override;
};
} // namespace cantabel::internal

/** A text editor that owns an InvisibleCharacterInputFilter. Text set as a whole bypasses it. */
class SanitizingLyricTextEditor : public juce::TextEditor
{
public:
    SanitizingLyricTextEditor();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SanitizingLyricTextEditor)
};
