// Literals and their code words. Values are computed here, while compiling,
// so that the interpreter never parses text: decimal numbers are rounded
// correctly once, numbers in power-of-two bases are built bit by bit and
// rounded once, and strings are stored as the units they stand for.
#include "engine/compiler/literals.h"

#include <cmath>
#include <cstring>

#include "engine/base/intops.h"
#include "engine/code/opcodes.h"
#include "engine/compiler/lexer.h"
#include "engine/core/context_fields.h"
#include "engine/core/numfmt.h"
#include "engine/engine.h"

namespace {

constexpr int64_t kMaxStringUnits = 0xffff; // the length word is 16 bits
constexpr int64_t kMaxInlineBytes = 0xffffffff;

static_assert(OP_PUSHWSTRING == OP_PUSHSTRING + 1 && OP_DISPWSTRING == OP_DISPSTRING + 1,
              "each 16-bit string opcode follows its 8-bit one");

bool starts_with(const char* text, int length, int pos, const char* word) {
    const int n = int(std::strlen(word));
    return length - pos >= n && std::memcmp(text + pos, word, size_t(n)) == 0;
}

int emit_words(CodeWord* unit, int64_t room, int64_t* code_pos, const CodeWord* words, int n) {
    if (*code_pos < 0 || room - *code_pos < n) return ST_CODE_OVERFLOW;
    std::memcpy(unit + *code_pos, words, size_t(n) * sizeof(CodeWord));
    *code_pos += n;
    return ST_OK;
}

// ---------------------------------------------------------------------------
// Numbers.

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char l = char(c | 0x20);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return 99;
}

bool is_digit_of(char c, int base) {
    return digit_value(c) < base;
}

struct DigitRun {
    int base;
    int begin;
    int end;
};

// 0x followed by a hexadecimal digit, 0b followed by 0 or 1, 0 followed by a
// digit (octal, so 08 ends after the 0), else decimal. Only lower-case x
// and b mark a base.
DigitRun scan_digits(const char* text, int length, int pos) {
    const char next = pos + 1 < length ? text[pos + 1] : 0;
    const char after = pos + 2 < length ? text[pos + 2] : 0;
    DigitRun d{10, pos, pos};
    if (text[pos] == '0' && next == 'x' && is_digit_of(after, 16)) {
        d = {16, pos + 2, pos + 2};
    } else if (text[pos] == '0' && next == 'b' && is_digit_of(after, 2)) {
        d = {2, pos + 2, pos + 2};
    } else if (text[pos] == '0' && lex_is_digit(next)) {
        d.base = 8;
    }
    while (d.end < length && is_digit_of(text[d.end], d.base))
        ++d.end;
    return d;
}

// Digits of base 2, 8 or 16 as the nearest double: the leading 64 bits are
// kept exactly and every bit below them only as a sticky bit, so that the
// one rounding (of the 64-bit integer to a double) is the correct one.
double power_of_two_value(const char* text, const DigitRun& d) {
    const int bits = d.base == 16 ? 4 : d.base == 8 ? 3 : 1;
    uint64_t m = 0;
    int64_t dropped = 0;
    bool sticky = false;
    for (int i = d.begin; i < d.end; ++i) {
        const int v = digit_value(text[i]);
        for (int b = bits - 1; b >= 0; --b) {
            const unsigned bit = (unsigned(v) >> b) & 1u;
            if (m >> 63) {
                ++dropped;
                sticky = sticky || bit != 0;
            } else {
                m = m << 1 | bit;
            }
        }
    }
    if (sticky) m |= 1;
    return std::ldexp(double(m), int(dropped < 2048 ? dropped : 2048));
}

int emit_double_literal(CodeWord* unit, int64_t room, int64_t* code_pos, bool imaginary,
                        bool single, bool whole, double v) {
    if (single) {
        const CodeWord op = imaginary ? OP_PUSHSINGLEIMAG : OP_PUSHSINGLEREAL;
        return code_emit_double(unit, code_pos, room, op, v);
    }
    if (v == 0) {
        const CodeWord w = OP_PUSH0;
        return emit_words(unit, room, code_pos, &w, 1);
    }
    if (v == 1) {
        const CodeWord w = imaginary ? OP_PUSHJ : OP_PUSH1;
        return emit_words(unit, room, code_pos, &w, 1);
    }
    int32_t i = 0;
    if (whole && double_is_i32(v, &i) && i <= 32767) {
        const CodeWord w[2] = {CodeWord(imaginary ? OP_PUSHINTIMAG : OP_PUSHREALINT), CodeWord(i)};
        return emit_words(unit, room, code_pos, w, 2);
    }
    return code_emit_double(unit, code_pos, room, imaginary ? OP_PUSHIMAG : OP_PUSHREAL, v);
}

// The identifier run at pos holds "int" followed by at least one more
// character of the text.
bool is_integer_class(const char* text, int length, int pos) {
    for (int i = pos; i + 3 < length && lex_is_ident(text[i]); ++i)
        if (text[i] == 'i' && text[i + 1] == 'n' && text[i + 2] == 't') return true;
    return false;
}

int emit_integer_literal(CodeWord* unit, int64_t room, int64_t* code_pos, int size,
                         bool is_unsigned, uint64_t v) {
    const CodeWord low = CodeWord(uint16_t(v));
    CodeWord words[5] = {0, low};
    int n = 2;
    switch (size) {
    case 8:
        words[0] = is_unsigned ? OP_PUSHUINT8 : OP_PUSHINT8;
        break;
    case 16:
        words[0] = is_unsigned ? OP_PUSHUINT16 : OP_PUSHINT16;
        break;
    case 32:
        words[0] = is_unsigned ? OP_PUSHUINT32 : OP_PUSHINT32;
        if (int32_t(uint32_t(v)) != low) {
            words[0] = is_unsigned ? OP_PUSHUINT32LONG : OP_PUSHINT32LONG;
            code_write<uint32_t>(words + 1, uint32_t(v));
            n = 3;
        }
        break;
    default:
        words[0] = is_unsigned ? OP_PUSHUINT64 : OP_PUSHINT64;
        if (int64_t(v) != low) {
            words[0] = is_unsigned ? OP_PUSHUINT64LONG : OP_PUSHINT64LONG;
            code_write<uint64_t>(words + 1, v);
            n = 5;
        }
        break;
    }
    return emit_words(unit, room, code_pos, words, n);
}

int integer_literal(const char* text, int length, int* pos, CodeWord* unit, int64_t room,
                    int64_t* code_pos) {
    const DigitRun d = scan_digits(text, length, *pos);
    uint64_t v = 0; // modulo 2^64, as the literal is defined
    for (int i = d.begin; i < d.end; ++i)
        v = v * uint64_t(d.base) + uint64_t(digit_value(text[i]));
    int p = d.end;
    bool is_unsigned = false;
    if (starts_with(text, length, p, "uint")) {
        is_unsigned = true;
        p += 4;
    } else if (starts_with(text, length, p, "int")) {
        p += 3;
    } else {
        *pos = p;
        return ST_UNRECOGNIZED_TOKEN;
    }
    const int size_at = p;
    int size = 0;
    for (; p < length && lex_is_digit(text[p]); ++p)
        size = size < 1000 ? size * 10 + (text[p] - '0') : size;
    if (size != 8 && size != 16 && size != 32 && size != 64) {
        *pos = size_at;
        return ST_UNSUPPORTED_INT_SIZE;
    }
    if (int st = emit_integer_literal(unit, room, code_pos, size, is_unsigned, v)) return st;
    *pos = p;
    return ST_OK;
}

// ---------------------------------------------------------------------------
// Strings and byte strings.

// Collects the units of a string (bytes two to a word, low byte first, or
// 16-bit units) or the bytes of inline data behind the instruction's header
// words, checking the room before every unit.
struct UnitWriter {
    CodeWord* unit;
    int64_t room;
    int64_t at;     // the opcode's position
    int64_t header; // words before the contents
    int64_t limit;  // most units
    bool wide;
    int64_t n = 0;

    int64_t data() const { return at + header; }
    uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(unit + data()); }
    int64_t words(int64_t units) const { return wide ? units : (units + 1) / 2; }
    bool fits(int64_t units) const { return at >= 0 && room - data() >= words(units); }

    // An 8-bit literal meeting a unit above 255 widens what it holds, from the
    // back so that no byte is overwritten before it was read.
    int widen() {
        wide = true;
        if (!fits(n + 1)) return ST_CODE_OVERFLOW;
        for (int64_t i = n - 1; i >= 0; --i) {
            const uint8_t b = bytes()[i];
            unit[data() + i] = CodeWord(b);
        }
        return ST_OK;
    }

    int add(uint16_t u) {
        if (n >= limit) return ST_TOO_LARGE;
        if (!wide && u > 255) {
            if (int st = widen()) return st;
        }
        if (!fits(n + 1)) return ST_CODE_OVERFLOW;
        if (wide) {
            unit[data() + n] = CodeWord(u);
        } else {
            bytes()[n] = uint8_t(u);
            if (n % 2 == 0) bytes()[n + 1] = 0; // the pad byte of an odd length
        }
        ++n;
        return ST_OK;
    }

    // Writes the header of a string with a 16-bit length; opcode is the 8-bit
    // form.
    int finish_string(int64_t* code_pos, CodeWord opcode) {
        if (!fits(n)) return ST_CODE_OVERFLOW;
        unit[at] = CodeWord(wide ? opcode + 1 : opcode);
        unit[at + 1] = CodeWord(uint16_t(n));
        *code_pos = data() + words(n);
        return ST_OK;
    }
};

// Up to max_digits digits of the base at text[*p].
uint32_t read_digits(const char* text, int length, int* p, int base, int max_digits) {
    uint32_t v = 0;
    for (int i = 0; i < max_digits && *p < length && is_digit_of(text[*p], base); ++i, ++*p)
        v = v * uint32_t(base) + uint32_t(digit_value(text[*p]));
    return v;
}

// A \U code point: one unit, a surrogate pair, or nothing for the surrogate
// range and the non-characters ending in FFFE or FFFF beyond U+FFFF. Code
// points beyond U+10FFFF have no UTF-16 form and are refused.
int add_code_point(UnitWriter* w, uint32_t cp) {
    if (cp > 0x10ffff) return ST_UNKNOWN_ESCAPE;
    if (cp < 0x10000) return cp >= 0xd800 && cp <= 0xdfff ? ST_OK : w->add(uint16_t(cp));
    if ((cp & 0xffff) >= 0xfffe) return ST_OK;
    cp -= 0x10000;
    if (int st = w->add(uint16_t(0xd800 + (cp >> 10)))) return st;
    return w->add(uint16_t(0xdc00 + (cp & 0x3ff)));
}

// The escape at text[*p] ('\' with a character after it); *p moves past it,
// or stays on the '\' when it fails.
int escape(const char* text, int length, int* p, UnitWriter* w) {
    static const char kSimple[] = "\"'\\abfnrtv";
    static const uint16_t kSimpleUnits[] = {34, 39, 92, 7, 8, 12, 10, 13, 9, 11};
    const char c = text[*p + 1];
    int q = *p + 2;
    int st = ST_OK;
    if (const char* s = c != 0 ? std::strchr(kSimple, c) : nullptr) {
        st = w->add(kSimpleUnits[s - kSimple]);
    } else if (c == 'x') {
        st = w->add(uint16_t(read_digits(text, length, &q, 16, 2)));
    } else if (c == 'u') {
        st = w->add(uint16_t(read_digits(text, length, &q, 16, 4)));
    } else if (c == 'U') {
        st = add_code_point(w, read_digits(text, length, &q, 16, 8));
    } else if (is_digit_of(c, 8)) {
        q = *p + 1;
        st = w->add(uint16_t(read_digits(text, length, &q, 8, 3) & 0xff));
    } else {
        st = ST_UNKNOWN_ESCAPE;
    }
    if (st == ST_OK) *p = q;
    return st;
}

// A byte of 128 or more through the host's decoder, which consumes the whole
// character and gives 0, 1 or 2 units.
int decoded_char(const EngineContext* ctx, const char* text, int length, int* p, UnitWriter* w) {
    uint16_t units[2] = {0, 0};
    int q = *p;
    int k = ctx->charset_decode_fn(reinterpret_cast<const uint8_t*>(text), &q, length, units);
    if (q <= *p) q = *p + 1; // a decoder must make progress
    if (k < 0) k = 0;
    for (int i = 0; i < k && i < 2; ++i)
        if (int st = w->add(units[i])) return st;
    *p = q;
    return ST_OK;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int skip_blanks_and_lines(const char* text, int length, int p) {
    while (p < length && (lex_is_blank(text[p]) || lex_is_line_end(text[p])))
        ++p;
    return p;
}

// The next base64 character from *p, blanks and line ends skipped: its value
// (-1 for '=', -2 for anything else or the end); *p moves past it only when
// it is taken by the caller.
int next_base64(const char* text, int length, int p, int* at) {
    p = skip_blanks_and_lines(text, length, p);
    *at = p;
    if (p >= length) return -2;
    if (text[p] == '=') return -1;
    const int v = base64_value(text[p]);
    return v < 0 ? -2 : v;
}

// Decodes base64 text from *p into w; *p ends after the data and its padding.
int decode_base64(const char* text, int length, int* p, UnitWriter* w) {
    uint32_t acc = 0;
    int k = 0;
    int at = 0;
    for (int v; (v = next_base64(text, length, *p, &at)) >= 0;) {
        acc = acc << 6 | uint32_t(v);
        *p = at + 1;
        if (++k == 4) {
            for (int shift = 16; shift >= 0; shift -= 8)
                if (int st = w->add(uint16_t((acc >> shift) & 0xff))) return st;
            acc = 0;
            k = 0;
        }
    }
    if (k == 0) return ST_OK;
    if (k == 1) return ST_BAD_BASE64_DATA;
    for (int i = k; i < 4; ++i) {
        if (next_base64(text, length, *p, &at) != -1) return ST_BAD_BASE64_DATA;
        *p = at + 1;
    }
    // k = 2 leaves 12 bits (one byte and 4 zero bits), k = 3 18 bits (two
    // bytes and 2 zero bits).
    acc >>= k == 2 ? 4 : 2;
    for (int shift = (k - 2) * 8; shift >= 0; shift -= 8)
        if (int st = w->add(uint16_t((acc >> shift) & 0xff))) return st;
    return ST_OK;
}

} // namespace

int lex_numeric_literal(const char* text, int length, int* pos, CodeWord* unit, int64_t room,
                        int64_t* code_pos) {
    if (is_integer_class(text, length, *pos))
        return integer_literal(text, length, pos, unit, room, code_pos);
    const DigitRun d = scan_digits(text, length, *pos);
    int p = d.end;
    bool whole = true;
    double value = 0;
    if (d.base != 10) {
        value = power_of_two_value(text, d);
    } else {
        const char after = p + 1 < length ? text[p + 1] : 0;
        if (p < length && text[p] == '.' && after != '*' && after != '/' && after != '\\' &&
            after != '^') {
            whole = false;
            for (++p; p < length && lex_is_digit(text[p]);)
                ++p;
        }
        int end = p;
        if (p < length && (text[p] == 'e' || text[p] == 'E')) {
            ++p;
            bool negative = false;
            if (p < length && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
            const int digits = p;
            bool nonzero = false;
            for (; p < length && lex_is_digit(text[p]); ++p)
                nonzero = nonzero || text[p] != '0';
            if (p > digits) end = p; // "1e" is 1: no digits, no exponent
            if (negative && nonzero) whole = false;
        }
        value = decimal_to_double(text + *pos, end - *pos);
    }
    bool imaginary = false;
    if (p < length && (text[p] == 'i' || text[p] == 'j')) {
        imaginary = true;
        ++p;
    }
    const bool single = starts_with(text, length, p, "single");
    if (single) p += 6;
    if (int st = emit_double_literal(unit, room, code_pos, imaginary, single, whole, value))
        return st;
    *pos = p;
    return ST_OK;
}

int lex_string_literal(const EngineContext* ctx, const char* text, int length, int* pos,
                       CodeWord* unit, int64_t room, int64_t* code_pos) {
    UnitWriter w{unit, room, *code_pos, 2, kMaxStringUnits, ctx != nullptr && ctx->wide_strings};
    const bool decode = ctx != nullptr && ctx->charset_decode_fn != nullptr;
    int p = *pos + 1;
    int st = ST_OK;
    while (st == ST_OK) {
        if (p >= length) {
            st = ST_UNTERMINATED_STRING;
            break;
        }
        const char c = text[p];
        if (c == '\'') {
            if (p + 1 < length && text[p + 1] == '\'') {
                st = w.add('\'');
                if (st == ST_OK) p += 2;
                continue;
            }
            *pos = p + 1;
            return w.finish_string(code_pos, OP_PUSHSTRING);
        }
        if (c == '\\' && p + 1 < length) {
            st = escape(text, length, &p, &w);
        } else if (static_cast<unsigned char>(c) >= 128 && decode) {
            st = decoded_char(ctx, text, length, &p, &w);
        } else {
            st = w.add(static_cast<unsigned char>(c));
            if (st == ST_OK) ++p;
        }
    }
    *pos = p;
    return st;
}

int lex_emit_string(CodeWord* unit, int64_t room, int64_t* code_pos, CodeWord opcode,
                    const char* bytes, int n, bool wide) {
    UnitWriter w{unit, room, *code_pos, 2, kMaxStringUnits, wide};
    if (n > kMaxStringUnits) return ST_TOO_LARGE;
    if (!w.fits(n)) return ST_CODE_OVERFLOW;
    for (int i = 0; i < n; ++i)
        w.add(static_cast<unsigned char>(bytes[i]));
    return w.finish_string(code_pos, opcode);
}

int lex_inline_data(const char* text, int length, int* pos, CodeWord* unit, int64_t room,
                    int64_t* code_pos) {
    int p = skip_blanks_and_lines(text, length, *pos + 2);
    if (length - p < 7 || !starts_with(text, length, p, "base64")) {
        *pos = p;
        return ST_BAD_INLINE_DATA_TYPE;
    }
    p += 6;
    UnitWriter w{unit, room, *code_pos, 3, kMaxInlineBytes, false};
    int st = decode_base64(text, length, &p, &w);
    if (st == ST_OK && !w.fits(w.n)) st = ST_CODE_OVERFLOW;
    if (st) {
        *pos = p;
        return st;
    }
    unit[w.at] = OP_PUSHBYTES;
    code_write<uint32_t>(unit + w.at + 1, uint32_t(w.n));
    *code_pos = w.data() + w.words(w.n);
    *pos = p;
    return ST_OK;
}

int lex_verbatim_literal(const EngineContext* ctx, const char* text, int length, int* pos,
                         CodeWord* unit, int64_t room, int64_t* code_pos) {
    const int open = int(strnlen(ctx->verbatim_open, sizeof ctx->verbatim_open));
    const int close = int(strnlen(ctx->verbatim_close, sizeof ctx->verbatim_close));
    const int begin = *pos + open;
    int end = begin;
    while (end < length && !(close > 0 && length - end >= close &&
                             std::memcmp(text + end, ctx->verbatim_close, size_t(close)) == 0))
        ++end;
    const CodeWord op = ctx->verbatim_flag ? OP_DISPSTRING : OP_PUSHSTRING;
    if (int st = lex_emit_string(unit, room, code_pos, op, text + begin, end - begin, false))
        return st;
    *pos = end < length ? end + close : end;
    return ST_OK;
}
