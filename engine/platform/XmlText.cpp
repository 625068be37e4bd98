#include "engine/platform/XmlText.h"

namespace engine::xml {

namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// True for the bytes appendEscaped does not copy as they are.
bool needsEscape(unsigned char c, Place place) {
    return c < 0x20 || c == '&' || c == '<' || c == '>' || (c == '"' && place == Place::AttributeValue);
}

void appendReference(std::string& out, unsigned char c) {
    out += "&#";
    if (c >= 10) out += char('0' + c / 10);
    out += char('0' + c % 10);
    out += ';';
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text, Place place) {
    bool onlySpace = !text.empty();
    for (char c : text) onlySpace = onlySpace && isXmlSpace(c);
    size_t run = 0;  // start of the bytes not yet appended
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c, place) && !(onlySpace && c == ' ')) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";  // also keeps "]]>" out of element content
                break;
            case '"':
                out += "&quot;";
                break;
            case 0:
                break;
            default:
                appendReference(out, c);
        }
    }
    out.append(text.data() + run, text.size() - run);
}

bool read(pugi::xml_document& document, std::string_view text) {
    // No attribute white-space conversion: values keep a raw tab or line feed as they were.
    constexpr unsigned options =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
    return document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8).status ==
           pugi::status_ok;
}

}  // namespace engine::xml
