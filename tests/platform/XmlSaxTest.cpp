/*
 * Feeds documents to XmlSax::parse and compares both its result and the exact sequence of
 * callbacks with what is expected. A Recorder turns each callback into one string, so a whole walk
 * can be compared as a list. One test goes through a table of small documents, accepted and
 * refused; the other builds deeply nested ones to pin the limit at XmlSax::MAX_DEPTH. A malformed
 * document must give no events, while one nested too deeply gives events up to the limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/XmlSax.h"

using engine::XmlSax;

namespace {

/// Records the events as "<name", ">name" and "'text'".
struct Recorder : engine::XmlSaxDelegate {
    void startElement(const char* name) override { events.push_back(std::string("<") + name); }
    void endElement(const char* name) override { events.push_back(std::string(">") + name); }
    // The length bounds the text, so nothing here relies on a terminating zero. Each call becomes
    // an entry of its own: text on either side of a comment is recorded as 'x' and 'z', not as
    // 'xz'.
    void textHandler(const char* text, size_t length) override {
        events.push_back("'" + std::string(text, length) + "'");
    }
    std::vector<std::string> events;
};

}  // namespace

TEST(XmlSaxTest, WalksElementsAndDecodedTextInDocumentOrder) {
    struct Case {
        const char* name;
        // A std::string made with an explicit length can carry a zero byte: the case that passes
        // 10 bytes holds "<a>x", the zero and "y</a>", where a plain literal would end after the
        // x.
        std::string text;
        bool wellFormed;
        std::vector<std::string> events;
    } cases[] = {
        {"nested with attributes and entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist/>\n<a x=\"1\"><b>x &amp; &lt;y&gt; &#1046;</b><!-- c "
         "--><c/>"
         "<d> keep  spaces </d></a>",
         true,
         {"<a", "<b", "'x & <y> Ж'", ">b", "<c", ">c", "<d", "' keep  spaces '", ">d", ">a"}},
        {"cdata", "<s><![CDATA[1 < 2]]></s>", true, {"<s", "'1 < 2'", ">s"}},
        {"two roots", "<a/><b/>", true, {"<a", ">a", "<b", ">b"}},
        {"unclosed", "<a><b></b>", false, {}},
        {"mismatched", "<a></b>", false, {}},
        {"empty", "", false, {}},
        {"text only", "hello", false, {}},
        {"whitespace-only text as all of an element's content",
         "<a><b> </b><c>\t</c><d>\n</d></a>",
         true,
         {"<a", "<b", "' '", ">b", "<c", "'\t'", ">c", "<d", "'\n'", ">d", ">a"}},
        {"whitespace-only text beside other content is dropped",
         "<a> <b>x</b>\n<c><![CDATA[y]]> </c></a>",
         true,
         {"<a", "<b", "'x'", ">b", "<c", "'y'", ">c", ">a"}},
        {"line ends read as line feeds",
         "<a>x\r\ny\rz<![CDATA[\r\n]]></a>",
         true,
         {"<a", "'x\ny\nz'", "'\n'", ">a"}},
        {"text around a comment", "<a>x<!-- y -->z</a>", true, {"<a", "'x'", "'z'", ">a"}},
        {"hexadecimal reference", "<a>&#x1F600;</a>", true, {"<a", "'\xF0\x9F\x98\x80'", ">a"}},
        {"internal subset with a quoted bracket",
         "<!DOCTYPE a [<!ENTITY x \"]>\">]><a/>",
         true,
         {"<a", ">a"}},
        {"byte order mark", "\xEF\xBB\xBF<a>x</a>", true, {"<a", "'x'", ">a"}},
        {"attributes are not reported", "<a x='1' y=\"&lt;\"/>", true, {"<a", ">a"}},
        // Not well-formed, but read as most XML readers do.
        {"unknown entity stays as written", "<a>&nbsp;</a>", true, {"<a", "'&nbsp;'", ">a"}},
        {"unterminated reference stays as written", "<a>&amp</a>", true, {"<a", "'&amp'", ">a"}},
        {"text ends at a reference to zero", "<a>x&#0;y</a>", true, {"<a", "'x'", ">a"}},
        {"angle bracket in an attribute", "<a x=\"<\"/>", true, {"<a", ">a"}},
        {"text after the root is skipped", "<a/>x", true, {"<a", ">a"}},
        // Not well-formed: no events at all.
        {"attribute without a value", "<a x/>", false, {}},
        {"fault after the first elements", "<a><b>text</b><c></a>", false, {}},
        {"zero byte inside an element", std::string("<a>x\0y</a>", 10), false, {}},
        {"truncated start tag", "<a><b x=\"1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        EXPECT_EQ(XmlSax::parse(c.text, recorder), c.wellFormed);
        // Checked for refused documents too: for "<a><b>text</b><c></a>" the list must stay empty,
        // so the fault near the end has to be found before the first event goes out.
        EXPECT_EQ(recorder.events, c.events);
    }
}

TEST(XmlSaxTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<a>";
    for (int i = 0; i < 100000; ++i) text += "</a>";
    Recorder recorder;
    EXPECT_FALSE(XmlSax::parse(text, recorder));
    // The walk stops at the first element too deep: no event beyond it.
    EXPECT_EQ(recorder.events.size(), XmlSax::MAX_DEPTH);

    auto nested = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) text += "<a>";
        for (size_t i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    Recorder deepest;
    // Exactly MAX_DEPTH levels are accepted and one more is refused, which pins the limit from
    // both sides.
    EXPECT_TRUE(XmlSax::parse(nested(XmlSax::MAX_DEPTH), deepest));
    // Each level gives a start and an end event.
    EXPECT_EQ(deepest.events.size(), 2 * XmlSax::MAX_DEPTH);
    Recorder tooDeep;
    EXPECT_FALSE(XmlSax::parse(nested(XmlSax::MAX_DEPTH + 1), tooDeep));
    // These are all start events: the element at level MAX_DEPTH + 1 ends the walk before anything
    // has closed.
    EXPECT_EQ(tooDeep.events.size(), XmlSax::MAX_DEPTH);
}
