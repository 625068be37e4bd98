#pragma once
// XmlSax: a SAX-style walk over an XML text, read straight through (no document tree).
//
// Only a well-formed document produces events, in document order: startElement(name),
// text(decoded text, length) for each run of character data or CDATA section, and
// endElement(name). Text that is only whitespace is delivered like any other. Attributes,
// comments, processing instructions, declarations and the DOCTYPE are checked and skipped.
// The text is checked in a first pass that keeps only the names of the open elements, then
// walked; both passes are iterative, so element depth never grows the call stack, and documents
// nested deeper than MAX_DEPTH elements are refused.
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
    /// Deepest element nesting accepted.
    static constexpr size_t MAX_DEPTH = 1024;

    /// Walks the text (its whole length); false, with no events, when it is not well-formed.
    static bool parse(std::string_view text, XmlSaxDelegate& delegate);
};

}  // namespace engine
