// Constructs that start with '<': tags, comments, declarations and
// processing instructions. A construct is read from the buffer as a whole;
// when its end has not arrived nothing is consumed, and when it cannot
// arrive (end of input, or a full buffer) the step gives 13.
#include <cstdio>

#include "formats/xml/xml_scan.h"

namespace {

constexpr int kWait = -1;   // the construct runs past the available text
constexpr int kAsText = -2; // the '<' starts a text run
constexpr int kBadComment = -3;

struct Tag {
    int32_t qname = 0; // with its prefix
    int32_t qname_length = 0;
    int32_t name = 0;
    int32_t name_length = 0;
    int32_t end = 0; // index after the '>'
    bool closing = false;
    bool empty = false;
};

int32_t skip_space(const uint16_t* b, int32_t i, int32_t n) {
    while (i < n && xml_is_space(b[i]))
        ++i;
    return i;
}

// The failure's text with the name and the place of the construct, which
// starts at the parser's counters.
int fail_at(XmlParser* p, int code, const char* what, bool end_tag, const uint16_t* name,
            int32_t n) {
    char shown[41];
    int32_t k = 0;
    for (; k < n && k < 40; ++k)
        shown[k] = name[k] < 0x80 ? char(name[k]) : '?';
    shown[k] = 0;
    std::snprintf(p->detail, sizeof p->detail, "%s %s%s%s%s at line %lld, byte %lld", what,
                  end_tag ? "</" : "", shown, k < n ? "..." : "", end_tag ? ">" : "",
                  static_cast<long long>(p->line), static_cast<long long>(p->byte_pos));
    return code;
}

bool checks_nesting(const XmlParser* p) {
    return !p->html && (p->open_tags != nullptr || p->grow_open != nullptr);
}

uint64_t name_hash(const uint16_t* name, int32_t n) {
    uint64_t h = 0xcbf29ce484222325ull ^ uint64_t(n);
    for (int32_t k = 0; k < n; ++k)
        h = (h ^ name[k]) * 0x100000001b3ull;
    return h;
}

// Whether an end tag names the open element (levels above the last restart
// are not known and pass).
bool closes_open_element(const XmlParser* p, const uint16_t* qname, int32_t n) {
    if (p->depth <= 0) return false;
    const int64_t level = p->depth - 1 - p->open_base;
    return level < 0 || level >= p->open_capacity || p->open_tags[level] == name_hash(qname, n);
}

// The names of one tag's attributes seen so far, by a hash of their units,
// so that a tag with many attributes is checked in linear time. Past half
// the slots, further names go unchecked rather than slow the reader down.
struct SeenNames {
    static constexpr int32_t kSlots = 4096;
    int32_t at[kSlots] = {}; // 1 + the name's place in attrs; 0 empty
    int32_t count = 0;

    // Whether the name just stored at attrs[name] (n units) was seen; if not,
    // it is remembered.
    bool repeated(const uint16_t* attrs, int32_t name, int32_t n) {
        if (count >= kSlots / 2) return false;
        uint32_t h = 2166136261u;
        for (int32_t k = 0; k < n; ++k)
            h = (h ^ attrs[name + k]) * 16777619u;
        for (uint32_t slot = h % kSlots;; slot = (slot + 1) % kSlots) {
            const int32_t other = at[slot] - 1;
            if (other < 0) {
                at[slot] = name + 1;
                ++count;
                return false;
            }
            int32_t j = 0;
            while (j < n && attrs[other + j] == attrs[name + j])
                ++j;
            if (j == n && attrs[other + n] == 0) return true;
        }
    }
};

// Stores one unit or reference of an attribute value, keeping room for the
// value's NUL and the list's terminator.
int store_value_unit(const XmlParser* p, const uint16_t* b, int32_t n, int32_t* i, int32_t* a,
                     int32_t room) {
    if (b[*i] == 0) return XML_BAD_TAG; // a NUL would split the list
    const int st = xml_decode_reference(p, b, n, i, p->attrs, a, room - 2);
    if (st == XML_END_OF_FILE) return kWait;
    if (st == XML_UNKNOWN_ENTITY || st == XML_BAD_LITERAL_ENTITY || st == XML_BAD_ENTITY) {
        if (!p->html) return st;
        if (*a + 1 > room - 2) return XML_ATTRIBUTES_TOO_LONG;
        p->attrs[(*a)++] = '&';
        ++*i;
        return XML_OK;
    }
    return st;
}

// Reads the attributes from b[*i] up to the '>' or '/' into the attribute buffer.
int read_attributes(XmlParser* p, const uint16_t* b, int32_t n, int32_t* at) {
    const int32_t room = p->attrs ? p->attr_capacity : 0;
    SeenNames seen;
    int32_t a = 0;
    int32_t i = *at;
    for (;;) {
        if (i >= n) return kWait;
        if (b[i] == '>' || b[i] == '/') break;
        if (b[i] == 0) return XML_BAD_TAG;
        if (!xml_is_name_start(b[i])) return XML_BAD_ATTRIBUTE_NAME;
        int32_t j = i;
        while (j < n && (xml_is_name_char(b[j]) || b[j] == ':'))
            ++j;
        if (j >= n) return kWait;
        const int32_t length = j - i;
        if (a + length + 3 > room) return XML_ATTRIBUTES_TOO_LONG;
        for (int32_t k = 0; k < length; ++k)
            p->attrs[a + k] = b[i + k];
        const int32_t name = a;
        if (!p->html && seen.repeated(p->attrs, name, length))
            return fail_at(p, XML_DUPLICATE_ATTRIBUTE, "Duplicate XML attribute", false, b + i,
                           length);
        a += length;
        p->attrs[a++] = 0;
        i = skip_space(b, j, n);
        if (i >= n) return kWait;
        if (b[i] != '=') {
            if (!p->html) return XML_ATTRIBUTE_WITHOUT_VALUE;
            if (a + length + 2 > room) return XML_ATTRIBUTES_TOO_LONG;
            for (int32_t k = 0; k < length; ++k)
                p->attrs[a + k] = p->attrs[name + k];
            a += length;
            p->attrs[a++] = 0;
            continue;
        }
        i = skip_space(b, i + 1, n);
        if (i >= n) return kWait;
        const uint16_t quote = b[i];
        if (quote == '"' || quote == '\'') {
            ++i;
            for (;;) {
                if (i >= n) return kWait;
                if (b[i] == quote) break;
                if (int st = store_value_unit(p, b, n, &i, &a, room)) return st;
            }
            ++i;
        } else if (p->html) {
            for (;;) {
                if (i >= n) return kWait;
                const uint16_t u = b[i];
                if (xml_is_space(u) || u == '/' || u == '>') break;
                if (int st = store_value_unit(p, b, n, &i, &a, room)) return st;
            }
        } else {
            return XML_ATTRIBUTE_WITHOUT_VALUE;
        }
        p->attrs[a++] = 0;
        i = skip_space(b, i, n);
    }
    if (a + 1 > room) return XML_ATTRIBUTES_TOO_LONG;
    p->attrs[a] = 0;
    *at = i;
    return XML_OK;
}

// The tag whose first unit after '<' and white space is b[i].
int read_tag(XmlParser* p, const uint16_t* b, int32_t i, int32_t n, Tag* tag) {
    if (b[i] == '/') {
        tag->closing = true;
        i = skip_space(b, i + 1, n);
        if (i >= n) return kWait;
    }
    if (!xml_is_name_start(b[i])) return p->html ? kAsText : XML_BAD_TAG;
    int32_t start = i;
    tag->qname = i;
    while (i < n && xml_is_name_char(b[i]))
        ++i;
    if (i >= n) return kWait;
    if (b[i] == ':') {
        start = ++i;
        while (i < n && xml_is_name_char(b[i]))
            ++i;
        if (i >= n) return kWait;
        if (i == start) return XML_BAD_TAG;
    }
    tag->name = start;
    tag->name_length = i - start;
    tag->qname_length = i - tag->qname;
    i = skip_space(b, i, n);
    if (i >= n) return kWait;
    if (tag->closing) {
        if (b[i] != '>') return XML_BAD_TAG;
        tag->end = i + 1;
        return XML_OK;
    }
    if (int st = read_attributes(p, b, n, &i)) return st;
    if (b[i] == '/') {
        i = skip_space(b, i + 1, n);
        if (i >= n) return kWait;
        if (b[i] != '>') return XML_BAD_TAG;
        tag->empty = true;
    }
    tag->end = i + 1;
    return XML_OK;
}

// Comments, declarations and processing instructions: the index after
// their '>', kWait, kAsText or kBadComment.
int32_t other_construct(const uint16_t* b, int32_t i, int32_t n) {
    if (b[i] == '?') {
        for (int32_t j = i + 2; j + 1 < n; ++j)
            if (b[j] == '?' && b[j + 1] == '>') return j + 2;
        return kWait;
    }
    if (i + 1 >= n) return kWait;
    const uint16_t c = b[i + 1];
    if (c == '-') {
        if (i + 2 >= n) return kWait;
        if (b[i + 2] == '-') {
            for (int32_t j = i + 3; j + 1 < n; ++j) {
                if (b[j] != '-' || b[j + 1] != '-') continue;
                if (j + 2 >= n) return kWait;
                return b[j + 2] == '>' ? j + 3 : kBadComment;
            }
            return kWait;
        }
    }
    if (!xml_is_name_char(c)) return kAsText;
    bool quoted = false;
    for (int32_t j = i + 1; j < n; ++j) {
        if (b[j] == '"') quoted = !quoted;
        if (b[j] == '>' && !quoted) return j + 1;
    }
    return kWait;
}

// The end of white space that trim consumes behind a construct ending at
// `end`, and the carry to the next step when it reaches the buffer's end.
int32_t trailing_space(const XmlParser* p, int32_t end, bool eof, uint8_t* carry) {
    *carry = 0;
    if (!p->trim) return end;
    const int32_t stop = skip_space(p->buffer, end, p->used);
    if (stop == p->used && !eof) *carry = p->buffer[stop - 1] == '\r' ? 2 : 1;
    return stop;
}

int tag_events(XmlParser* p, const Tag& tag) {
    const uint16_t* name = p->buffer + tag.name;
    void* data = p->callback_data;
    const uint16_t* qname = p->buffer + tag.qname;
    if (tag.closing) {
        if (checks_nesting(p) && !closes_open_element(p, qname, tag.qname_length))
            return fail_at(p, XML_MISMATCHED_TAG, "Mismatched XML end tag", true, qname,
                           tag.qname_length);
        if (!p->html && p->depth <= 0) return XML_BAD_TAG;
        --p->depth;
        if (p->on_end_element && !p->on_end_element(name, tag.name_length, 0, data)) {
            ++p->depth; // the step is taken again as it was
            return XML_END_ELEMENT_REFUSED;
        }
        return XML_OK;
    }
    if (tag.empty) {
        if (!p->end_owed && p->on_start_element &&
            !p->on_start_element(name, tag.name_length, p->attrs, 1, data))
            return XML_START_ELEMENT_REFUSED;
        p->end_owed = 1;
        if (p->on_end_element && !p->on_end_element(name, tag.name_length, 1, data))
            return XML_END_ELEMENT_REFUSED;
        p->end_owed = 0;
        return XML_OK;
    }
    const int64_t level = p->depth - p->open_base;
    if (checks_nesting(p) && level >= 0) {
        if (level >= p->open_capacity && (p->grow_open == nullptr || !p->grow_open(p)))
            return XML_ALLOCATION_ERROR;
        p->open_tags[level] = name_hash(qname, tag.qname_length);
    }
    if (p->on_start_element && !p->on_start_element(name, tag.name_length, p->attrs, 0, data))
        return XML_START_ELEMENT_REFUSED;
    ++p->depth;
    return XML_OK;
}

} // namespace

int xml_markup(XmlParser* p, bool eof, bool no_room) {
    const uint16_t* b = p->buffer;
    const int32_t n = p->used;
    const bool full = n == p->capacity || no_room;
    const int32_t i = skip_space(b, 1, n);
    Tag tag;
    int32_t end = kWait;
    bool is_tag = false;
    if (i < n) {
        if (b[i] == '?' || b[i] == '!') {
            end = other_construct(b, i, n);
            if (end == kBadComment) return XML_BAD_COMMENT;
        } else {
            const int st = read_tag(p, b, i, n, &tag);
            if (st > 0) return st;
            end = st < 0 ? st : tag.end;
            is_tag = st == 0;
        }
    }
    if (end == kAsText) return xml_text_run(p, eof, no_room);
    if (end == kWait) return eof || full ? XML_INCOMPLETE_TAG : XML_OK;
    uint8_t carry = 0;
    const int32_t stop = trailing_space(p, end, eof, &carry);
    if (is_tag)
        if (int st = tag_events(p, tag)) return st;
    xml_consume(p, stop, false);
    p->skip_space = carry;
    return XML_OK;
}
