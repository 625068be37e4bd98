#pragma once
// XmlText: what the XML files we keep (plists, "UserDefaults.xml") share: one escaper whose text
// every XML reader gives back exactly, and one way to read a document into a pugixml tree.
//
//     std::string out = "<key>";
//     engine::xml::appendEscaped(out, key, engine::xml::Place::Content);
//     pugi::xml_document document;
//     if (engine::xml::read(document, text)) ...;
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace engine::xml {

/// Where escaped text goes.
enum class Place {
    Content,         // between tags
    AttributeValue,  // between double quotes
};

/// Appends `text` escaped: & < > as entities, and " too in an attribute value (in content it
/// stays as it is, as do apostrophes); every control character as a character reference (tab,
/// line feed and carriage return too: readers turn them into spaces in attributes and a carriage
/// return into a line feed everywhere); the spaces of a text that is only white space as
/// references as well (many readers drop such text); a zero byte left out, as XML cannot hold
/// one. Other bytes, UTF-8 included, are copied as they are.
void appendEscaped(std::string& out, std::string_view text, Place place);

/// Parses `text` into `document`: entities and character references decoded, CDATA sections
/// and text that is only white space kept as text nodes when it is all of an element's content
/// (beside other content it is indentation, and dropped: half the parse time otherwise), line ends read as
/// "\n" (in CDATA too), attribute values otherwise as written; comments, processing instructions and the
/// DOCTYPE skipped. True when the whole text is well-formed; on a fault `document` holds the tree up to it,
/// which a reader must not trust (the last element may have half its attributes).
bool read(pugi::xml_document& document, std::string_view text);

}  // namespace engine::xml
