// The parser over a stream: any split of the input into reads gives the
// same events and counters, a refused event comes again, a restart at an
// event's counters gives the rest of a full parse, and depth and entity
// nesting cost no memory.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/formats/xml/xml_harness.h"

namespace {

// Documents whose references, CDATA sections, pairs, comments and line ends
// cross every buffer boundary as the padding and the capacity vary.
std::vector<std::u16string> boundary_corpus() {
    // The body ends lines with CRLF and LF, writes one supplementary character both as a reference
    // and as a surrogate pair, and holds an empty CDATA section, a processing instruction and a
    // prefixed empty tag, so each construct turns up at many offsets.
    const std::u16string body =
        u"<r a='&amp;'>\r\n <!--c--> a&lt;&#x1F600;<![CDATA[e<]]>g\U0001F600<?p ?>\r\n"
        u"<p:e x=\"&#x1F600;\"/>h<![CDATA[]]><k>\u00E9&#233;</k>\n</r>\n";
    std::vector<std::u16string> corpus;
    // Nine paddings of 0 to 8 spaces shift everything after the declaration one unit at a time, so
    // across capacities 16 to 64 each construct meets a buffer edge at some offset.
    for (int pad = 0; pad < 9; ++pad)
        corpus.push_back(u"<?xml?>" + std::u16string(size_t(pad), u' ') + body);
    return corpus;
}

// For each text, trim setting and capacity, the reference is a run whose reads fill the buffer.
// Reads of 1, 2, 3 or 7 units, with the utf8 option off and on, must print the same event lines.
TEST(XmlStream, ChunkedReadsGiveTheEventsOfAFillingRead) {
    for (const std::u16string& text : boundary_corpus())
        for (bool trim : {true, false})
            for (int32_t capacity = 16; capacity <= 64; ++capacity) {
                XmlOptions fill;
                fill.capacity = capacity;
                fill.trim = trim;
                const std::string expected = xml_lines(xml_run(text, fill));
                for (bool utf8 : {false, true})
                    for (int32_t chunk : {1, 2, 3, 7}) {
                        XmlOptions o = fill;
                        o.chunk = chunk;
                        o.utf8 = utf8;
                        ASSERT_EQ(xml_lines(xml_run(text, o)), expected)
                            << "capacity " << capacity << " chunk " << chunk << " utf8 " << utf8
                            << " trim " << trim << " text " << xml_to_utf8(text);
                    }
            }
}

TEST(XmlStream, CorpusParsesFromSmallBuffersOn) {
    // The run holding the CDATA section needs 19 units (9 below), the empty
    // tag 20 (13 below); from 20 units on the corpus parses to its end.
    const struct {
        int32_t capacity;
        int code;
    } cases[] = {{16, XML_TEXT_TOO_LONG},
                 {17, XML_TEXT_TOO_LONG},
                 {18, XML_INCOMPLETE_TAG},
                 {19, XML_INCOMPLETE_TAG},
                 {20, 0}};
    for (const auto& c : cases) {
        XmlOptions o;
        o.capacity = c.capacity;
        // The thresholds below belong to this document, the one padded by three spaces.
        const XmlRun run = xml_run(boundary_corpus()[3], o);
        EXPECT_EQ(run.code, c.code) << xml_lines(run);
        // A failing capacity is judged by its code alone; its event lines are only printed when
        // the check fails.
        if (c.code) continue;
        EXPECT_EQ(run.events.size(), 11u);
        EXPECT_EQ(run.depth, 0);
        // The body has four line ends, each CRLF counted once, so the line counter goes from 1 to
        // 5.
        EXPECT_EQ(run.line, 5);
    }
}

TEST(XmlStream, RefusedEventComesAgainWithTheSameCounters) {
    const std::string text = "<r><a x=\"1\"/>t&amp;lt;u<![CDATA[<c>]]>v</r>\n<!-- end -->\n";
    // Each event index k is refused in a run of its own. The lines and the final unit, byte and
    // line counters must match the plain run, so a refused event is neither lost nor counted
    // twice.
    for (int32_t chunk : {0, 3}) {
        XmlOptions plain;
        plain.chunk = chunk;
        const XmlRun expected = xml_run(text, plain);
        ASSERT_EQ(expected.code, 0);
        ASSERT_EQ(expected.events[4], "'t&lt;u<c>v' @13,13,1,1");
        for (int k = 0; k < int(expected.events.size()); ++k) {
            XmlOptions o = plain;
            o.refuse = {k};
            const XmlRun run = xml_run(text, o);
            EXPECT_EQ(xml_lines(run), xml_lines(expected)) << "refused " << k;
            EXPECT_EQ(run.unit_pos, expected.unit_pos);
            EXPECT_EQ(run.byte_pos, expected.byte_pos);
            EXPECT_EQ(run.line, expected.line);
        }
        XmlOptions all = plain;
        for (int k = 0; k < int(expected.events.size()); ++k)
            all.refuse.push_back(k);
        EXPECT_EQ(xml_lines(xml_run(text, all)), xml_lines(expected));
    }
}

// The counters of an event line "... @u,b,d,l".
bool counters_of(const std::string& line, XmlOptions* o) {
    const size_t at = line.rfind(" @");
    long long u, b, d, l;
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at + 2, "%lld,%lld,%lld,%lld", &u, &b, &d, &l) != 4)
        return false;
    o->at_unit = u, o->at_byte = b, o->at_depth = d, o->at_line = l;
    return true;
}

std::vector<std::u16string> restart_corpus() {
    std::vector<std::u16string> corpus = boundary_corpus();
    // Generated: nesting, siblings, texts and CDATA in turn.
    std::u16string text = u"<root>";
    // Thirty steps is a whole number of five-step cycles, so every element opened by case 0 is
    // closed by case 4 before '</root>'.
    for (int i = 0; i < 30; ++i) {
        const std::u16string n = xml_units(std::to_string(i));
        switch (i % 5) {
        case 0:
            text += u"<e" + n + u" id=\"" + n + u"\">";
            break;
        case 1:
            text += u"t" + n + u"\r\n";
            break;
        case 2:
            text += u"<![CDATA[c" + n + u"<]]>";
            break;
        case 3:
            text += u"\n  <x/>\n";
            break;
        case 4:
            // This closes the element opened four steps before, e.g. i = 5 opens e5 and i = 9
            // closes it, so the tags nest.
            text += u"</e" + xml_units(std::to_string(i - 4)) + u">&amp;";
            break;
        }
    }
    corpus.push_back(text + u"</root>");
    return corpus;
}

TEST(XmlStream, RestartAtAnEventGivesTheRestOfTheFullParse) {
    for (const std::u16string& text : restart_corpus())
        for (bool trim : {true, false}) {
            XmlOptions o;
            o.capacity = 512;
            o.trim = trim;
            const XmlRun full = xml_run(text, o);
            ASSERT_EQ(full.code, 0) << xml_lines(full);
            for (size_t k = 1; k + 1 < full.events.size(); ++k) {
                const std::string& line = full.events[k];
                // Nodes are where start tags and texts are reported.
                if (line[0] == '<' && (line[1] == '/' || line.find("/end") != std::string::npos))
                    continue;
                XmlOptions at = o;
                // The restart takes the unit, byte, depth and line printed on the event line, and
                // the same counters serve both utf8 settings below.
                ASSERT_TRUE(counters_of(line, &at));
                for (bool utf8 : {false, true}) {
                    at.utf8 = utf8;
                    const XmlRun rest = xml_run(text, at);
                    ASSERT_EQ(rest.code, 0);
                    // The restarted run's own first event is dropped, and everything after it must
                    // equal the full run from event k on.
                    const std::vector<std::string> tail(full.events.begin() + long(k),
                                                        full.events.end());
                    const std::vector<std::string> got(rest.events.begin() + 1, rest.events.end());
                    ASSERT_EQ(got, tail) << "at " << line << " trim " << trim;
                }
            }
        }
}

TEST(XmlStream, NestedEntityDeclarationsDefineNothing) {
    std::string doc = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Each lol<i> holds ten references to lol<i-1>, so lol9 expanded would be 10^9 copies of
    // 'lol'. The test needs that reference to be unknown instead.
    for (int i = 1; i < 10; ++i) {
        doc += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            doc += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        doc += "\">";
    }
    doc += "]>\n<lolz>&lol9;</lolz>";
    XmlOptions o;
    o.capacity = 128; // the whole parse runs in these units
    const XmlRun run = xml_run(doc, o);
    EXPECT_EQ(run.code, XML_UNKNOWN_ENTITY) << xml_lines(run);
    ASSERT_GE(run.events.size(), 2u);
    // The last event is the lolz start tag: the parse fails at the reference, before any text
    // event.
    EXPECT_EQ(run.events.back().substr(0, 7), "<lolz> ");
    // A replacement is never decoded again.
    const XmlEntity table[] = {{"&e;", "&amp;"}, {nullptr, nullptr}};
    // The table ends at its null pair. Its replacement '&amp;' must reach both the attribute and
    // the text unchanged.
    o.entities = table;
    const XmlRun once = xml_run(std::string("<r v=\"&e;\">&e;</r>"), o);
    ASSERT_EQ(once.code, 0);
    EXPECT_EQ(once.events[1], "<r v=&amp;> @0,0,0,1");
    // The text starts at unit 11, the length of '<r v="&e;">'.
    EXPECT_EQ(once.events[2], "'&amp;' @11,11,1,1");
}

// A million nested elements, made as they are read.
struct Nest {
    // The stream is depth openings '<a>' followed by depth closings '</a>', 7 units for each
    // element; drop_last leaves out the final 4.
    int64_t depth;
    int64_t position = 0;
    bool drop_last = false;
};

// Hands out up to room units from position, computing each one from the position alone, and
// returns XML_END_OF_FILE only on a call that yields nothing at the end. At depth 1,000,000 the
// closings begin at 3,000,000, and position 3,000,005 gives offset 1, the '/' of '</a>'.
int nest_read(uint16_t* destination, int32_t room, int32_t* count, int32_t*, void* data) {
    auto* n = static_cast<Nest*>(data);
    const int64_t total = n->depth * 7 - (n->drop_last ? 4 : 0);
    int32_t k = 0;
    for (; k < room && n->position < total; ++k, ++n->position) {
        const int64_t half = n->depth * 3;
        const char* part = n->position < half ? "<a>" : "</a>";
        const int64_t offset = n->position < half ? n->position % 3 : (n->position - half) % 4;
        destination[k] = uint16_t(part[offset]);
    }
    *count = k;
    return k == 0 && n->position >= total ? XML_END_OF_FILE : XML_OK;
}

struct Depths {
    int64_t deepest = 0;
    int64_t events = 0;
    XmlParser* parser = nullptr;
};

bool depth_start(const uint16_t*, int32_t, const uint16_t*, int, void* data) {
    auto* d = static_cast<Depths*>(data);
    // The millionth start sees 999,999 here, so the depth read in this callback does not yet count
    // the element being started.
    if (d->parser->depth > d->deepest) d->deepest = d->parser->depth;
    ++d->events;
    return true;
}

bool depth_end(const uint16_t*, int32_t, int, void* data) {
    ++static_cast<Depths*>(data)->events;
    return true;
}

TEST(XmlStream, MillionNestedElementsInConstantMemory) {
    for (bool drop : {false, true}) {
        // A million elements pass through a 32-unit buffer and 4 attribute slots on the stack,
        // with no other storage handed to the parser.
        Nest nest{1'000'000, 0, drop};
        uint16_t buffer[32];
        uint16_t attrs[4];
        XmlParser p;
        xml_parser_init(&p);
        p.read = nest_read;
        p.read_data = &nest;
        p.buffer = buffer;
        p.capacity = 32;
        p.attrs = attrs;
        p.attr_capacity = 4;
        Depths depths;
        depths.parser = &p;
        p.on_start_element = depth_start;
        p.on_end_element = depth_end;
        p.callback_data = &depths;
        const int st = xml_sax_parse_all(&p);
        EXPECT_EQ(depths.deepest, 999'999);
        if (drop) {
            EXPECT_EQ(st, XML_INCOMPLETE_TAG);
            // With the last '</a>' missing, the outermost element is still open when the input
            // ends.
            EXPECT_EQ(p.depth, 1);
        } else {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(p.depth, 0);
            // There is one start and one end per element, and each element is 7 units, so
            // 7,000,000 units are consumed.
            EXPECT_EQ(depths.events, 2'000'000);
            EXPECT_EQ(p.unit_pos, 7'000'000);
        }
    }
}

} // namespace
