#include "engine/platform/XmlSax.h"

#include <cstring>

#include "engine/platform/XmlText.h"

namespace engine {

namespace {

/// Visits the tree in document order through its links, never recursing: enter(element) before
/// the element's content, text(node) for each node of text or CDATA (the only other nodes a
/// parse keeps), leave(element) after. Stops, answering false, as soon as enter answers false.
template <typename Enter, typename Text, typename Leave>
bool visit(const pugi::xml_document& document, Enter enter, Text text, Leave leave) {
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() != pugi::node_element) {
            text(node);
        } else {
            if (!enter(node)) return false;
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            leave(node);
        }
        // On to the next node in document order, leaving the elements finished on the way.
        while (!node.next_sibling()) {
            node = node.parent();
            if (node.type() == pugi::node_document) return true;
            leave(node);
        }
        node = node.next_sibling();
    }
    return true;
}

}  // namespace

bool XmlSax::parse(std::string_view text, XmlSaxDelegate& delegate) {
    pugi::xml_document document;
    if (!xml::read(document, text)) return false;
    // A first visit only measures: a document too deep gives no events at all.
    size_t depth = 0;
    const bool shallow = visit(
        document, [&](const pugi::xml_node&) { return ++depth <= MAX_DEPTH; }, [](const pugi::xml_node&) {},
        [&](const pugi::xml_node&) { --depth; });
    if (!shallow) return false;
    visit(
        document,
        [&](const pugi::xml_node& element) {
            delegate.startElement(element.name());
            return true;
        },
        [&](const pugi::xml_node& node) {
            const char* value = node.value();
            delegate.textHandler(value, std::strlen(value));
        },
        [&](const pugi::xml_node& element) { delegate.endElement(element.name()); });
    return true;
}

}  // namespace engine
