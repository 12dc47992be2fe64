// Reading a descriptor's bytes into a parser's text buffer.
#include "formats/xmlfun/xml_byte_reader.h"

#include <cstring>

#include "engine/builtin.h"
#include "formats/xml/xml_parser.h"

namespace {

constexpr int32_t kXmlDeliveryUnits = 512;

// Whether the bytes from `position` begin a sequence the buffer ends inside
// of, so that the next read may complete it.
bool cut_sequence(const XmlByteReader& r) {
    const auto lead = static_cast<unsigned char>(r.bytes[r.position]);
    int length = 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
    }
    if (r.position + length <= r.count) return false;
    for (int32_t k = r.position + 1; k < r.count; ++k)
        if ((static_cast<unsigned char>(r.bytes[k]) & 0xC0) != 0x80) return false;
    return true;
}

// Moves the undecoded bytes to the start and reads behind them; 0, or the
// stream layer's failure.
int refill(XmlByteReader* r) {
    const int32_t left = r->count - r->position;
    std::memmove(r->bytes, r->bytes + r->position, size_t(left));
    r->count = left;
    r->position = 0;
    int got = 0;
    const int st = io_read(r->ctx, r->fd, r->bytes + left, r->capacity - left, false, &got);
    if (st == ST_END_OF_FILE || (st == 0 && got <= 0)) {
        r->at_end = 1;
        return 0;
    }
    if (st != 0) return st;
    r->count += got;
    return 0;
}

} // namespace

int xml_byte_read(uint16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* data) {
    auto* r = static_cast<XmlByteReader*>(data);
    int32_t most = room < 0 ? 0 : room;
    if (limit && *limit < most) most = *limit < 0 ? 0 : *limit;
    // The parser moves what follows a construct to its buffer's start: a
    // buffer kept full would make every step as long as the buffer.
    if (most > kXmlDeliveryUnits) most = kXmlDeliveryUnits;
    int32_t n = 0;
    *count = 0;
    while (n < most) {
        if (r->position >= r->count || (!r->at_end && cut_sequence(*r))) {
            if (r->at_end) break;
            if (int st = refill(r)) {
                r->failure = st;
                *count = n;
                if (limit) *limit -= n;
                return XML_READ_ERROR;
            }
            continue;
        }
        uint16_t pair[2];
        int32_t next = r->position;
        const int k = xml_utf8_decode(r->count, r->bytes, &next, pair);
        if (!r->started) {
            r->started = 1;
            if (k == 1 && pair[0] == 0xFEFF) {
                r->position = next;
                continue;
            }
        }
        if (k > most - n) break;
        for (int i = 0; i < k; ++i)
            destination[n + i] = pair[i];
        n += k;
        r->position = next; // an invalid byte is skipped
    }
    *count = n;
    if (limit) *limit -= n;
    const bool drained = r->at_end && r->position >= r->count;
    return n == 0 && drained ? XML_END_OF_FILE : XML_OK;
}
