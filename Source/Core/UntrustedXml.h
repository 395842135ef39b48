#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** Reads XML text from outside (a saved state) with the framework's reader, but only once a
    strict parser has found it well-formed: UTF-8, no document type declaration, at most 64
    levels and 2,000 elements, and no processing instruction inside the document element. Like
    the framework's reader, the text ends at its first zero byte. Numeric character references
    may name any code point; those outside Unicode or to a surrogate read as U+FFFD. Returns
    nothing for text that fails. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, std::size_t numBytes);
