#include "engine/platform/XmlSax.h"

#include <tinyxml2.h>

#include <cstring>

namespace engine {

bool XmlSax::parse(std::string_view text, XmlSaxDelegate& delegate) {
    if (text.empty()) return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return false;

    // Pre-order walk with parent links instead of recursion.
    const tinyxml2::XMLNode* node = document.FirstChild();
    while (node) {
        if (const tinyxml2::XMLElement* element = node->ToElement()) {
            delegate.startElement(element->Name());
            if (element->FirstChild()) {
                node = element->FirstChild();
                continue;
            }
            delegate.endElement(element->Name());
        } else if (const tinyxml2::XMLText* textNode = node->ToText()) {
            const char* value = textNode->Value();
            delegate.textHandler(value, std::strlen(value));
        }
        // Climb until a node with a next sibling, closing the elements left on the way.
        while (node && !node->NextSibling()) {
            node = node->Parent();
            if (node && node != &document) {
                if (const tinyxml2::XMLElement* parent = node->ToElement())
                    delegate.endElement(parent->Name());
            } else {
                node = nullptr;
            }
        }
        if (node) node = node->NextSibling();
    }
    return true;
}

}  // namespace engine
