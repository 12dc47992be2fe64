// The readers of code points and the token reader.
#include "formats/tex/tex_internal.h"

namespace {

// A name of more than this many letters makes tex_next_token return TEX_TOKEN_TOO_LARGE before it
// writes past its name buffer.
constexpr int32_t kMaxNameLetters = 30;

bool is_letter(int32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}
bool is_blank(int32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n';
}

} // namespace

// Decodes one UTF-8 sequence at *position; a negative length means the text ends at its first NUL
// byte. On success it returns 1 and moves past the sequence: bytes C3 A9 give (0x03 << 6) | 0x29 =
// 0xE9 and advance the position by two. A bad lead byte, a bad continuation byte or a value over
// U+10FFFF returns 0 but still moves one byte past the lead.
int utf8_next_codepoint(const void* bytes, int32_t length, int32_t* position, int32_t* code_point) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    int32_t p = *position;
    auto present = [&](int32_t k) { return length < 0 ? b[k] != 0 : k < length; };
    if (!present(p)) return 0;
    unsigned lead = b[p];
    int32_t more = 0;
    int32_t cp = 0;
    if (lead < 0x80) {
        cp = static_cast<int32_t>(lead);
    } else if ((lead & 0xE0) == 0xC0) {
        more = 1;
        cp = static_cast<int32_t>(lead & 0x1F);
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = static_cast<int32_t>(lead & 0x0F);
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        cp = static_cast<int32_t>(lead & 0x07);
    } else {
        *position = p + 1;
        return 0;
    }
    for (int32_t k = 1; k <= more; ++k) {
        // Checked one byte at a time, so a NUL ends a terminated text here.
        if (!present(p + k) || (b[p + k] & 0xC0) != 0x80) {
            *position = p + 1;
            return 0;
        }
        cp = (cp << 6) | static_cast<int32_t>(b[p + k] & 0x3F);
    }
    // Beyond U+10FFFF no character exists, and the writer could not pair it.
    if (cp > 0x10FFFF) {
        *position = p + 1;
        return 0;
    }
    *position = p + 1 + more;
    *code_point = cp;
    return 1;
}

// Returns 0 only at the end of the text. A high surrogate followed by a low one is joined: D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and advances by two.
int utf16_next_codepoint(const void* units, int32_t length, int32_t* position,
                         int32_t* code_point) {
    const auto* u = static_cast<const uint16_t*>(units);
    int32_t p = *position;
    auto present = [&](int32_t k) { return length < 0 ? u[k] != 0 : k < length; };
    if (!present(p)) return 0;
    int32_t cp = u[p];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (present(p + 1) && u[p + 1] >= 0xDC00 && u[p + 1] <= 0xDFFF) {
            *code_point = 0x10000 + ((cp - 0xD800) << 10) + (u[p + 1] - 0xDC00);
            *position = p + 2;
            return 1;
        }
        // An unpaired high surrogate becomes U+FFFD and uses up one unit; a lone low surrogate is
        // passed through unchanged.
        cp = 0xFFFD;
    }
    *code_point = cp;
    *position = p + 1;
    return 1;
}

// Reads with whichever reader the converter holds. Any 0 from that reader sets ended, including
// the 0 for a malformed UTF-8 sequence. Because ended stays set, later calls return false without
// calling the reader again.
bool tex_read_raw(TexConverter* c, int32_t* cp) {
    int32_t* h = c->units;
    if (c->ended || c->read_char(c->text, h[TEX_H_LENGTH], &h[TEX_H_POSITION], cp) == 0) {
        c->ended = true;
        return false;
    }
    return true;
}

// Skips blanks, then returns either one plain character or, after a backslash, a name resolved by
// tex_lookup_name. A name is either one non-letter, as in "\{" which gives 0xE018, or a run of
// letters: "\alpha+" gives the code for alpha and leaves "+" for the next call.
int tex_next_token(TexConverter* c, int32_t* token) {
    int32_t cp = 0;
    do {
        if (!tex_read_raw(c, &cp)) return TEX_END;
    } while (is_blank(cp));
    if (cp != '\\') {
        // Private code points stand for control sequences only.
        if (tex_is_private(cp)) return TEX_INVALID_TOKEN;
        *token = cp;
        return TEX_OK;
    }
    int32_t name[kMaxNameLetters];
    int32_t n = 0;
    for (;;) {
        int32_t* h = c->units;
        int32_t before = h[TEX_H_POSITION];
        if (!tex_read_raw(c, &cp)) break;
        if (!is_letter(cp)) {
            if (n == 0) {
                name[n++] = cp;
            } else {
                // Moving the position back is enough here, because this read succeeded and so did
                // not set ended.
                h[TEX_H_POSITION] = before; // left unread
            }
            break;
        }
        if (n == kMaxNameLetters) return TEX_TOKEN_TOO_LARGE;
        name[n++] = cp;
    }
    // Only reached when the text ends right after the backslash.
    if (n == 0) return TEX_TRAILING_BACKSLASH;
    int32_t found = tex_lookup_name(name, n);
    if (found < 0) return TEX_UNKNOWN_CONTROL;
    *token = found;
    return TEX_OK;
}
