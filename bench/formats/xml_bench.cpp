// The XML reader's speed: 10 MB of generated markup (elements with
// attributes, references, CDATA and text) parsed from UTF-16 units and from
// UTF-8 bytes with the DOM's 512-unit buffer (each step moves the rest of the
// buffer to its start, so larger buffers cost more), median of several runs, in MB/s of
// source text. No peer: the reference system has no XML reader to time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/xml/xml_parser.h"

namespace {

std::string make_document(size_t bytes) {
    std::string s = "<?xml version=\"1.0\"?>\n<catalog>\n";
    for (int i = 0; s.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        s += "  <item id=\"i" + n + "\" kind='plain &amp; simple'>\n    <name>Item " + n + " &lt;" +
             n + "&gt;</name>\n    <note><![CDATA[a < b && c]]> text &#233; " + n +
             "</note>\n    <empty flag=\"1\"/>\n  </item>\n";
    }
    return s + "</catalog>\n";
}

struct Counter {
    long events = 0;
};

bool count_start(const uint16_t*, int32_t, const uint16_t*, int, void* data) {
    ++static_cast<Counter*>(data)->events;
    return true;
}
bool count_end(const uint16_t*, int32_t, int, void* data) {
    ++static_cast<Counter*>(data)->events;
    return true;
}
bool count_text(const uint16_t*, int32_t, void* data) {
    ++static_cast<Counter*>(data)->events;
    return true;
}

double parse_seconds(const std::string& bytes, const std::vector<uint16_t>& units, bool utf8,
                     long* events) {
    std::vector<uint16_t> buffer(512), attrs(512);
    XmlUtf8Source s8{bytes.data(), int32_t(bytes.size()), 0};
    XmlUtf16Source s16{units.data(), int32_t(units.size()), 0};
    XmlParser p;
    xml_parser_init(&p);
    p.read = utf8 ? xml_read_utf8 : xml_read_utf16;
    p.read_data = utf8 ? static_cast<void*>(&s8) : static_cast<void*>(&s16);
    p.buffer = buffer.data();
    p.capacity = int32_t(buffer.size());
    p.attrs = attrs.data();
    p.attr_capacity = int32_t(attrs.size());
    Counter counter;
    p.on_start_element = count_start;
    p.on_end_element = count_end;
    p.on_text = count_text;
    p.callback_data = &counter;
    const auto t0 = std::chrono::steady_clock::now();
    const int st = xml_sax_parse_all(&p);
    const auto t1 = std::chrono::steady_clock::now();
    if (st != 0) {
        std::fprintf(stderr, "parse failed: %d\n", st);
        std::exit(1);
    }
    *events = counter.events;
    return std::chrono::duration<double>(t1 - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string bytes = make_document(10u << 20);
    std::vector<uint16_t> units(bytes.size());
    XmlUtf8Source source{bytes.data(), int32_t(bytes.size()), 0};
    int32_t count = 0;
    xml_read_utf8(units.data(), int32_t(units.size()), &count, nullptr, &source);
    units.resize(size_t(count));
    const double megabytes = double(bytes.size()) / 1e6;
    for (bool utf8 : {false, true}) {
        std::vector<double> times;
        long events = 0;
        for (int r = 0; r < runs; ++r)
            times.push_back(parse_seconds(bytes, units, utf8, &events));
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("%-12s %6.1f MB  %9ld events  %7.1f ms  %7.1f MB/s\n",
                    utf8 ? "UTF-8 bytes" : "UTF-16 units", megabytes, events, median * 1e3,
                    megabytes / median);
    }
    return 0;
}
