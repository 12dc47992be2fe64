// Writers a style may plug in: characters through a table of templates, the
// RTF escapes of characters and targets, the RTF break rule, and the pending
// link or image target with its prefix substitutions.
#include <cstring>

#include "formats/markup/markup.h"

namespace {

bool room(const MarkupOutput* o, int64_t n) {
    return o->len + n <= o->cap;
}

// Copies n bytes without a room check and moves the column by n.
void put(MarkupOutput* o, const char* s, int64_t n) {
    for (int64_t i = 0; i < n; i++) {
        o->out[o->len++] = s[i];
        o->chars += markup_char_units((unsigned char)s[i]);
    }
    o->vars->column += n;
}

void put_unit(MarkupOutput* o, int32_t unit) {
    char text[12];
    int n = 0;
    text[n++] = '\\';
    text[n++] = 'u';
    int16_t u = (int16_t)(uint16_t)unit;
    char digits[6];
    int d = 0;
    uint32_t m = u < 0 ? (uint32_t)(-(int32_t)u) : (uint32_t)u;
    do {
        digits[d++] = (char)('0' + m % 10);
        m /= 10;
    } while (m);
    if (u < 0) text[n++] = '-';
    while (d)
        text[n++] = digits[--d];
    text[n++] = '?';
    put(o, text, n);
}

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when
// the byte does not start one.
int utf8_at(const unsigned char* t, int64_t i, int64_t n, uint32_t* cp) {
    unsigned char b = t[i];
    // Leads 0xC2 to 0xF4 start a sequence. Bytes 0x80 to 0xC1 and bytes from 0xF5 up give 0.
    int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF5) len = 0;
    if (!len || i + len > n) return 0;
    uint32_t c = b & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        if ((t[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t[i + k] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, values past U+10FFFF and surrogates are refused.
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return len;
}

} // namespace

// table is an array of MarkupCharTemplate ended by a zero c. The first entry matching the byte at
// *pos is expanded with the vars escape; with no match, or no table, the byte is copied. Either
// way one byte is consumed. Returns 1 when the output is full.
int markup_table_char_writer(const char* text, int64_t, int64_t* pos, MarkupOutput* o,
                             void* table) {
    char c = text[*pos];
    for (const MarkupCharTemplate* t = (const MarkupCharTemplate*)table; t && t->c; t++) {
        if (t->c != c) continue;
        if (!markup_expand(t->tmpl, -1, o->vars->escape, o)) return 1;
        (*pos)++;
        return 0;
    }
    if (!room(o, 1)) return 1;
    put(o, &c, 1);
    (*pos)++;
    return 0;
}

int rtf_char_writer(const char* text, int64_t len, int64_t* pos, MarkupOutput* o, void*) {
    const unsigned char* t = (const unsigned char*)text;
    unsigned char b = t[*pos];
    if (b < 0x80) {
        bool quoted = b == '\\' || b == '{' || b == '}';
        if (!room(o, quoted ? 2 : 1)) return 1;
        if (quoted) put(o, "\\", 1);
        put(o, text + *pos, 1);
        (*pos)++;
        return 0;
    }
    uint32_t cp = 0;
    int n = utf8_at(t, *pos, len, &cp);
    if (!n) {
        (*pos)++; // an invalid byte is dropped
        return 0;
    }
    // Code points above U+FFFF go out as a surrogate pair: U+1F600 gives units 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
        if (!room(o, 18)) return 1;
        put_unit(o, (int32_t)(0xD800 + ((cp - 0x10000) >> 10)));
        put_unit(o, (int32_t)(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        if (!room(o, 9)) return 1;
        put_unit(o, (int32_t)cp);
    }
    *pos += n;
    return 0;
}

int rtf_text_writer(const char* text, int64_t len, MarkupOutput* o, void* data) {
    int64_t pos = 0;
    // Stops at the first full-output failure and leaves what was already written.
    while (pos < len)
        if (rtf_char_writer(text, len, &pos, o, data)) return 1;
    return 0;
}

// Answers 2 at a space, so markup_wrap breaks after it and the space stays at the end of the line.
int rtf_break_after_space(const char* text, int64_t, int64_t index, MarkupOutput*, void*) {
    return text[index] == ' ' ? 2 : 0;
}

// Writes the pending target from src. The first substitution whose prefix starts the target is
// expanded with the style's escape, and that prefix is dropped. The rest then goes to
// target_writer, or is copied as it is.
int markup_write_target(MarkupOutput* o, const MarkupStyle* s) {
    const char* target = o->src + o->vars->target_off;
    int64_t len = o->vars->target_len;
    for (const MarkupSubstitution* sub = s->substitutions; sub && sub->prefix; sub++) {
        int64_t n = (int64_t)std::strlen(sub->prefix);
        if (n > len || std::memcmp(target, sub->prefix, (size_t)n) != 0) continue;
        if (!markup_expand(sub->tmpl, -1, s->escape, o)) return 1;
        target += n;
        len -= n;
        break;
    }
    if (s->target_writer) return s->target_writer(target, len, o, s->target_writer_data);
    if (!room(o, len)) return 1;
    put(o, target, len);
    return 0;
}
