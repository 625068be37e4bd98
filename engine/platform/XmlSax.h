#pragma once
// XmlSax: a SAX-style walk over an XML text, for readers that build their own result as the
// elements open and close (the plist reader).
//
// The text is parsed by pugixml (engine::xml::read: entities decoded, line ends read as "\n",
// comments, processing instructions and the DOCTYPE skipped), then its tree is walked in document
// order: startElement(name), text(decoded text, length) for each run of character data or CDATA
// section, endElement(name). Text that is only white space is delivered when it is all of an
// element's content (`<string> </string>`), and dropped beside other content (indentation
// between elements); attributes are not delivered. Only a well-formed document produces events. The walk
// follows the tree's links instead of recursing, so element depth never grows the call stack; at an element
// nested deeper than MAX_DEPTH it stops, and the delegate's result is to be dropped.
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

    /// Walks the text (its whole length); false when it is not well-formed (no events) or nests
    /// deeper than MAX_DEPTH (events up to there).
    static bool parse(std::string_view text, XmlSaxDelegate& delegate);
};

}  // namespace engine
