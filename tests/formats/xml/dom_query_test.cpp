// The node queries over small documents: each answer, the limits of the
// output, nodes that are not in the document, and a walk of a generated
// document whose nodes are exactly the events of a full parse.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "formats/xml/dom.h"
#include "tests/formats/xml/xml_harness.h"

namespace {

// Owns the text and the 2 * kDomBufferUnits buffer units that q works over, so a Doc must outlive
// every query made through its q.
struct Doc {
    std::u16string text;
    std::vector<uint16_t> buffers = std::vector<uint16_t>(2 * kDomBufferUnits);
    DomQuery q;

    explicit Doc(const std::string& ascii) : text(xml_units(ascii)) { open(); }
    explicit Doc(const std::u16string& units) : text(units) { open(); }
    void open() {
        EXPECT_EQ(xml_dom_init(&q, reinterpret_cast<const uint16_t*>(text.data()),
                               int32_t(text.size()), buffers.data()),
                  0);
    }
};

// The test texts are ASCII until the walk test, so the unit and byte positions here are the same
// number; the line defaults to 1.
DomNodeRef element(int32_t at, int32_t depth, int32_t line = 1) {
    return {DOM_ELEMENT_NODE, at, at, depth, line};
}
DomNodeRef text_node(int32_t at, int32_t depth, int32_t line = 1) {
    return {DOM_TEXT_NODE, at, at, depth, line};
}

bool same(const DomNodeRef& a, const DomNodeRef& b) {
    return a.kind == b.kind && a.unit_pos == b.unit_pos && a.byte_pos == b.byte_pos &&
           a.depth == b.depth && a.line == b.line;
}

// Renders a node as "kind@unit,byte,depth,line", the form that the walk test rebuilds from parser
// events.
std::string show(const DomNodeRef& n) {
    return std::to_string(n.kind) + "@" + std::to_string(n.unit_pos) + "," +
           std::to_string(n.byte_pos) + "," + std::to_string(n.depth) + "," +
           std::to_string(n.line);
}

std::string show(const std::vector<DomNodeRef>& nodes) {
    std::string s;
    for (const DomNodeRef& n : nodes)
        s += show(n) + " ";
    return s;
}

using Single = int (*)(DomQuery*, const DomNodeRef*, DomNodeRef*);

// The flag chooses between siblings of any kind (true) and element siblings only (false); b's
// previous sibling is t1, but it has no previous element.
int previous_element(DomQuery* q, const DomNodeRef* n, DomNodeRef* r) {
    return dom_query_previous_sibling(q, n, false, r);
}
int previous_any(DomQuery* q, const DomNodeRef* n, DomNodeRef* r) {
    return dom_query_previous_sibling(q, n, true, r);
}

// r starts as all -1s, and a nonzero status becomes "code N", so success and failure compare as
// plain strings.
std::string single(Doc& d, Single query, const DomNodeRef& node) {
    DomNodeRef r{-1, -1, -1, -1, -1};
    const int st = query(&d.q, &node, &r);
    return st ? "code " + std::to_string(st) : show(r);
}

std::string text_of(Doc& d,
                    int (*query)(DomQuery*, const DomNodeRef*, uint16_t*, int32_t, int32_t*),
                    const DomNodeRef& node) {
    uint16_t out[256];
    int32_t n = -1;
    const int st = query(&d.q, &node, out, 256, &n);
    return st ? "code " + std::to_string(st) : xml_show(out, n);
}

// <r>t1<b>x</b>t2</r>: r@0, t1@3, b@5, x@8, t2@13.
TEST(DomQuery, NodesOfASmallDocument) {
    Doc d("<r>t1<b>x</b>t2</r>");
    const DomNodeRef doc = kDomDocumentNode;
    const DomNodeRef r = element(0, 0), t1 = text_node(3, 1), b = element(5, 1),
                     x = text_node(8, 2), t2 = text_node(13, 1);
    const struct {
        const char* what;
        Single query;
        DomNodeRef node;
        std::string expected;
    } cases[] = {
        {"root", dom_query_root, doc, show(r)},
        {"root of an element", dom_query_root, r, "code 28"},
        {"first child", dom_query_first_child, r, show(t1)},
        {"first element child", dom_query_first_element_child, r, show(b)},
        {"last child", dom_query_last_child, r, show(t2)},
        {"last element child", dom_query_last_element_child, r, show(b)},
        {"first child of the document", dom_query_first_child, doc, show(r)},
        {"last child of the document", dom_query_last_child, doc, show(r)},
        {"previous sibling", previous_any, b, show(t1)},
        {"previous element sibling", previous_element, b, "code 28"},
        {"previous sibling of the first", previous_any, t1, "code 28"},
        {"next sibling", dom_query_next_sibling, t1, show(b)},
        {"next element sibling of a text", dom_query_next_element_sibling, t1, show(b)},
        {"next sibling of b", dom_query_next_sibling, b, show(t2)},
        {"next element sibling of b", dom_query_next_element_sibling, b, "code 28"},
        {"next sibling of the last", dom_query_next_sibling, t2, "code 28"},
        {"parent of b", dom_query_parent, b, show(r)},
        {"parent of x", dom_query_parent, x, show(b)},
        {"parent of the root", dom_query_parent, r, show(doc)},
        {"parent of the document", dom_query_parent, doc, "code 28"},
        {"sibling of the document", dom_query_next_sibling, doc, "code 28"},
        {"child of a text", dom_query_first_child, t1, "code 28"},
        {"last child of a text", dom_query_last_child, t1, "code 28"},
        {"first child of a leaf", dom_query_first_element_child, b, "code 28"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(single(d, c.query, c.node), c.expected) << c.what;

    // child_nodes lists every kind of child and children lists elements only; the count is the
    // full number of children even when the capacity is smaller, down to 0.
    DomNodeRef list[4];
    int32_t count = -1;
    ASSERT_EQ(dom_query_child_nodes(&d.q, &r, list, 4, &count), 0);
    EXPECT_EQ(show(std::vector<DomNodeRef>(list, list + count)),
              show(std::vector<DomNodeRef>{t1, b, t2}));
    ASSERT_EQ(dom_query_children(&d.q, &r, list, 4, &count), 0);
    EXPECT_EQ(show(std::vector<DomNodeRef>(list, list + count)), show(std::vector<DomNodeRef>{b}));
    ASSERT_EQ(dom_query_child_nodes(&d.q, &t1, list, 4, &count), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(dom_query_child_nodes(&d.q, &doc, list, 4, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(same(list[0], r));
    ASSERT_EQ(dom_query_children(&d.q, &doc, list, 0, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(dom_query_child_nodes(&d.q, &r, list, 1, &count), 0);
    EXPECT_EQ(count, 3); // the full count beyond the capacity

    // Text nodes and the document get fixed names. Only text nodes have a value, text_content
    // joins every descendant text, and xml returns the node's slice of the source.
    EXPECT_EQ(text_of(d, dom_query_name, b), "b");
    EXPECT_EQ(text_of(d, dom_query_name, t1), "#text");
    EXPECT_EQ(text_of(d, dom_query_name, doc), "#document");
    EXPECT_EQ(text_of(d, dom_query_value, t2), "t2");
    EXPECT_EQ(text_of(d, dom_query_value, b), "code 28");
    EXPECT_EQ(text_of(d, dom_query_value, doc), "code 28");
    EXPECT_EQ(text_of(d, dom_query_text_content, r), "t1xt2");
    EXPECT_EQ(text_of(d, dom_query_text_content, doc), "t1xt2");
    EXPECT_EQ(text_of(d, dom_query_text_content, x), "x");
    EXPECT_EQ(text_of(d, dom_query_xml, b), "<b>x</b>");
    EXPECT_EQ(text_of(d, dom_query_xml, t1), "t1");
    EXPECT_EQ(text_of(d, dom_query_xml, doc), "<r>t1<b>x</b>t2</r>");
    // A text has no attributes: an empty list, not a later element's.
    EXPECT_EQ(text_of(d, dom_query_attributes, t1), "\\u0000");
    // An attribute list ends with an empty entry, so b, which has no attributes, yields a single
    // NUL.
    EXPECT_EQ(text_of(d, dom_query_attributes, b), "\\u0000");
}

TEST(DomQuery, EdgeCasesOfTheTree) {
    // r@0, a@3, c@6 and b@14, so c is a's last child and b is r's last child.
    Doc nested("<r><a><c/></a><b><d/></b></r>");
    EXPECT_EQ(single(nested, dom_query_first_child, element(0, 0)), show(element(3, 1)));
    EXPECT_EQ(single(nested, dom_query_last_child, element(3, 1)), show(element(6, 2)));
    EXPECT_EQ(single(nested, dom_query_last_child, element(0, 0)), show(element(14, 1)));
    // An empty element or one holding only text has no child of a later element.
    Doc empty("<r><a/><b><c/></b><e>t</e><f><g/></f></r>");
    EXPECT_EQ(single(empty, dom_query_first_child, element(3, 1)), "code 28");
    EXPECT_EQ(single(empty, dom_query_first_element_child, element(18, 1)), "code 28");
    // The previous element sibling of a text, with a later element at its parent's depth.
    Doc later("<r><p><a/>t</p><q/></r>");
    // In this text t is at unit 10, after a@6, and q@16 is a later element one level up.
    EXPECT_EQ(single(later, previous_element, text_node(10, 2)), show(element(6, 2)));

    Doc mixed("<r>a<b>b</b><![CDATA[c]]></r>");
    EXPECT_EQ(text_of(mixed, dom_query_text_content, element(0, 0)), "abc");
    Doc lines("<r><a>1</a>\n<b/></r>");
    // The slice for a runs on through the newline that follows it, up to <b>.
    EXPECT_EQ(text_of(lines, dom_query_xml, element(3, 1)), "<a>1</a>\\u000A");
    Doc prolog("<?xml version=\"1.0\"?>\n<r/>\n");
    EXPECT_EQ(text_of(prolog, dom_query_xml, kDomDocumentNode),
              "<?xml version=\"1.0\"?>\\u000A<r/>\\u000A");
    EXPECT_EQ(single(prolog, dom_query_root, kDomDocumentNode), show(element(22, 0, 2)));

    // a@3 has id x, p:b@14 carries only p:id, and c@29 has id y, so the lookup of y returns c and
    // not p:b.
    Doc ids("<r><a id=\"x\"/><p:b p:id=\"y\"/><c id=\"y\">t</c></r>");
    const uint16_t y[] = {'y'};
    DomNodeRef found;
    ASSERT_EQ(dom_query_by_id(&ids.q, y, 1, nullptr, &found), 0);
    EXPECT_EQ(show(found), show(element(29, 1)));
    const uint16_t c[] = {'b'};
    DomNodeRef tags[2];
    int32_t count = -1;
    // A null node argument searches the whole document; the tag "b" returns the element written
    // p:b.
    ASSERT_EQ(dom_query_by_tag(&ids.q, c, 1, nullptr, tags, 2, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(show(tags[0]), show(element(14, 1)));
    uint16_t out[16];
    int32_t n = -1;
    ASSERT_EQ(dom_query_attributes(&ids.q, &tags[0], out, 16, &n), 0);
    // Each attribute is its name, a NUL, its value and a NUL, and one more NUL ends the list.
    EXPECT_EQ(xml_show(out, n), "p:id\\u0000y\\u0000\\u0000");
}

// The lengths are "long-name" = 9, "a\01\0\0" = 5, "textmore" = 8 and the 44-unit source. For
// capacities 0, 1 and 3 the full length is still reported, and no unit past the capacity is
// written.
TEST(DomQuery, OutputStopsAtTheCapacityAndReportsTheLength) {
    Doc d("<long-name a=\"1\">text<b>more</b></long-name>");
    const DomNodeRef root = element(0, 0);
    using TextQuery = int (*)(DomQuery*, const DomNodeRef*, uint16_t*, int32_t, int32_t*);
    const struct {
        TextQuery query;
        int32_t length;
    } cases[] = {{dom_query_name, 9},
                 {dom_query_attributes, 5},
                 {dom_query_text_content, 8},
                 {dom_query_xml, 44}};
    for (const auto& c : cases)
        for (int32_t capacity : {0, 1, 3}) {
            uint16_t out[8];
            for (uint16_t& u : out)
                u = 0xBEEF;
            int32_t n = -1;
            ASSERT_EQ(c.query(&d.q, &root, out, capacity, &n), 0);
            EXPECT_EQ(n, c.length);
            for (int32_t i = capacity; i < 8; ++i)
                EXPECT_EQ(out[i], 0xBEEF) << "capacity " << capacity << " unit " << i;
        }
}

// Each malformed reference gets XML_NOT_FOUND from all five queries, which are checked against a
// parsed one-element document.
TEST(DomQuery, NodesOutsideTheDocumentAreRefusedBeforeAnyRead) {
    Doc d("<r>t</r>");
    const DomNodeRef bad[] = {
        {3, 0, 0, 0, 1}, // no such kind
        {-1, 0, 0, 0, 1},
        {DOM_ELEMENT_NODE, 9, 9, 0, 1}, // past the text
        {DOM_ELEMENT_NODE, -1, 0, 0, 1},
        {DOM_ELEMENT_NODE, 0, 0, -1, 1},
        {DOM_TEXT_NODE, 3, -5, 1, 1},
        {DOM_TEXT_NODE, 3, 3, 1, 0},
        {DOM_DOCUMENT_NODE, 3, 3, 0, 1}, // a document is only {0, 0, 0, 0, 1}
    };
    for (const DomNodeRef& n : bad) {
        DomNodeRef r;
        uint16_t out[4];
        int32_t count = 0;
        EXPECT_EQ(dom_query_first_child(&d.q, &n, &r), XML_NOT_FOUND) << show(n);
        EXPECT_EQ(dom_query_parent(&d.q, &n, &r), XML_NOT_FOUND) << show(n);
        EXPECT_EQ(dom_query_xml(&d.q, &n, out, 4, &count), XML_NOT_FOUND) << show(n);
        EXPECT_EQ(dom_query_child_nodes(&d.q, &n, &r, 1, &count), XML_NOT_FOUND) << show(n);
        EXPECT_EQ(dom_query_by_tag(&d.q, out, 1, &n, &r, 1, &count), XML_NOT_FOUND) << show(n);
    }
    DomQuery q;
    uint16_t buffers[2 * kDomBufferUnits];
    // A negative text length is refused when the query is set up.
    EXPECT_EQ(xml_dom_init(&q, buffers, -1, buffers), kDomTextTooLarge);
}

// Parse errors surface only when a query reaches them: the last child of the open document is
// found, and stepping past it then hits the unclosed tag.
TEST(DomQuery, ParseErrorsReachTheCaller) {
    Doc d("<r><a>&bad;</a></r>");
    uint16_t out[8];
    int32_t n = 0;
    EXPECT_EQ(dom_query_text_content(&d.q, &kDomDocumentNode, out, 8, &n), XML_UNKNOWN_ENTITY);
    Doc open("<r><a>");
    DomNodeRef r;
    EXPECT_EQ(dom_query_last_child(&open.q, &kDomDocumentNode, &r), 0);
    EXPECT_EQ(dom_query_next_sibling(&open.q, &r, &r), XML_INCOMPLETE_TAG);
}

TEST(DomQuery, SerialsCountOnFromAnUnknownStart) {
    const int32_t a = dom_next_serial();
    const int32_t b = dom_next_serial();
    // Unsigned subtraction lets the check pass even if the serials wrap past the int32 limit.
    EXPECT_EQ(uint32_t(b) - uint32_t(a), 1u);
    EXPECT_EQ(sizeof(dom_doc_slots) / sizeof(dom_doc_slots[0]), size_t(kDomDocSlots));
}

// Every node reached by walking children is an event of the full parse, each
// once, and the parent and sibling queries agree with the walk.
void walk(Doc& d, const DomNodeRef& node, std::vector<std::string>* seen) {
    DomNodeRef kids[64];
    int32_t count = 0;
    ASSERT_EQ(dom_query_child_nodes(&d.q, &node, kids, 64, &count), 0);
    ASSERT_LE(count, 64);
    for (int32_t i = 0; i < count; ++i) {
        const DomNodeRef k = kids[i];
        seen->push_back(show(k));
        EXPECT_EQ(single(d, dom_query_parent, k), show(node));
        EXPECT_EQ(single(d, dom_query_next_sibling, k),
                  i + 1 < count ? show(kids[i + 1]) : "code 28");
        EXPECT_EQ(single(d, previous_any, k), i > 0 ? show(kids[i - 1]) : "code 28");
        if (k.kind == DOM_ELEMENT_NODE) walk(d, k, seen);
    }
}

TEST(DomQuery, WalkFindsEveryEventOnce) {
    std::u16string text = u"<root>\n";
    // Builds 12 elements e0 to e11 that each hold a text, a CDATA section and an empty x; after
    // every third one it closes the last three opened. The trailing é and surrogate-pair emoji
    // make the unit and byte positions differ.
    for (int i = 0; i < 12; ++i) {
        const std::u16string n = xml_units(std::to_string(i));
        text += u"<e" + n + u" k=\"" + n + u"\">t" + n + u"<![CDATA[<c>]]>\r\n  <x/>";
        if (i % 3 == 2)
            text += u"</e" + n + u"></e" + xml_units(std::to_string(i - 1)) + u"></e" +
                    xml_units(std::to_string(i - 2)) + u">\n";
    }
    text += u"\u00E9\U0001F600</root>";
    Doc d(text);
    std::vector<std::string> seen;
    DomNodeRef root;
    ASSERT_EQ(dom_query_root(&d.q, nullptr, &root), 0);
    seen.push_back(show(root));
    walk(d, root, &seen);

    XmlOptions o;
    // The full parse uses the same buffer capacity as the DOM queries.
    o.capacity = kDomBufferUnits;
    const XmlRun full = xml_run(text, o);
    ASSERT_EQ(full.code, 0);
    std::vector<std::string> events;
    for (const std::string& e : full.events) {
        // Keeps start tags, which begin with '<' but not "</" and have no "/end", tagged "1", and
        // text events, which begin with a quote, tagged "2". Each keeps its suffix after the last
        // " @" to mirror show()'s "kind@..." form.
        const bool start = e[0] == '<' && e[1] != '/' && e.find("/end") == std::string::npos;
        const bool is_text = e[0] == '\'';
        if (!start && !is_text) continue;
        events.push_back(std::string(start ? "1" : "2") + e.substr(e.rfind(" @") + 1));
    }
    // Equal sizes together with no duplicates and equal sets mean each event is reached exactly
    // once.
    EXPECT_EQ(seen.size(), events.size());
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()),
              std::set<std::string>(events.begin(), events.end()));
}

} // namespace
