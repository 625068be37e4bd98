/*
 * Checks how Variant maps and vectors are written as XML property lists and read back. The first
 * tests compare the written text character by character, later ones go through round trips,
 * hand-written input, damaged input and the nesting limit. The last group exchanges files with
 * Python's plistlib as an independent reader and writer, and uses JsonValueConverter to bring
 * Python's answer back as a Variant. Those tests need a POSIX shell with python3 on its path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Support/data/JsonValueConverter.h"
#include "Support/data/ValueSerialization.h"
#include "tests/TestSupport.h"
#include "tests/platform/XmlTextCases.h"

using engine::Variant;
using engine::VariantMap;
using engine::VariantVector;
using namespace ValueSerialization;

namespace {

// The exact text expected before the root container. It ends just after the opening plist tag, so
// a case spells out the body alone.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "\n"
    "<plist version=\"1.0\">\n";

// The body goes in without escaping or added line breaks, so cases can pass broken markup, and
// those that compare written text must carry their own indentation.
std::string plist(const std::string& body) {
    return kHead + body + "</plist>\n";
}

// With an empty close the elements stay open, which gives the unclosed input of the nesting test.
std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

// Floats are written with seven digits after the point and doubles with sixteen. Empty containers
// collapse to one tag, but an empty string keeps its pair. Kinds with no property list form (null,
// byte, integer-keyed map) leave a key without a value. Whitespace-only text and carriage returns
// become character references, since an XML reader turns a raw carriage return into a line feed.
TEST(ValueSerializationTest, WritesTheDocumentShape) {
    struct Case {
        const char* name;
        VariantMap map;
        std::string body;
    } cases[] = {
        {"single integer",
         {{"Key", Variant(1)}},
         "    <dict>\n        <key>Key</key>\n        <integer>1</integer>\n    </dict>\n"},
        {"empty map", {}, "    <dict/>\n"},
        {"float",
         {{"a", Variant(0.25f)}},
         "    <dict>\n        <key>a</key>\n        <real>0.2500000</real>\n    </dict>\n"},
        {"double",
         {{"d", Variant(1.5)}},
         "    <dict>\n        <key>d</key>\n        <real>1.5000000000000000</real>\n    </dict>\n"},
        {"booleans, empty string and escapes",
         {{"t", Variant(true)},
          {"f", Variant(false)},
          {"s", Variant("")},
          {"x<&>", Variant("a<b & \"c\" 'd'>")}},
         "    <dict>\n        <key>t</key>\n        <true/>\n        <key>f</key>\n        <false/>\n"
         "        <key>s</key>\n        <string></string>\n        <key>x&lt;&amp;&gt;</key>\n"
         "        <string>a&lt;b &amp; \"c\" 'd'&gt;</string>\n    </dict>\n"},
        {"null, byte and integer-keyed map leave a lone key",
         {{"n", Variant()},
          {"b", Variant(static_cast<unsigned char>(3))},
          {"i", Variant(engine::VariantIntMap{{1, Variant(2)}})}},
         "    <dict>\n        <key>n</key>\n        <key>b</key>\n        <key>i</key>\n    </dict>\n"},
        {"nested containers",
         {{"v", Variant(VariantVector{Variant(VariantMap{}), Variant(VariantVector{}), Variant(-7)})}},
         "    <dict>\n        <key>v</key>\n        <array>\n            <dict/>\n            <array/>\n"
         "            <integer>-7</integer>\n        </array>\n    </dict>\n"},
        {"whitespace-only and carriage return",
         {{"w", Variant(" \n")}, {"r", Variant("a\rb")}},
         "    <dict>\n        <key>w</key>\n        <string>&#32;&#10;</string>\n        <key>r</key>\n"
         "        <string>a&#13;b</string>\n    </dict>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole text is compared, so four spaces per level and the order of the map's entries
        // are part of the format.
        EXPECT_EQ(dataForValueMap(c.map), plist(c.body));
    }
    // In a vector a null leaves no trace at all, so elements after one would move up by a position
    // when read back.
    EXPECT_EQ(dataForValueVector({Variant(1), Variant()}),
              plist("    <array>\n        <integer>1</integer>\n    </array>\n"));
    EXPECT_EQ(dataForValueVector({}), plist("    <array/>\n"));
}

// Three entries do not come back as they went in: the float, the double with nine decimals and the
// null. The rest must survive, including the empty key and text with carriage returns.
TEST(ValueSerializationTest, ReadsBackWhatItWrites) {
    VariantMap inner{{"name", Variant("Ирина <&> \"q\"")}, {"count", Variant(3)}};
    VariantMap map{
        {"float", Variant(0.25f)},
        {"double", Variant(0.123456789)},
        {"negative", Variant(-2.5)},
        {"big", Variant(2147483647)},
        {"small", Variant(-2147483647 - 1)},
        {"yes", Variant(true)},
        {"no", Variant(false)},
        {"empty", Variant("")},
        {"", Variant("empty key")},
        {"spaces", Variant("  \t\n ")},
        {"lines", Variant("a\r\nb\rc\n")},
        {"list",
         Variant(VariantVector{Variant(inner), Variant(inner), Variant(VariantVector{}), Variant("x")})},
        {"nothing", Variant()},
        {"map", Variant(VariantMap{{"deeper", Variant(VariantMap{{"k", Variant(1)}})}})},
    };
    VariantMap expected = map;
    // Reals are read as doubles whatever they were before. 0.25 is exact in both types, so its
    // value does not change.
    expected.set("float", Variant(0.25));
    // The reader keeps seven digits after the point and cuts the others without rounding.
    expected.set("double", Variant(0.1234567));
    // The null is written as a key with no value, directly followed by the key "map". The reader
    // gives the next value to the later key, so "nothing" disappears and "map" is not disturbed.
    expected.erase("nothing");

    VariantMap back = valueMapFromData(dataForValueMap(map));
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back.at("float").getType(), Variant::Type::Double);
    EXPECT_EQ(back.at("big").getType(), Variant::Type::Integer);
    // Order is checked against a written-out list, so the test does not depend on whether map
    // equality looks at it.
    std::vector<std::string> order;
    for (const auto& entry : back) order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<std::string>{"float", "double", "negative", "big", "small", "yes", "no",
                                               "empty", "", "spaces", "lines", "list", "map"}));

    // The same rules hold for a vector root: a nested map survives and the float 2.0f returns as a
    // double.
    VariantVector vector{Variant(1), Variant(VariantMap{{"a", Variant("b")}}), Variant(2.0f)};
    EXPECT_EQ(valueVectorFromData(dataForValueVector(vector)),
              (VariantVector{Variant(1), Variant(VariantMap{{"a", Variant("b")}}), Variant(2.0)}));
}

TEST(ValueSerializationTest, RealsKeepTheirValueOverRepeatedSaves) {
    // Sixteen digits after the point, of which only those the value needs are not zeros; a
    // reader keeps seven, so the second save writes what the first read.
    struct Case {
        const char* name;
        double value;
        // The digits expected between the real tags on the first save.
        std::string written;
        // What the reader makes of those digits. For one third, 0.3333333333333333 is written and
        // 0.3333333 is read.
        double readBack;
    } cases[] = {
        {"a decimal below its double", 7.255, "7.2550000000000000", 7.255},
        {"a decimal above its double", 0.1, "0.1000000000000000", 0.1},
        {"more than seven digits", 0.123456789, "0.1234567890000000", 0.1234567},
        {"sixteen digits", 1.0 / 3.0, "0.3333333333333333", 0.3333333},
        {"beyond sixteen digits", 2.0 / 3.0 * 1e-10, "0.0000000000666667", 0.0},
        {"below the sixteenth digit", 1e-20, "0.0000000000000000", 0.0},
        {"large", 2.5e20, "250000000000000000000.0000000000000000", 2.5e20},
        {"whole and negative", -42.0, "-42.0000000000000000", -42.0},
        {"a timestamp", 1766707200.125, "1766707200.1250000000000000", 1766707200.125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wrapped in a vector because the writer takes a container as its root.
        const std::string text = dataForValueVector({Variant(c.value)});
        EXPECT_NE(text.find("<real>" + c.written + "</real>"), std::string::npos) << text;
        const VariantVector once = valueVectorFromData(text);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(once.size(), 1u);
        // An exact comparison: the reader must arrive at the very double that the shortened
        // literal denotes.
        EXPECT_EQ(once[0].asDouble(), c.readBack);
        // Precision is lost in the first read and no further: 0.3333333 is saved with zeros after
        // its seven digits and reads as the same double.
        EXPECT_EQ(valueVectorFromData(dataForValueVector(once)), once);
    }
}

// Integers take leading spaces, a sign and digits, ignore the tail, and stop at the ends of the
// 32-bit range. Reals are cut by the digits as written, not by size: 1.2345678901e-05 keeps seven
// digits after its point and then its exponent, giving 1.2345678e-05. Text without digits gives
// zero, not a skipped value.
TEST(ValueSerializationTest, ReadsScalarTextLikeTheCLibrary) {
    struct Case {
        const char* name;
        std::string element;
        Variant expected;
    } cases[] = {
        {"integer with a tail", "<integer>12abc</integer>", Variant(12)},
        {"integer with spaces and sign", "<integer>  -42</integer>", Variant(-42)},
        {"integer without digits", "<integer>abc</integer>", Variant(0)},
        {"integer above the range", "<integer>99999999999</integer>", Variant(2147483647)},
        {"integer below the range", "<integer>-99999999999</integer>", Variant(-2147483647 - 1)},
        {"real cut after seven digits", "<real>0.123456789</real>", Variant(0.1234567)},
        {"real without a point", "<real>3</real>", Variant(3.0)},
        {"real with an exponent", "<real>1.5e3</real>", Variant(1500.0)},
        {"real with long digits and an exponent", "<real>1.2345678901e-05</real>", Variant(1.2345678e-05)},
        {"real garbage", "<real>x</real>", Variant(0.0)},
        {"string with entities", "<string>&lt;&amp;&#1046;&gt;</string>", Variant("<&Ж>")},
        {"whitespace-only text", "<string> \n </string>", Variant(" \n ")},
        {"string in pieces", "<string>a<![CDATA[<b>]]>c</string>", Variant("a<b>c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The element sits under a key because scalars outside a container are ignored.
        VariantMap map = valueMapFromData(plist("<dict><key>v</key>" + c.element + "</dict>"));
        EXPECT_EQ(map.at("v"), c.expected);
        // Tells an integer 3 from a real 3.0, which the value alone might not.
        EXPECT_EQ(map.at("v").getType(), c.expected.getType());
    }
}

// Text around a CDATA section or a comment is joined into one string, for keys as well as values.
// A raw carriage return and line feed reads as one line feed. 4294967296 is 2^32 and must come out
// as the largest integer; simply dropping its high bits would give 0. 2.718281828 is cut to
// 2.7182818.
TEST(ValueSerializationTest, WhitespaceAndPiecedTextReadAsWritten) {
    // Raw text as other writers leave it (no character references), then our own writer's form.
    struct Case {
        const char* name;
        std::string body;
        VariantMap expected;
    } cases[] = {
        {"string of one space", "<dict><key>s</key><string> </string></dict>", {{"s", Variant(" ")}}},
        {"string of a tab", "<dict><key>s</key><string>\t</string></dict>", {{"s", Variant("\t")}}},
        {"string of a line break", "<dict><key>s</key><string>\n</string></dict>", {{"s", Variant("\n")}}},
        {"carriage return and line feed read as one line break",
         "<dict><key>s</key><string>\r\n</string></dict>",
         {{"s", Variant("\n")}}},
        {"whitespace-only keys stay apart",
         "<dict><key></key><integer>1</integer><key> </key><integer>2</integer><key>\t</key>"
         "<integer>3</integer></dict>",
         {{"", Variant(1)}, {" ", Variant(2)}, {"\t", Variant(3)}}},
        {"key split by a CDATA section",
         "<dict><key>a<![CDATA[b]]></key><true/></dict>",
         {{"ab", Variant(true)}}},
        {"key split by a comment", "<dict><key>a<!-- c -->b</key><true/></dict>", {{"ab", Variant(true)}}},
        {"key of a character reference and text",
         "<dict><key>&#32;x</key><true/></dict>",
         {{" x", Variant(true)}}},
        {"integer beyond 32 bits is held to the range",
         "<dict><key>i</key><integer>4294967296</integer></dict>",
         {{"i", Variant(2147483647)}}},
        {"real beyond seven decimals is cut",
         "<dict><key>r</key><real>2.718281828</real></dict>",
         {{"r", Variant(2.7182818)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VariantMap read = valueMapFromData(plist(c.body));
        EXPECT_EQ(read, c.expected);
        // If whitespace-only keys were trimmed or mixed up, entries would replace one another and
        // the count would drop.
        EXPECT_EQ(read.size(), c.expected.size());
        // What we write of it reads back the same.
        EXPECT_EQ(valueMapFromData(dataForValueMap(read)), c.expected);
    }
    // Keys made of whitespace, among them one with a carriage return, come back unchanged because
    // the writer uses character references for them.
    const VariantMap keys{{"", Variant(1)}, {" ", Variant(2)}, {"\t", Variant(3)}, {"\n \r", Variant(4)}};
    EXPECT_EQ(valueMapFromData(dataForValueMap(keys)), keys);
    const VariantVector spaces{Variant(" "), Variant("\t"), Variant("\n"), Variant(" \t\r\n ")};
    EXPECT_EQ(valueVectorFromData(dataForValueVector(spaces)), spaces);
}

// Two outcomes are kept apart. Text that is not well-formed XML gives an empty map, even when
// complete entries came before the error, as with the mismatched tags. Well-formed text with
// unexpected content loses just that content: unknown kinds go together with their keys, scalars
// outside a container are ignored, and the first root of the wanted kind counts.
TEST(ValueSerializationTest, MalformedInputGivesAnEmptyOrPartialResult) {
    // A valid document that the truncated and zero-byte cases damage. Offset 200 lies beyond the
    // header, so the zero byte lands in the body.
    const std::string sound =
        dataForValueMap({{"a", Variant(1)}, {"b", Variant(VariantVector{Variant("x")})}});
    struct Case {
        const char* name;
        std::string text;
        VariantMap expected;
    } cases[] = {
        {"empty text", "", {}},
        {"truncated", sound.substr(0, sound.size() / 2), {}},
        {"garbage", "\x01\xfe not xml <<<", {}},
        {"mismatched tags", plist("<dict><key>a</key><integer>1</integer></array>"), {}},
        {"zero byte inside", sound.substr(0, 200) + std::string(1, '\0') + sound.substr(200), {}},
        {"array root when a map is asked for", plist("<array><dict><key>a</key><true/></dict></array>"), {}},
        {"unknown kinds are skipped",
         plist("<dict><key>d</key><date>2020-01-01T00:00:00Z</date><key>x</key><data>AAAA</data><key>i</key>"
               "<integer>4</integer></dict>"),
         {{"i", Variant(4)}}},
        {"scalars outside a container",
         plist("<string>s</string><true/><dict><key>k</key><false/></dict>"),
         {{"k", Variant(false)}}},
        {"empty key element",
         plist("<dict><key>a</key><integer>1</integer><key></key><integer>2</integer></dict>"),
         {{"a", Variant(1)}, {"", Variant(2)}}},
        {"repeated key replaces in place",
         plist("<dict><key>a</key><integer>1</integer><key>b</key><true/><key>a</key><string>z</string></"
               "dict>"),
         {{"a", Variant("z")}, {"b", Variant(true)}}},
        {"second root dict is dropped",
         plist("<dict><key>a</key><integer>1</integer></dict><dict><key>b</key><integer>2</integer></dict>"),
         {{"a", Variant(1)}}},
        {"container replacing a closed one",
         plist("<dict><key>a</key><array><integer>1</integer></array><key>a</key><dict><key>b</key><true/></"
               "dict>"
               "<key>a</key><string>s</string></dict><array><string>t</string></array>"),
         {{"a", Variant("s")}}},
    };
    // In the last case one key holds an array, then a dict, then a string. The string stays, and
    // neither closed container nor the array after the root may leave anything behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valueMapFromData(c.text), c.expected);
    }
    // The root is a dict, so asking for a vector gives nothing, although an array is stored under
    // "b".
    EXPECT_TRUE(valueVectorFromData(sound).empty());
    EXPECT_TRUE(valueVectorFromData("").empty());
    // The integer after the closed root array is not added to it.
    EXPECT_EQ(valueVectorFromData(plist("<array><integer>1</integer></array><integer>2</integer>")),
              (VariantVector{Variant(1)}));
}

// Every text is used once as a value and once as a key, since both go through escaping. Where a
// text cannot return as it was, the case states in readBack what to expect instead.
TEST(ValueSerializationTest, AwkwardTextsReadBackAsKeysAndStrings) {
    for (const auto& c : xml_text_cases::awkwardTexts()) {
        SCOPED_TRACE(c.name);
        const VariantMap written{{"value", Variant(c.text)}, {c.text, Variant("key")}};
        const VariantMap expected{{"value", Variant(c.readBack)}, {c.readBack, Variant("key")}};
        EXPECT_EQ(valueMapFromData(dataForValueMap(written)), expected) << dataForValueMap(written);
        EXPECT_EQ(valueVectorFromData(dataForValueVector({Variant(c.text)})),
                  VariantVector{Variant(c.readBack)});
    }
}

// Input far beyond the limit must give an empty result, not a partial one, and must not crash.
// Ninety levels are still read, so the refusal does not come too early.
TEST(ValueSerializationTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    } cases[] = {
        {"arrays 100000 deep", plist(nested("<array>", "</array>", 100000, "<integer>1</integer>")), false},
        {"dicts 100000 deep", plist(nested("<dict><key>k</key>", "</dict>", 100000, "")), false},
        {"unclosed 100000 deep", nested("<array>", "", 100000, ""), false},
        {"arrays 90 deep", plist(nested("<array>", "</array>", 90, "<integer>1</integer>")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused document gives an empty vector, while an accepted one holds at least the next
        // inner array.
        EXPECT_EQ(!valueVectorFromData(c.text).empty(), c.readable);
        // Empty for each row, though for different reasons: the dicts are too deep, and the 90
        // arrays are readable but have the wrong root for a map.
        EXPECT_TRUE(valueMapFromData(c.text).empty());
    }

    // Direct SAX input is held to MAX_DEPTH too, whatever the XML library allows.
    ValueDeserializer reader(ValueDeserializer::RootKind::Vector);
    // One array more than allowed, with every element closed again. The whole result is dropped,
    // not cut off at the limit.
    for (size_t i = 0; i < MAX_DEPTH + 1; ++i) reader.startElement("array");
    for (size_t i = 0; i < MAX_DEPTH + 1; ++i) reader.endElement("array");
    EXPECT_TRUE(reader.takeRootVector().empty());
    ValueDeserializer shallow(ValueDeserializer::RootKind::Vector);
    // Exactly MAX_DEPTH arrays are accepted. The root then has size 1 because it holds just the
    // next array.
    for (size_t i = 0; i < MAX_DEPTH; ++i) shallow.startElement("array");
    for (size_t i = 0; i < MAX_DEPTH; ++i) shallow.endElement("array");
    EXPECT_EQ(shallow.takeRootVector().size(), 1u);

    // One empty array wrapped MAX_DEPTH times makes MAX_DEPTH + 1 levels, which the writer answers
    // with an empty text. Taking off the outermost one leaves MAX_DEPTH levels, and those are
    // written.
    Variant deep = Variant(VariantVector{});
    for (size_t i = 0; i < MAX_DEPTH; ++i) deep = Variant(VariantVector{deep});
    EXPECT_EQ(dataForValueVector(deep.asVector()), "");
    EXPECT_NE(dataForValueVector(deep.asVector()[0].asVector()), "");
}

// [SECTION] Interoperability with Python's plistlib

namespace {

// Runs a script with python3 and returns what it prints. Arguments are put between single quotes
// for the shell, so they must not contain one themselves. A failure comes back as text with a
// prefix, which matches neither the expected "ok" nor valid JSON, so callers need no separate
// status.
std::string runPython(const std::string& script, const std::vector<std::string>& arguments) {
    testing_support::ScratchDir dir("ringshot-plistlib");
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before Python opens it.
    std::ofstream(dir.file("check.py")) << script;
    std::string command = "python3 '" + dir.file("check.py") + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    // Error output joins the normal output, so a Python traceback shows up in the failing test's
    // message.
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string output;
    char buffer[4096];
    // The pipe is read to its end before pclose, which waits for the process; waiting first could
    // hang on a script that fills the pipe. The count is passed to append because the buffer is
    // not zero-terminated.
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    int status = pclose(pipe);
    return status == 0 ? output : "python3 failed: " + output;
}

// The sample shared by both directions of the exchange: both ends of the integer range, nested and
// empty containers, non-ASCII keys and text, quotes and plain spaces. It holds no null, which a
// property list has no form for. The reals are exact in binary, so no rounding blurs the
// comparison.
VariantMap interopSample() {
    return {
        {"text", Variant("a < b && c > d, Привет, мир")},
        {"integers",
         Variant(VariantVector{Variant(0), Variant(-17), Variant(2147483647), Variant(-2147483647 - 1)})},
        {"reals", Variant(VariantVector{Variant(0.5), Variant(-1234.25), Variant(0.125f)})},
        {"flags", Variant(VariantMap{{"on", Variant(true)}, {"off", Variant(false)}})},
        {"nested", Variant(VariantMap{
                       {"list", Variant(VariantVector{Variant(VariantMap{{"ключ", Variant("значение")}}),
                                                      Variant(VariantVector{}), Variant(VariantMap{})})}})},
        {"quotes", Variant("\"double\" 'single'")},
        {"spaces", Variant("   ")},
    };
}

}  // namespace

// The path runs from our writer to plistlib, then as JSON through Python's output and our JSON
// converter. A failure can therefore lie in either converter, and the output is printed to tell
// which.
TEST(ValueSerializationTest, PlistlibReadsWhatWeWrite) {
    testing_support::ScratchDir dir("ringshot-plist");
    // Binary mode keeps line ends as written, and the file is closed at the end of the statement,
    // before Python reads it.
    std::ofstream(dir.file("ours.plist"), std::ios::binary) << dataForValueMap(interopSample());
    const std::string script =
        "import json, plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    value = plistlib.load(f)\n"
        "sys.stdout.write(json.dumps(value, ensure_ascii=False))\n";
    std::string output = runPython(script, {dir.file("ours.plist")});
    Variant parsed = JsonValueConverter::fromJsonString(output);
    // If Python failed, the output starts with "python3 failed:", which is not JSON and converts
    // to null, so this check stops the test and shows the message.
    ASSERT_TRUE(parsed.isMap()) << output;
    VariantMap expected = interopSample();
    // The sample holds 0.125 as a float, while JSON numbers with a point arrive as doubles.
    expected.set("reals", Variant(VariantVector{Variant(0.5), Variant(-1234.25), Variant(0.125)}));
    EXPECT_EQ(parsed.asMap(), expected) << output;
}

TEST(ValueSerializationTest, WeReadWhatPlistlibWrites) {
    testing_support::ScratchDir dir("ringshot-plist");
    // Repeats interopSample in Python, so a change to one needs the same change to the other. The
    // reals add two values that Python prints with an exponent. Keys are left unsorted to keep the
    // order of the sample.
    const std::string script =
        "import plistlib, sys\n"
        "value = {\n"
        "    'text': 'a < b && c > d, Привет, мир',\n"
        "    'integers': [0, -17, 2147483647, -2147483648],\n"
        "    'reals': [0.5, -1234.25, 0.125, 1e-05, 2.5e+20],\n"
        "    'flags': {'on': True, 'off': False},\n"
        "    'nested': {'list': [{'ключ': 'значение'}, [], {}]},\n"
        "    'quotes': '\"double\" \\'single\\'',\n"
        "    'spaces': '   ',\n"
        "}\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=False)\n"
        "print('ok')\n";
    // The script prints "ok" as its last step, so a match means the file has been written and
    // closed. It has to come before the file is opened below.
    ASSERT_EQ(runPython(script, {dir.file("theirs.plist")}), "ok\n");
    std::ifstream in(dir.file("theirs.plist"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    VariantMap expected = interopSample();
    // 1e-05 would be lost if seven decimals of its value were kept. It survives because the cut
    // applies to the digits before the exponent.
    expected.set("reals", Variant(VariantVector{Variant(0.5), Variant(-1234.25), Variant(0.125),
                                                Variant(1e-05), Variant(2.5e+20)}));
    EXPECT_EQ(valueMapFromData(text), expected) << text;
}

TEST(ValueSerializationTest, WhitespaceOnlyStringsAndKeysRoundTripThroughPlistlib) {
    // plistlib writes whitespace as it is; we write it as character references. Each side reads
    // the other's text, and what we read of plistlib's goes back to it unchanged.
    testing_support::ScratchDir dir("ringshot-plist");
    // The number of arguments selects the mode. With one path the script writes its value there;
    // with two it loads the second file and compares it with the same value, and does not open the
    // first.
    const std::string script =
        "import plistlib, sys\n"
        "value = {'': ' ', ' ': '\\t', '\\t': '\\n', '\\n': '  \\t \\n ', '  ': ['', ' ', {' ': '\\t\\t'}]}\n"
        "if len(sys.argv) > 2:\n"
        "    with open(sys.argv[2], 'rb') as f:\n"
        "        back = plistlib.load(f)\n"
        "    print('same' if back == value else 'different: %r' % (back,))\n"
        "else:\n"
        "    with open(sys.argv[1], 'wb') as f:\n"
        "        plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=False)\n"
        "    print('ok')\n";
    ASSERT_EQ(runPython(script, {dir.file("theirs.plist")}), "ok\n");
    std::ifstream in(dir.file("theirs.plist"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const VariantMap expected{
        {"", Variant(" ")},
        {" ", Variant("\t")},
        {"\t", Variant("\n")},
        {"\n", Variant("  \t \n ")},
        {"  ",
         Variant(VariantVector{Variant(""), Variant(" "), Variant(VariantMap{{" ", Variant("\t\t")}})})},
    };
    const VariantMap read = valueMapFromData(text);
    EXPECT_EQ(read, expected) << text;

    // Saves what was read from plistlib's file, not the expected map, so the last check covers the
    // full circle.
    std::ofstream(dir.file("ours.plist"), std::ios::binary) << dataForValueMap(read);
    // Python compares with its own original value, so a whitespace error that our reader and
    // writer share would still show.
    EXPECT_EQ(runPython(script, {dir.file("theirs.plist"), dir.file("ours.plist")}), "same\n");
}

TEST(ValueSerializationTest, PlistlibReadsAwkwardTextsAsWeWroteThem) {
    // XML cannot carry control characters other than tab, line feed and carriage return, even as
    // references: plistlib refuses them, as it refuses to write them.
    VariantMap written;
    // Filled next to written, with readBack in place of text, because plistlib sees a text after
    // XML has been applied to it.
    VariantMap expected;
    for (const auto& c : xml_text_cases::awkwardTexts()) {
        bool xmlCanHold = true;
        // Bytes are taken as unsigned so that those of non-ASCII UTF-8 letters count as above
        // 0x20. As signed values they could be negative, and such texts would be skipped.
        for (unsigned char ch : c.readBack)
            xmlCanHold = xmlCanHold && (ch >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r');
        if (!xmlCanHold) continue;
        written.set(c.name, Variant(c.text));
        // The prefix keeps keys made from a text apart from those made from a case name, so
        // neither can overwrite the other.
        written.set("key:" + c.text, Variant(c.name));
        expected.set(c.name, Variant(c.readBack));
        expected.set("key:" + c.readBack, Variant(c.name));
    }
    // Guards against the filter above dropping nearly everything. A case adds at most two entries,
    // so more than 30 entries need at least 16 cases.
    ASSERT_GT(expected.size(), 30u);
    testing_support::ScratchDir dir("ringshot-plist");
    std::ofstream(dir.file("ours.plist"), std::ios::binary) << dataForValueMap(written);
    const std::string script =
        "import json, plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    value = plistlib.load(f)\n"
        "sys.stdout.write(json.dumps(value, ensure_ascii=True))\n";
    const std::string output = runPython(script, {dir.file("ours.plist")});
    const Variant parsed = JsonValueConverter::fromJsonString(output);
    ASSERT_TRUE(parsed.isMap()) << output;
    EXPECT_EQ(parsed.asMap(), expected) << output;
}
