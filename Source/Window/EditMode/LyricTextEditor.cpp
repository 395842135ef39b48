/*
 * Removes control characters other than tab, LF and CR, and several ranges of invisible formatting
 * characters, such as zero-width and directional marks and the byte order mark. The input filter
 * applies this removal to every insertion into SanitizingLyricTextEditor.
 */
#include "LyricTextEditor.h"

namespace cantabel
{
namespace
{
bool isDropped (juce::juce_wchar c) noexcept
{
    // Below 0x20, everything except tab, LF and CR is dropped. Characters from 0x20 up pass unless
    // they fall in the ranges below.
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';

    return (c >= 0x200b && c <= 0x200f)
        || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2060 && c <= 0x2064)
        || c == 0xfeff;
}
} // namespace

juce::String stripInvisibleCharacters (const juce::String& text)
{
    juce::String result;
    // The input's size is an upper bound, since characters are only ever removed.
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! isDropped (c))
            result += c;
    }

    return result;
}
} // namespace cantabel

namespace cantabel::internal
{
InvisibleCharacterInputFilter::~InvisibleCharacterInputFilter() = default;

juce::String InvisibleCharacterInputFilter::filterNewText (juce::TextEditor&, const juce::String& newInput)
{
    return stripInvisibleCharacters (newInput);
}
} // namespace cantabel::internal

SanitizingLyricTextEditor::SanitizingLyricTextEditor()
    : juce::TextEditor (juce::String(), 0)
{
    // true gives ownership of the filter to the editor.
    setInputFilter (new cantabel::internal::InvisibleCharacterInputFilter(), true);
}
