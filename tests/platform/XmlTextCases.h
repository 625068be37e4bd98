#pragma once
// Awkward texts for the XML files we keep: each suite that writes one (plists, UserDefaults.xml)
// stores every text as a key and as a value and checks what reads back.
#include <string>
#include <vector>

namespace xml_text_cases {

struct Case {
    const char* name;
    std::string text;
    std::string readBack;  // what a reader gives back: the text itself, but for a zero byte
};

inline const std::vector<Case>& awkwardTexts() {
    static const std::vector<Case> cases = [] {
        std::vector<Case> list = {
            {"ampersand", "&", ""},
            {"angle brackets", "<a>", ""},
            {"double quote", "\"", ""},
            {"apostrophe", "'", ""},
            {"all markup characters", "a & b < c > d \"e\" 'f'", ""},
            {"entity-looking text", "&amp; &lt; &#32; &#x41; &nbsp;", ""},
            {"end of a CDATA section", "]]>", ""},
            {"a whole CDATA section", "<![CDATA[x]]>", ""},
            {"comment-looking text", "<!-- no -->", ""},
            {"tab", "\t", ""},
            {"line feed", "\n", ""},
            {"carriage return", "\r", ""},
            {"carriage return and line feed", "a\r\nb", ""},
            {"other control characters", "\x01x\x1f\x7f", ""},
            {"non-ASCII", "Привет, мир · 😀 · é", ""},
            {"one space", " ", ""},
            {"only spaces", "   ", ""},
            {"only white space of each kind", " \t\n\r ", ""},
            {"leading and trailing spaces", "  padded  ", ""},
            {"leading and trailing line ends", "\nlines\r\n", ""},
            {"empty", "", ""},
            {"zero byte", std::string("a\0b", 3), "ab"},
        };
        for (Case& c : list)
            if (c.readBack.empty() && c.text.find('\0') == std::string::npos) c.readBack = c.text;
        return list;
    }();
    return cases;
}

}  // namespace xml_text_cases
