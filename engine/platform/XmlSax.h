#pragma once
// XmlSax: a SAX-style walk over an XML text, parsed by tinyxml2.
//
// The whole text is parsed first; only a well-formed document produces events, in document
// order: startElement(name), text(decoded text, length) for each text or CDATA run, and
// endElement(name). Attributes, comments, declarations and DOCTYPEs are skipped.
// The walk itself is iterative, so element depth never grows the call stack; tinyxml2 refuses
// documents nested deeper than its own limit (TINYXML2_MAX_ELEMENT_DEPTH).
#include <cstddef>
#include <string_view>

namespace engine {

class XmlSaxDelegate {
public:
    virtual ~XmlSaxDelegate() = default;
    virtual void startElement(const char* name) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void textHandler(const char* text, size_t length) = 0;
};

class XmlSax {
public:
    /// Walks the text (its whole length); false, with no events, when it is not well-formed.
    static bool parse(std::string_view text, XmlSaxDelegate& delegate);
};

}  // namespace engine
