#pragma once
// XmlSax: a SAX-style walk over an XML text, for readers that build their own result as the
// elements open and close (the plist reader).
//
// The text is parsed by pugixml (engine::xml::read: entities decoded, line ends read as "\n",
// comments, processing instructions and the DOCTYPE skipped), then its tree is walked in document
// order: startElement(name), text(decoded text, length) for each run of character data or CDATA
// section, endElement(name). Text that is only whitespace is delivered like any other;
// attributes are not. Only a well-formed document produces events. The walk follows the tree's
// links instead of recursing, so element depth never grows the call stack, and documents nested
// deeper than MAX_DEPTH elements give no events at all.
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

    /// Walks the text (its whole length); false, with no events, when it is not well-formed or
    /// nests deeper than MAX_DEPTH.
    static bool parse(std::string_view text, XmlSaxDelegate& delegate);
};

}  // namespace engine
