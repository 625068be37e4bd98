#include "engine/platform/XmlSax.h"

#include <cstring>

#include "engine/platform/XmlText.h"

namespace engine {

namespace {

/// Walks the tree in document order through its links, never recursing. False, having stopped,
/// when an element lies deeper than XmlSax::MAX_DEPTH.
bool walk(const pugi::xml_document& document, XmlSaxDelegate& delegate) {
    size_t depth = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            if (++depth > XmlSax::MAX_DEPTH) return false;
            delegate.startElement(node.name());
            if (const pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            delegate.endElement(node.name());
            --depth;
        } else {
            const char* text = node.value();  // text or CDATA: the only other nodes a parse keeps
            delegate.textHandler(text, std::strlen(text));
        }
        // On to the next node in document order, closing the elements finished on the way.
        pugi::xml_node next = node.next_sibling();
        while (!next) {
            node = node.parent();
            if (node == document) return true;
            delegate.endElement(node.name());
            --depth;
            next = node.next_sibling();
        }
        node = next;
    }
    return true;
}

}  // namespace

bool XmlSax::parse(std::string_view text, XmlSaxDelegate& delegate) {
    pugi::xml_document document;
    return xml::read(document, text) && walk(document, delegate);
}

}  // namespace engine
