/*
 * Checks engine::xml::appendEscaped from two sides: the exact characters it writes, and whether
 * they survive a reader. The first test compares its output with a table, for element content and
 * for attribute values. The second writes each shared awkward text into both places of one small
 * document, parses that with engine::xml::read and compares what comes back.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/XmlText.h"
#include "tests/platform/XmlTextCases.h"

namespace {

using engine::xml::Place;

// The brackets make spaces at either end visible, and the opening one shows that the output is
// added after what the string already holds.
std::string escaped(std::string_view text, Place place) {
    std::string out = "[";
    engine::xml::appendEscaped(out, text, place);
    return out + "]";
}

}  // namespace

TEST(XmlTextTest, EscapesWhatAReaderWouldChange) {
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    } cases[] = {
        {"plain text is copied", "plain text", "[plain text]"},
        {"markup characters", "a&b<c>d\"e'f", "[a&amp;b&lt;c&gt;d\"e'f]"},
        {"end of a CDATA section", "]]>", "[]]&gt;]"},
        {"tab, line feed and carriage return", "a\tb\nc\rd", "[a&#9;b&#10;c&#13;d]"},
        {"other control characters", "\x01\x1f", "[&#1;&#31;]"},
        {"a zero byte is left out", std::string("a\0b", 3), "[ab]"},
        {"spaces within text stay", "  a  b  ", "[  a  b  ]"},
        {"a text of only spaces", "  ", "[&#32;&#32;]"},
        {"a text of only white space", " \n", "[&#32;&#10;]"},
        {"non-ASCII and DEL are copied", "Ж😀\x7f", "[Ж😀\x7f]"},
        {"empty", "", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escaped(c.text, Place::Content), c.written);
        // An attribute value differs only in its quotes.
        std::string inAttribute = c.written;
        // Six is the length of "&quot;", so the search goes on behind the replacement: d"e'f
        // becomes d&quot;e'f, with the apostrophe unchanged.
        for (size_t at = 0; (at = inAttribute.find('"', at)) != std::string::npos; at += 6)
            inAttribute.replace(at, 1, "&quot;");
        EXPECT_EQ(escaped(c.text, Place::AttributeValue), inAttribute);
    }
}

TEST(XmlTextTest, EveryAwkwardTextReadsBackFromTextAndAttribute) {
    for (const auto& c : xml_text_cases::awkwardTexts()) {
        SCOPED_TRACE(c.name);
        std::string document = "<e a=\"";
        engine::xml::appendEscaped(document, c.text, Place::AttributeValue);
        document += "\">";
        engine::xml::appendEscaped(document, c.text, Place::Content);
        document += "</e>";
        pugi::xml_document tree;
        // A document that cannot be read ends the test here, since the lookups below need its
        // tree.
        ASSERT_TRUE(engine::xml::read(tree, document)) << document;
        const pugi::xml_node element = tree.document_element();
        EXPECT_EQ(element.attribute("a").value(), c.readBack);
        EXPECT_EQ(element.text().get(), c.readBack);
    }
}
