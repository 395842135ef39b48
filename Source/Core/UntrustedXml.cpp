#include "UntrustedXml.h"

#include <expat.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace
{
// Far above the one element that this plug-in writes, and far below what the framework's
// reader and value tree, which recurse once per level, can take on a small thread stack.
constexpr int maxDepth = 64;
constexpr int maxElements = 2000;

constexpr juce::uint32 beyondUnicode = 0x110000;

bool isUnicodeScalar (juce::uint32 c) { return c < beyondUnicode && (c < 0xd800 || c > 0xdfff); }

/** XML 1.0's Char production. */
bool isXmlChar (juce::uint32 c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c < beyondUnicode);
}

struct Reference
{
    std::size_t length = 0; // 0: none
    std::size_t digits = 0;
    juce::uint32 codePoint = 0; // beyondUnicode for any larger number
};

/** The numeric character reference ("&#" decimal digits ";" or "&#x" hexadecimal digits ";")
    that starts at pos, if a complete one does. */
Reference referenceAt (std::string_view text, std::size_t pos)
{
    if (text.compare (pos, 2, "&#") != 0)
        return {};

    auto p = pos + 2;
    const bool hex = p < text.size() && text[p] == 'x';
    if (hex)
        ++p;

    const auto first = p;
    juce::uint32 value = 0;
    for (; p < text.size(); ++p)
    {
        const auto c = (juce::juce_wchar) (unsigned char) text[p];
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (c) : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);
        if (digit < 0)
            break;
        value = juce::jmin (beyondUnicode, value * (hex ? 16u : 10u) + (juce::uint32) digit);
    }

    if (p == first || p >= text.size() || text[p] != ';')
        return {};
    return { p + 1 - pos, p - first, value };
}

/** The text with every numeric character reference for which mend gives a replacement
    replaced by it, or nothing when none is. In well-formed text the references are exactly
    those outside comments, CDATA sections and processing instructions. */
template <typename Mend>
std::optional<std::string> withReferencesMended (std::string_view text, Mend mend)
{
    std::optional<std::string> result;
    std::size_t copied = 0;

    // A plain loop: the library's find_first_of looks each character up in the set on its own.
    const auto nextMarkup = [&text] (std::size_t from)
    {
        while (from < text.size() && text[from] != '<' && text[from] != '&')
            ++from;
        return from;
    };

    for (auto pos = nextMarkup (0); pos < text.size(); pos = nextMarkup (pos))
    {
        if (text[pos] == '<')
        {
            const auto skip = [&text, &pos] (std::string_view open, std::string_view close)
            {
                if (text.compare (pos, open.size(), open) != 0)
                    return false;
                const auto end = text.find (close, pos + open.size());
                pos = end == std::string_view::npos ? text.size() : end + close.size();
                return true;
            };
            if (! skip ("<!--", "-->") && ! skip ("<![CDATA[", "]]>") && ! skip ("<?", "?>"))
                ++pos;
            continue;
        }

        const auto reference = referenceAt (text, pos);
        if (reference.length == 0)
        {
            ++pos;
            continue;
        }

        if (const auto replacement = mend (reference))
        {
            if (! result)
                result.emplace();
            result->append (text.substr (copied, pos - copied)).append (*replacement);
            copied = pos + reference.length;
        }
        pos += reference.length;
    }

    if (result)
        result->append (text.substr (copied));
    return result;
}

const std::string replacementReference = "&#xfffd;";

struct Gate
{
    XML_Parser parser;
    int depth = 0;
    int elements = 0;

    static Gate& of (void* userData) { return *static_cast<Gate*> (userData); }
    void refuse() { XML_StopParser (parser, XML_FALSE); }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& gate = of (userData);
        if (++gate.depth > maxDepth || ++gate.elements > maxElements)
            gate.refuse();
    }

    static void XMLCALL endElement (void* userData, const XML_Char*) { --of (userData).depth; }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    // The framework's reader never returns from one that is followed by text in an element.
    static void XMLCALL instruction (void* userData, const XML_Char*, const XML_Char*)
    {
        auto& gate = of (userData);
        if (gate.depth > 0)
            gate.refuse();
    }
};

bool passesGate (std::string_view text)
{
    // An encoding given here overrides the document's own declaration.
    const auto parser = XML_ParserCreate ("UTF-8");
    if (parser == nullptr)
        return false;

    Gate gate { parser };
    XML_SetUserData (parser, &gate);
    XML_SetElementHandler (parser, Gate::startElement, Gate::endElement);
    XML_SetStartDoctypeDeclHandler (parser, Gate::startDoctype);
    XML_SetProcessingInstructionHandler (parser, Gate::instruction);

    const bool wellFormed = XML_Parse (parser, text.data(), (int) text.size(), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree (parser);
    return wellFormed;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* utf8, std::size_t numBytes)
{
    if (utf8 == nullptr || numBytes > (std::size_t) std::numeric_limits<int>::max())
        return {};

    std::string_view text (utf8, numBytes);
    text = text.substr (0, text.find ('\0'));

    // The framework's writer puts references to control characters into the text, which XML
    // 1.0 does not allow; the strict parser judges everything else. The framework's reader
    // stores any number as a character and reads at most 8 hexadecimal or 12 decimal digits,
    // while 7 digits hold every code point.
    const auto readerMisreads = [] (const Reference& r) { return ! isUnicodeScalar (r.codePoint) || r.digits > 7; };
    bool anyMisread = false;
    const auto forGate = withReferencesMended (text, [&] (const Reference& r)
    {
        anyMisread = anyMisread || readerMisreads (r);
        return isXmlChar (r.codePoint) ? std::nullopt : std::optional (replacementReference);
    });
    if (! passesGate (forGate ? std::string_view (*forGate) : text))
        return {};

    const auto forReader = ! anyMisread ? std::nullopt : withReferencesMended (text, [&] (const Reference& r)
    {
        if (! readerMisreads (r))
            return std::optional<std::string>();
        return std::optional (isUnicodeScalar (r.codePoint) ? "&#" + std::to_string (r.codePoint) + ";" : replacementReference);
    });
    const auto readable = forReader ? std::string_view (*forReader) : text;
    return juce::parseXML (juce::String::fromUTF8 (readable.data(), (int) readable.size()));
}
