// Text runs. A run is decoded in place: its undecoded part moves to the
// buffer's end and the decoded text grows from `pending` while that part is
// read, so a run may take several steps and is never decoded twice. A run
// that cannot be delivered yet (more input may follow, or its callback
// refused it) keeps its decoded text pending and its source length in
// run_units and run_bytes.
#include <cstring>

#include "formats/xml/xml_scan.h"

namespace {

constexpr uint16_t kCdataOpen[] = {'<', '!', '[', 'C', 'D', 'A', 'T', 'A', '['};
constexpr int32_t kCdataOpenLength = 9;

// 1: a CDATA section opens at text[0]; 0: its opening may still arrive; -1: not one.
int cdata_opens(const uint16_t* text, int32_t n, bool eof) {
    for (int32_t i = 0; i < kCdataOpenLength; ++i) {
        if (i >= n) return eof ? -1 : 0;
        if (text[i] != kCdataOpen[i]) return -1;
    }
    return 1;
}

// The index of "]]>" at or after `from`, or -1.
int32_t cdata_close(const uint16_t* text, int32_t from, int32_t n) {
    for (int32_t i = from; i + 2 < n; ++i)
        if (text[i] == ']' && text[i + 1] == ']' && text[i + 2] == '>') return i;
    return -1;
}

enum class RunEnd { Open, Ended, Cut, Failed };

} // namespace

int64_t xml_count_lines(const uint16_t* text, int64_t n, bool after_cr) {
    int64_t lines = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (text[i] == '\r') {
            ++lines;
        } else if (text[i] == '\n') {
            const bool pair = i > 0 ? text[i - 1] == '\r' : after_cr;
            if (!pair) ++lines;
        }
    }
    return lines;
}

int xml_end_document(XmlParser* p) {
    if (!p->html && p->depth > 0) return XML_INCOMPLETE_TAG;
    p->state = XML_ENDING_DOCUMENT;
    if (p->on_end_document && !p->on_end_document(p->callback_data))
        return XML_END_DOCUMENT_REFUSED;
    p->state = XML_DONE;
    return XML_OK;
}

int xml_text_run(XmlParser* p, bool eof, bool no_room) {
    uint16_t* buf = p->buffer;
    const int32_t cap = p->capacity;
    const int32_t used_before = p->used;
    int32_t w = p->pending;
    const int32_t raw = p->used - w;
    std::memmove(buf + cap - raw, buf + w, size_t(raw) * sizeof(uint16_t));
    int32_t r = cap - raw;
    const int32_t start = r;
    const bool fresh = p->run_units == 0;
    int64_t units = 0;
    int64_t bytes = 0;
    RunEnd how = RunEnd::Open;
    int code = XML_OK;
    while (r < cap && how == RunEnd::Open) {
        const uint16_t u = buf[r];
        if (u == '<') {
            const int opens = cdata_opens(buf + r, cap - r, eof);
            if (opens == 0) {
                how = RunEnd::Cut;
            } else if (opens > 0) {
                const int32_t close = cdata_close(buf, r + kCdataOpenLength, cap);
                if (close < 0) {
                    how = eof ? RunEnd::Failed : RunEnd::Cut;
                    code = XML_INCOMPLETE_CDATA;
                    continue;
                }
                const int32_t from = r + kCdataOpenLength;
                bytes += xml_utf8_length(buf + from, close - from) + kCdataOpenLength + 3;
                units += close + 3 - r;
                std::memmove(buf + w, buf + from, size_t(close - from) * sizeof(uint16_t));
                w += close - from;
                r = close + 3;
            } else if (fresh && r == start) {
                // A '<' that began no construct is text.
                buf[w++] = u;
                ++r, ++units, ++bytes;
            } else {
                how = RunEnd::Ended;
            }
            continue;
        }
        if (u == '&') {
            XmlReference ref;
            const int st = xml_scan_reference(p, buf + r, cap - r, &ref);
            if (st == XML_END_OF_FILE) {
                how = eof ? RunEnd::Failed : RunEnd::Cut;
                code = XML_INCOMPLETE_ENTITY;
            } else if (st != XML_OK && p->html) {
                buf[w++] = u;
                ++r, ++units, ++bytes;
            } else if (st != XML_OK) {
                how = RunEnd::Failed;
                code = st;
            } else if (w + xml_reference_units(ref) > r + ref.length) {
                // A replacement longer than its reference needs room that the
                // unread text holds.
                how = RunEnd::Failed;
                code = XML_TEXT_TOO_LONG;
            } else {
                xml_reference_write(ref, buf + w);
                w += xml_reference_units(ref);
                r += ref.length;
                units += ref.length;
                bytes += ref.length;
            }
            continue;
        }
        if (xml_is_high(u) && r + 1 == cap && !eof) {
            how = RunEnd::Cut; // its low half may follow
            continue;
        }
        const int32_t n = xml_is_high(u) && r + 1 < cap && xml_is_low(buf[r + 1]) ? 2 : 1;
        bytes += xml_utf8_length(buf + r, n);
        for (int32_t k = 0; k < n; ++k)
            buf[w++] = buf[r++];
        units += n;
    }
    // The undecoded rest moves back behind the decoded text.
    std::memmove(buf + w, buf + r, size_t(cap - r) * sizeof(uint16_t));
    p->used = w + (cap - r);
    p->pending = w;
    p->run_units += units;
    p->run_bytes += bytes;
    if (how == RunEnd::Failed) return code;
    if (how != RunEnd::Ended && !eof) {
        const bool full = p->used == cap || (no_room && p->used >= used_before);
        return full ? XML_TEXT_TOO_LONG : XML_OK;
    }
    if (how != RunEnd::Ended && w == 0) {
        // A run that decodes to nothing at the end of input ends the document.
        p->unit_pos += p->run_units;
        p->byte_pos += p->run_bytes;
        p->run_units = p->run_bytes = 0;
        return xml_end_document(p);
    }
    if (p->on_text && !p->on_text(buf, w, p->callback_data)) return XML_TEXT_REFUSED;
    p->line += xml_count_lines(buf, w, false);
    p->unit_pos += p->run_units;
    p->byte_pos += p->run_bytes;
    p->run_units = p->run_bytes = 0;
    std::memmove(buf, buf + w, size_t(p->used - w) * sizeof(uint16_t));
    p->used -= w;
    p->pending = 0;
    return XML_OK;
}
