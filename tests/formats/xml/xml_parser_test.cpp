// The parser's events and counters on small documents, its errors, and the
// mended behaviours (references, attribute room, end of input, readers).
#include <gtest/gtest.h>

#include "tests/formats/xml/xml_harness.h"

namespace {

struct Case {
    const char* text;
    bool html;
    bool trim;
    const char* expected; // events, one per line, then "code N"
};

const Case kCases[] = {
    // Empty tag, both quotes, a reference in a value; the depth stays 0.
    {"<a x='1' y=\"&amp;b\"/>", false, true,
     "^doc @0,0,0,1\n<a x=1 y=&b/> @0,0,0,1\n<a/end @0,0,0,1\n$doc @21,21,0,1\ncode 0\n"},
    // Prefixes: local element names, whole attribute names.
    {"<p:a p:x=\"1\"></p:a>", false, true,
     "^doc @0,0,0,1\n<a p:x=1> @0,0,0,1\n</a> @13,13,0,1\n$doc @19,19,0,1\ncode 0\n"},
    // Trim on: no text for the indentation; trim off: the white space as text.
    {"<r>\n  <c/>\n</r>", false, true,
     "^doc @0,0,0,1\n<r> @0,0,0,1\n<c/> @6,6,1,2\n<c/end @6,6,1,2\n</r> @11,11,0,3\n"
     "$doc @15,15,0,3\ncode 0\n"},
    {"<r>\n  <c/>\n</r>", false, false,
     "^doc @0,0,0,1\n<r> @0,0,0,1\n'\\u000A  ' @3,3,1,1\n<c/> @6,6,1,2\n<c/end @6,6,1,2\n"
     "'\\u000A' @10,10,1,2\n</r> @11,11,0,3\n$doc @15,15,0,3\ncode 0\n"},
    // Character references; a surrogate value gives nothing.
    {"<r>&#x41;&#66;&#x1F600;&#xD800;</r>", false, true,
     "^doc @0,0,0,1\n<r> @0,0,0,1\n'AB\\uD83D\\uDE00' @3,3,1,1\n</r> @31,31,0,1\n"
     "$doc @35,35,0,1\ncode 0\n"},
    {"<r>&#xG;</r>", false, true, "^doc @0,0,0,1\n<r> @0,0,0,1\ncode 22\n"},
    {"<r>&foo;</r>", false, true, "^doc @0,0,0,1\n<r> @0,0,0,1\ncode 21\n"},
    {"<r>&foo;</r>", true, true,
     "^doc @0,0,0,1\n<r> @0,0,0,1\n'&foo;' @3,3,1,1\n</r> @8,8,0,1\n$doc @12,12,0,1\ncode 0\n"},
    // CDATA: a '<' inside is text; an empty section is an empty text.
    {"<r><![CDATA[a<b]]></r>", false, true,
     "^doc @0,0,0,1\n<r> @0,0,0,1\n'a<b' @3,3,1,1\n</r> @18,18,0,1\n$doc @22,22,0,1\ncode 0\n"},
    {"<r><![CDATA[]]><x/></r>", false, true,
     "^doc @0,0,0,1\n<r> @0,0,0,1\n'' @3,3,1,1\n<x/> @15,15,1,1\n<x/end @15,15,1,1\n"
     "</r> @19,19,0,1\n$doc @23,23,0,1\ncode 0\n"},
    {"<r><!-- a -- b --></r>", false, true, "^doc @0,0,0,1\n<r> @0,0,0,1\ncode 19\n"},
    {"<!DOCTYPE r \"a>b\"><r/>", false, true,
     "^doc @0,0,0,1\n<r/> @18,18,0,1\n<r/end @18,18,0,1\n$doc @22,22,0,1\ncode 0\n"},
    {"<r a=1/>", false, true, "^doc @0,0,0,1\ncode 17\n"},
    {"<r a=1 b/>", true, true,
     "^doc @0,0,0,1\n<r a=1 b=b/> @0,0,0,1\n<r/end @0,0,0,1\n$doc @10,10,0,1\ncode 0\n"},
    {"< 1>", false, true, "^doc @0,0,0,1\ncode 15\n"},
    {"< 1>", true, true, "^doc @0,0,0,1\n'< 1>' @0,0,0,1\n$doc @4,4,0,1\ncode 0\n"},
    // The end of input inside a construct.
    {"<r", false, true, "^doc @0,0,0,1\ncode 13\n"},
    {"<r><!-- x", false, true, "^doc @0,0,0,1\n<r> @0,0,0,1\ncode 13\n"},
    {"<!DOCTYPE", false, true, "^doc @0,0,0,1\ncode 13\n"},
    {"<?pi x", false, true, "^doc @0,0,0,1\ncode 13\n"},
    {"<r><![CDATA[x", false, true, "^doc @0,0,0,1\n<r> @0,0,0,1\ncode 14\n"},
    // CR LF, LF and CR advance the line by 3.
    {"<r>a\r\nb\nc\rd</r>", false, true,
     "^doc @0,0,0,1\n<r> @0,0,0,1\n'a\\u000D\\u000Ab\\u000Ac\\u000Dd' @3,3,1,1\n"
     "</r> @11,11,0,4\n$doc @15,15,0,4\ncode 0\n"},
    // A multi-line comment counts its lines; trim eats the white space after it.
    {"<!--\n\n-->\n<r/>", false, true,
     "^doc @0,0,0,1\n<r/> @10,10,0,4\n<r/end @10,10,0,4\n$doc @14,14,0,4\ncode 0\n"},
};

TEST(XmlParser, EventsOfSmallDocuments) {
    for (const Case& c : kCases) {
        XmlOptions o;
        o.html = c.html;
        o.trim = c.trim;
        EXPECT_EQ(xml_lines(xml_run(std::string(c.text), o)), c.expected)
            << c.text << " html " << c.html << " trim " << c.trim;
    }
}

TEST(XmlParser, BytePositionsCountUtf8) {
    // U+00E9, U+20AC, U+1F600: 2 + 3 + 4 bytes, 1 + 1 + 2 units.
    const std::u16string text = u"<r>\u00E9\u20AC\U0001F600</r>";
    for (bool utf8 : {false, true}) {
        XmlOptions o;
        o.utf8 = utf8;
        const XmlRun run = xml_run(text, o);
        ASSERT_EQ(run.code, 0);
        EXPECT_EQ(run.events[3], "</r> @7,12,0,1");
        EXPECT_EQ(run.unit_pos, 11);
        EXPECT_EQ(run.byte_pos, 16);
    }
}

struct CodeCase {
    std::u16string text;
    bool html;
    int code;
};

TEST(XmlParser, ReferencesAndLiteralsThatWouldCorruptTheLists) {
    const CodeCase cases[] = {
        // A NUL would split the attribute list: a="x" evil="1".
        {u"<a a=\"x&#0;evil&#0;1\"/>", false, XML_BAD_LITERAL_ENTITY},
        {u"<r>&#0;</r>", false, XML_BAD_LITERAL_ENTITY},
        {u"<r>&#;</r>", false, XML_BAD_LITERAL_ENTITY},
        {u"<r>&#x;</r>", false, XML_BAD_LITERAL_ENTITY},
        {std::u16string(u"<a a=\"x\0y\"/>", 12), false, XML_BAD_TAG},
        {std::u16string(u"<a a=x\0y/>", 10), true, XML_BAD_TAG},
        // Digits are bounded one by one; nothing above U+10FFFF.
        {u"<r>&#99999999999999999999999;</r>", false, XML_BAD_LITERAL_ENTITY},
        {u"<r>&#x110000;</r>", false, XML_BAD_LITERAL_ENTITY},
        {u"<r>&#1114112;</r>", false, XML_BAD_LITERAL_ENTITY},
        {u"<r>&a b;</r>", false, XML_BAD_ENTITY},
        {u"<r>a &amp</r>", false, XML_BAD_ENTITY},
        {u"<r>a &amp", false, XML_INCOMPLETE_ENTITY},
        {u"<r>a &", false, XML_INCOMPLETE_ENTITY},
        {u"<r>a &#x10FFFD;</r>", false, 0},
    };
    for (const CodeCase& c : cases) {
        XmlOptions o;
        o.html = c.html;
        EXPECT_EQ(xml_run(c.text, o).code, c.code) << xml_to_utf8(c.text);
    }
    // HTML mode keeps a refused reference as text: no NUL reaches the list.
    XmlOptions html;
    html.html = true;
    const XmlRun run = xml_run(std::string("<a a=\"x&#0;evil&#0;1\"/>"), html);
    EXPECT_EQ(run.events[1], "<a a=x&#0;evil&#0;1/> @0,0,0,1");
    EXPECT_EQ(xml_run(std::string("<r>&#x110000;&#x10FFFF;</r>"), html).events[2],
              "'&#x110000;' @3,3,1,1");
}

TEST(XmlParser, AttributeRoomHoldsTheWholeReplacement) {
    // "&f;" is 3 units and stands for 5: name "v", NUL, "false", NUL, end = 9.
    const XmlEntity table[] = {{"&f;", "false"}, {nullptr, nullptr}};
    const struct {
        int32_t capacity;
        int code;
    } cases[] = {{7, XML_ATTRIBUTES_TOO_LONG}, {8, XML_ATTRIBUTES_TOO_LONG}, {9, 0}};
    for (const auto& c : cases) {
        XmlOptions o;
        o.entities = table;
        o.attr_capacity = c.capacity;
        const XmlRun run = xml_run(std::string("<a v=\"&f;\"/>"), o);
        EXPECT_EQ(run.code, c.code) << c.capacity;
        if (c.code == 0) {
            EXPECT_EQ(run.events[1], "<a v=false/> @0,0,0,1");
        }
    }
    // The list's terminator needs its unit too, also without attributes.
    XmlOptions none;
    none.attr_capacity = 1;
    EXPECT_EQ(xml_run(std::string("<a/>"), none).code, 0);
    none.attr_capacity = 0;
    EXPECT_EQ(xml_run(std::string("<a/>"), none).code, XML_ATTRIBUTES_TOO_LONG);
    XmlOptions html;
    html.html = true;
    html.attr_capacity = 7; // "ab", NUL, "ab", NUL, end
    EXPECT_EQ(xml_run(std::string("<a ab/>"), html).code, 0);
    html.attr_capacity = 6;
    EXPECT_EQ(xml_run(std::string("<a ab/>"), html).code, XML_ATTRIBUTES_TOO_LONG);
}

TEST(XmlParser, EndOfInputAndDepth) {
    const CodeCase cases[] = {
        {u"<r><a>", false, XML_INCOMPLETE_TAG},
        {u"<r><a></a>text", false, XML_INCOMPLETE_TAG},
        {u"</r>", false, XML_BAD_TAG},
        {u"<r/></r>", false, XML_BAD_TAG},
        {u"<r><a>", true, 0},
        {u"</r>", true, 0},
        {u"<r></r>\n", false, 0},
    };
    for (const CodeCase& c : cases) {
        XmlOptions o;
        o.html = c.html;
        EXPECT_EQ(xml_run(c.text, o).code, c.code) << xml_to_utf8(c.text) << " html " << c.html;
    }
    // Text before the missing end tag is delivered first.
    const XmlRun run = xml_run(std::string("<r>abc"));
    EXPECT_EQ(xml_lines(run), "^doc @0,0,0,1\n<r> @0,0,0,1\n'abc' @3,3,1,1\ncode 13\n");
}

TEST(XmlParser, EndTagsMustCloseTheOpenElement) {
    struct Nesting {
        const char16_t* text;
        bool html;
        int code;
        const char* detail;
    };
    const Nesting cases[] = {
        {u"<a><b></a></b>", false, XML_MISMATCHED_TAG,
         "Mismatched XML end tag </a> at line 1, byte 6"},
        // The prefix is part of the name that must match.
        {u"<p:a xmlns:p=\"u\"></q:a>", false, XML_MISMATCHED_TAG,
         "Mismatched XML end tag </q:a> at line 1, byte 17"},
        {u"<r>\n\u00e9<a></b></r>", false, XML_MISMATCHED_TAG,
         "Mismatched XML end tag </b> at line 2, byte 9"},
        {u"<p:a><p:b/></p:a><a></a>", false, 0, ""},
        {u"<a></a></b>", false, XML_MISMATCHED_TAG,
         "Mismatched XML end tag </b> at line 1, byte 7"},
        // HTML leaves elements open.
        {u"<p><b></p>", true, 0, ""},
    };
    for (const Nesting& c : cases)
        for (int32_t chunk : {0, 1, 3}) {
            XmlOptions o;
            o.html = c.html;
            o.chunk = chunk;
            o.nesting = true;
            const XmlRun run = xml_run(c.text, o);
            EXPECT_EQ(run.code, c.code) << xml_to_utf8(c.text) << " chunk " << chunk;
            EXPECT_EQ(run.detail, c.detail) << xml_to_utf8(c.text);
        }
    // Without the owner's memory the end tags are not compared.
    EXPECT_EQ(xml_run(std::string("<a><b></a></b>")).code, 0);
    // Deeper than the first room: the memory grows, the levels stay right.
    std::string nested;
    for (int k = 0; k < 300; ++k)
        nested += "<e" + std::to_string(k) + ">";
    std::string closed = nested;
    for (int k = 299; k >= 0; --k)
        closed += "</e" + std::to_string(k) + ">";
    XmlOptions o;
    o.nesting = true;
    EXPECT_EQ(xml_run(closed, o).code, 0);
    EXPECT_EQ(xml_run(nested + "</e298>", o).code, XML_MISMATCHED_TAG);
}

TEST(XmlParser, RepeatedAttributesAreRefused) {
    const XmlRun run = xml_run(std::string("<r>\n<a x=\"1\" y=\"\" x=\"2\"/></r>"));
    EXPECT_EQ(run.code, XML_DUPLICATE_ATTRIBUTE);
    EXPECT_EQ(run.detail, "Duplicate XML attribute x at line 2, byte 4");
    // Names differ by their prefix; HTML keeps repeats.
    EXPECT_EQ(xml_run(std::string("<a p:x='1' x='2' q:x='3' xx='4'/>")).code, 0);
    XmlOptions html;
    html.html = true;
    EXPECT_EQ(xml_run(std::string("<a x=1 x=2>"), html).code, 0);
}

TEST(XmlParser, LongRunGivesNineThroughBothReaders) {
    const std::string text = "<r>" + std::string(100, 'a') + "</r>";
    for (bool utf8 : {false, true})
        for (int32_t chunk : {0, 1, 5}) {
            XmlOptions o;
            o.capacity = 32;
            o.utf8 = utf8;
            o.chunk = chunk;
            EXPECT_EQ(xml_run(text, o).code, XML_TEXT_TOO_LONG) << utf8 << " " << chunk;
            EXPECT_EQ(xml_run("<r " + std::string(40, 'a') + "/>", o).code, XML_INCOMPLETE_TAG);
        }
}

TEST(XmlParser, StepsWithoutReaderOrBuffer) {
    XmlParser p;
    xml_parser_init(&p);
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.trim, 1);
    EXPECT_EQ(xml_sax_parse(&p), XML_NO_READ_CALLBACK);
    p.read = xml_read_utf16;
    EXPECT_EQ(xml_sax_parse(&p), XML_NO_BUFFER);
    uint16_t buffer[4];
    p.buffer = buffer;
    p.state = 7; // not a state: nothing happens
    EXPECT_EQ(xml_sax_parse(&p), 0);
    EXPECT_EQ(xml_sax_parse_all(&p), 0);
    p.state = XML_DONE;
    EXPECT_EQ(xml_sax_parse(&p), XML_END_OF_DOCUMENT);
}

TEST(XmlParser, ErrorTexts) {
    EXPECT_STREQ(xml_error_text(nullptr, 9), "Not enough memory for text");
    EXPECT_STREQ(xml_error_text(nullptr, 22), "Invalid literal XML entity");
    EXPECT_STREQ(xml_error_text(nullptr, 31), "Unsupported XML feature");
    EXPECT_STREQ(xml_error_text(nullptr, 32), "Mismatched XML end tag");
    EXPECT_STREQ(xml_error_text(nullptr, 33), "Duplicate XML attribute");
    for (int code : {0, 30, 34, -1})
        EXPECT_STREQ(xml_error_text(nullptr, code), "");
    XmlParser p;
    xml_parser_init(&p);
    EXPECT_STREQ(xml_error_text(&p, 13), "Incomplete XML tag");
    p.message = "own words";
    EXPECT_STREQ(xml_error_text(&p, 0), "own words");
}

} // namespace
