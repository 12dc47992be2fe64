/*
 * Runs the TeX-to-MathML converter in a work area of the caller's size that is followed by canary
 * units, then reads the result back. run, tex_run and tex_run16 return the status, the UTF-8
 * output and whether the canaries survived. tex_check_input decodes a fuzz input's first byte into
 * a reader, flags and an area size, and returns a reason string when a check fails. tex_xml_check
 * feeds output through the SAX parser in short reads, growing its buffers whenever the parser asks
 * for room.
 */
#include "tests/formats/tex/tex_harness.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "formats/xml/xml_parser.h"

namespace {

// 64 units of one fixed pattern, placed right after the work area; a changed unit shows that the
// converter wrote past `units`.
constexpr int32_t kCanaries = 64;
constexpr int32_t kCanary = 0x5A5A1234;

// The vector is filled with the pattern throughout, so the area itself also starts out as canary
// values. The canaries are checked whatever the status, so an overrun is still reported when
// conversion fails.
TexRun run(const void* text, int32_t length, TexReadChar reader, int32_t flags, int32_t units) {
    std::vector<int32_t> work(size_t(units) + kCanaries, kCanary);
    TexRun r;
    TexConverter conv{};
    r.status = tex_to_mathml(&conv, work.data(), text, length, reader, tex_emit_mathml, nullptr,
                             flags, units);
    // The output is fetched only after a successful conversion; a failure in tex_output_utf8
    // replaces the status and leaves mathml empty.
    if (r.status == 0) {
        const char* out = nullptr;
        int32_t n = 0;
        r.status = tex_output_utf8(&conv, &out, &n);
        if (r.status == 0) r.mathml.assign(out, size_t(n));
    }
    for (int32_t k = 0; k < kCanaries; ++k)
        if (work[size_t(units + k)] != kCanary) r.canaries_intact = false;
    return r;
}

// Entity names the MathML output may contain, each given the value "x", because only
// well-formedness is checked and not the characters; the null pair ends the table.
const XmlEntity kMathEntities[] = {
    {"&prime;", "x"},    {"&Prime;", "x"},      {"&tprime;", "x"},    {"&qprime;", "x"},
    {"&it;", "x"},       {"&af;", "x"},         {"&lang;", "x"},      {"&rang;", "x"},
    {"&prod;", "x"},     {"&coprod;", "x"},     {"&sum;", "x"},       {"&int;", "x"},
    {"&Int;", "x"},      {"&iiint;", "x"},      {"&iiiint;", "x"},    {"&oint;", "x"},
    {"&Conint;", "x"},   {"&bigwedge;", "x"},   {"&bigvee;", "x"},    {"&bigcap;", "x"},
    {"&bigcup;", "x"},   {"&bigodot;", "x"},    {"&bigoplus;", "x"},  {"&bigotimes;", "x"},
    {"&biguplus;", "x"}, {"&bigsqcup;", "x"},   {"&OverBar;", "x"},   {"&breve;", "x"},
    {"&caron;", "x"},    {"&TripleDot;", "x"},  {"&DoubleDot;", "x"}, {"&dot;", "x"},
    {"&UnderBar;", "x"}, {"&RightArrow;", "x"}, {"&Vert;", "x"},      {nullptr, nullptr},
};

constexpr int32_t kReadUnits = 4096;

// Caps every read at 4096 units whatever room the parser offers, so long outputs arrive in several
// pieces and constructs get split across reads.
int read_short(uint16_t* destination, int32_t room, int32_t* count, int32_t*, void* data) {
    int32_t most = kReadUnits;
    return xml_read_utf8(destination, room, count, &most, data);
}

} // namespace

TexRun tex_run(const std::string& text, int32_t flags, int32_t units) {
    // The length is in code units: bytes here, char16_t units in tex_run16.
    return run(text.data(), int32_t(text.size()), utf8_next_codepoint, flags, units);
}

TexRun tex_run16(const std::u16string& text, int32_t flags, int32_t units) {
    return run(text.data(), int32_t(text.size()), utf16_next_codepoint, flags, units);
}

const char* tex_check_input(const uint8_t* data, size_t size) {
    // An empty input has no control byte and counts as passing.
    if (size < 1) return nullptr;
    const uint8_t control = data[0];
    const int32_t flags = (control & 2) ? kTexInlineFlags : kTexDisplayFlags;
    // Gives 256 << s with s = (control >> 2) % 13, from 0 to 12: control 0x30 gives s = 12 and
    // 1,048,576 units, while control 0 gives 256.
    const int32_t units = int32_t(256) << ((control >> 2) % 13);
    const uint8_t* text = data + 1;
    const auto length = int32_t(size - 1);
    // Left unset but for the canaries: the converter must not read what it
    // has not written.
    std::unique_ptr<int32_t[]> work(new int32_t[size_t(units) + kCanaries]);
    for (int32_t k = 0; k < kCanaries; ++k)
        work[size_t(units + k)] = kCanary;
    std::u16string wide;
    // Bit 0 reads the rest as little-endian UTF-16 pairs, so bytes 0x41 0x00 give u'A'; an odd
    // trailing byte is dropped.
    if (control & 1)
        for (int32_t k = 0; k + 1 < length; k += 2)
            wide.push_back(char16_t(text[k] | (text[k + 1] << 8)));
    TexConverter conv{};
    int st = (control & 1)
                 ? tex_to_mathml(&conv, work.get(), wide.data(), int32_t(wide.size()),
                                 utf16_next_codepoint, tex_emit_mathml, nullptr, flags, units)
                 : tex_to_mathml(&conv, work.get(), text, length, utf8_next_codepoint,
                                 tex_emit_mathml, nullptr, flags, units);
    const char* out = nullptr;
    int32_t n = -1;
    if (st == 0) st = tex_output_utf8(&conv, &out, &n);
    // The internal error is reported ahead of every other check, even before the canaries.
    if (st == TEX_INTERNAL) return "internal error";
    // The canaries are checked before the status, so a failing conversion that overran the area is
    // still caught.
    for (int32_t k = 0; k < kCanaries; ++k)
        if (work[size_t(units + k)] != kCanary) return "write past the work area";
    // Any other failure status is an accepted refusal of the input.
    if (st != 0) return nullptr;
    if (n < 0 || out[n] != 0) return "output not terminated";
    const std::string mathml(out, size_t(n));
    int64_t depth = -1;
    const int xml = tex_xml_check(mathml, &depth);
    const bool text_written = mathml.find("<mtext") != std::string::npos;
    // Accepted when the parser reads to the end at depth 0, or when it stops with code 21 on
    // output that contains an <mtext element.
    if (!(xml == 0 && depth == 0) && !(xml == 21 && text_written)) return "output not well-formed";
    return nullptr;
}

int tex_xml_check(const std::string& utf8, int64_t* depth) {
    // The buffers grow while a text run, tag or attribute list does not fit,
    // up to room for the whole text; reads stay short, since the parser moves
    // what follows each construct to its buffer's start.
    std::vector<uint16_t> buffer(4096), attrs(1024);
    // Growth stops at the text's length plus 16 units; a text of 10000 bytes takes buffer
    // 4096→8192→10016 and attrs 1024→2048→4096→8192→10016.
    const size_t most = utf8.size() + 16;
    XmlUtf8Source source{utf8.data(), int32_t(utf8.size()), 0};
    XmlParser p;
    xml_parser_init(&p);
    p.read = read_short;
    p.read_data = &source;
    p.buffer = buffer.data();
    p.capacity = int32_t(buffer.size());
    p.attrs = attrs.data();
    p.attr_capacity = int32_t(attrs.size());
    p.entities = kMathEntities;
    int st = XML_OK;
    while (p.state < XML_DONE) {
        st = xml_sax_parse(&p);
        if (st == XML_OK) continue;
        // Stops on any error that is not a request for room, and also once both buffers have
        // reached the cap.
        if (!xml_needs_room(&p, st) || (buffer.size() >= most && attrs.size() >= most)) break;
        buffer.resize(std::max(buffer.size(), std::min(2 * buffer.size(), most)));
        attrs.resize(std::max(attrs.size(), std::min(2 * attrs.size(), most)));
        // The parser is re-pointed after each resize, because resizing a vector can move its
        // storage.
        p.buffer = buffer.data();
        p.capacity = int32_t(buffer.size());
        p.attrs = attrs.data();
        p.attr_capacity = int32_t(attrs.size());
    }
    *depth = p.depth;
    return st;
}
