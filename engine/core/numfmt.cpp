// Number formatting and parsing.
//
// Digits come from std::to_chars with a precision, which rounds the exact
// binary value correctly and ignores the process locale; exact ties are then
// rounded away from zero. A value is never asked for more than 17
// significant digits, so the buffers stay small and every later digit prints
// as 0. Exponent forms take their exponent from the rounded digits, so a
// mantissa that rounds up to 10 is written as 1 with the next exponent.
#include "engine/core/numfmt.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/base/intops.h"
#include "engine/base/status.h"
#include "engine/core/bytestr.h"

namespace {

constexpr int kMaxDigits = 17;
constexpr int kSpecSize = 20;
constexpr double kTwo63 = 9223372036854775808.0;

// A rounded decimal: digit[0] stands at decimal position exp10 (units are
// position 0), the others below it. count 0 is the value 0.
struct Decimal {
    char digit[kMaxDigits + 1]; // one more while a tie is rounded
    int count = 0;
    int exp10 = 0;

    char at(int64_t position) const {
        int64_t i = int64_t(exp10) - position;
        return (i >= 0 && i < count) ? digit[i] : '0';
    }
};

// True when a (> 0, finite) lies exactly halfway between two multiples of
// 10^last. With a = m * 2^q, m odd, the decimal expansion of a ends at 10^q
// with a 5 when q < 0; an integer a is a tie when its last nonzero digit is a
// 5 at 10^(last-1), which needs q = last - 1 and 5^last dividing m.
bool is_exact_tie(double a, int64_t last) {
    uint64_t bits = std::bit_cast<uint64_t>(a);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int64_t q = -1074;
    if (int biased = int(bits >> 52)) {
        m |= uint64_t(1) << 52;
        q = biased - 1075;
    }
    int zeros = std::countr_zero(m);
    m >>= zeros;
    q += zeros;
    if (q != last - 1) return false;
    if (last <= 0) return true;
    if (last > 22) return false; // 5^last exceeds every m
    uint64_t power = 1;
    for (int64_t i = 0; i < last; ++i)
        power *= 5;
    return m % power == 0;
}

Decimal to_decimal(double a, int p) {
    Decimal r;
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, p - 1);
    const char* s = buf;
    for (; s < res.ptr && *s != 'e'; ++s) {
        if (*s != '.') r.digit[r.count++] = *s;
    }
    bool negative = s[1] == '-';
    int e = 0;
    for (s += 2; s < res.ptr; ++s)
        e = e * 10 + (*s - '0');
    r.exp10 = negative ? -e : e;
    return r;
}

// Adds one unit in the last digit.
void round_up_last(Decimal* r) {
    int i = r->count - 1;
    while (i >= 0 && r->digit[i] == '9')
        r->digit[i--] = '0';
    if (i >= 0) {
        ++r->digit[i];
    } else {
        r->digit[0] = '1';
        ++r->exp10;
    }
}

// a >= 0 rounded to p significant digits (at most 17); exact ties go away
// from zero, as adding half a unit and cutting would. A tie has p + 1
// digits, the last a 5, so it is written exactly and then rounded up. A tie
// that rounded up to the next power of ten was already rounded up and is not
// seen as a tie at the position of the carried digits.
Decimal round_sig(double a, int p) {
    if (a == 0) return Decimal{};
    if (p > kMaxDigits) p = kMaxDigits;
    Decimal r = to_decimal(a, p);
    if (!is_exact_tie(a, int64_t(r.exp10) - p + 1)) return r;
    r = to_decimal(a, p + 1);
    r.count = p;
    round_up_last(&r);
    return r;
}

// a >= 0 rounded at decimal position `last` (its last digit stands for
// 10^last), with no more than 17 significant digits. Callers pass last <= 0
// or a last that leaves at least one digit.
//
// The first digit's position comes from a 17-digit rounding; when that rounds
// up to the next power of ten, every coarser rounding does too, so the digit
// count taken from it never changes the result.
Decimal round_at(double a, int last) {
    Decimal top = round_sig(a, kMaxDigits);
    if (top.count == 0) return top;
    int64_t p = int64_t(top.exp10) + 1 - last;
    if (p >= kMaxDigits) return top;
    if (p >= 1) return round_sig(a, int(p));
    Decimal r;
    if (p < 0) return r;
    // a lies below 10^last: it rounds to nothing or to one unit at last. A
    // fixed conversion decides exactly; its text is "0." and at most 325 digits.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, -last);
    if (res.ptr[-1] == '1' || is_exact_tie(a, last)) {
        r.digit[0] = '1';
        r.count = 1;
        r.exp10 = last;
    }
    return r;
}

int floor_mod3(int e) {
    int m = e % 3;
    return m < 0 ? m + 3 : m;
}

int decimal_width(int64_t n) {
    int w = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10)
        ++w;
    return w;
}

// The output of one format_number call: writes stop at the first that does
// not fit, and the cut is reported.
struct Out {
    char* dst;
    int pos;
    int size;
    bool cut = false;

    bool put(char c, int keep) {
        if (cut || int64_t(pos) + keep >= size) {
            cut = true;
            return false;
        }
        dst[pos++] = c;
        return true;
    }
};

bool is_trimmed(char conv) {
    return conv == 'g' || conv == 'k' || conv == 'K';
}

// What format_number writes for a finite value: the digits, the exponent
// (kNoExponent for fixed notation), the digits after the point (negative:
// none) and the conversion after P's fallback to n.
struct Layout {
    static constexpr int kNoExponent = 30000;
    Decimal dec;
    int exponent = kNoExponent;
    int frac = 0;
    char conv;
    bool capital;

    int shift() const { return exponent == kNoExponent ? 0 : exponent; }
};

bool uses_exponent(double a, char conv) {
    switch (conv) {
    case 'e':
    case 'n':
    case 'k':
    case 'K':
    case 'P':
        return true;
    default:
        break;
    }
    if (a > 1e18) return true;
    if (conv == 'f') return false;
    return a >= 2e9 || (a > 0 && a < 0.1);
}

// Drops trailing zeros after the point; the count becomes -1 when none is
// left and the units digit is 0 as well (the value 0, or a fixed integer
// ending in 0), which the shortest-form lengths take as it is.
void trim_fraction(Layout* lay) {
    const Decimal& dec = lay->dec;
    int last = dec.count - 1;
    while (last >= 0 && dec.digit[last] == '0')
        --last;
    int64_t need = last < 0 ? 0 : int64_t(last) - (int64_t(dec.exp10) - lay->shift());
    if (need < 0) need = 0;
    if (need > lay->frac) need = lay->frac;
    lay->frac = int(need);
    if (need == 0 && dec.at(lay->shift()) == '0') lay->frac = -1;
}

// k and K: fixed, mantissa-exponent or integer-mantissa form, by the lengths
// of the three texts (each figure one less than the text, roughly).
void choose_shortest(Layout* lay, double a) {
    int e = lay->exponent;
    int d = lay->frac;
    int fixed_len = e >= d ? e : (e >= 0 ? d + 1 : d - e + 1);
    int exp_len = d + 2 + (e < 0) + (std::abs(e) >= 10 ? 2 : 1);
    int e2 = e - d;
    int int_len = d + 1 + (e2 < 0) + (std::abs(e2) >= 10 ? 2 : 1);
    int slack = lay->conv == 'K' ? 1 : 0;
    if (fixed_len - slack <= exp_len && fixed_len - slack <= int_len) {
        lay->frac = d >= e ? d - e : 0;
        lay->dec = round_at(a, -lay->frac);
        lay->exponent = Layout::kNoExponent;
    } else if (int_len < exp_len) {
        lay->exponent = e2;
        lay->frac = 0;
    }
}

Layout layout_number(double a, int precision, char conv, bool capital) {
    Layout lay;
    lay.conv = conv;
    lay.capital = capital;
    bool has_fraction = std::strchr("fegnPkK", conv) != nullptr;
    lay.frac = has_fraction ? precision : 0;
    if (!uses_exponent(a, conv)) {
        lay.dec = round_at(a, -lay.frac);
    } else if (conv == 'n' || conv == 'P') {
        int x0 = round_sig(a, kMaxDigits).exp10;
        int e = x0 - floor_mod3(x0);
        // No double has a digit below 10^-400 within its first 17.
        lay.dec = round_at(a, int(std::max<int64_t>(int64_t(e) - lay.frac, -400)));
        if (lay.dec.count > 0 && lay.dec.exp10 >= e + 3) e += 3;
        lay.exponent = e;
        if (conv == 'P' && (e < -24 || e > 24)) {
            lay.conv = 'n';
            lay.capital = false;
        }
    } else {
        lay.dec = round_sig(a, (lay.frac < kMaxDigits ? lay.frac : kMaxDigits) + 1);
        lay.exponent = lay.dec.count > 0 ? lay.dec.exp10 : 0;
    }
    if (is_trimmed(conv)) trim_fraction(&lay);
    if (conv == 'k' || conv == 'K') choose_shortest(&lay, a);
    return lay;
}

void write_mantissa(Out* out, const Layout& lay, bool alternate) {
    const Decimal& dec = lay.dec;
    int shift = lay.shift();
    int64_t top = int64_t(dec.exp10) - shift;
    if (dec.count == 0 || top < 0) {
        out->put('0', 1);
    } else {
        for (int64_t j = top; j >= 0; --j) {
            if (!out->put(dec.at(j + shift), 2)) break;
        }
    }
    if (lay.frac > 0 || alternate) out->put('.', 1);
    for (int64_t j = 1; j <= lay.frac; ++j) {
        if (!out->put(dec.at(shift - j), 2)) break;
    }
}

// Writes the exponent; when it does not fit, mantissa digits after the point
// give way to it, and a text whose integer part leaves no room becomes "x".
void write_exponent(Out* out, int start, int e, bool capital) {
    int need = 1 + (e < 0) + decimal_width(e);
    if (int64_t(out->pos) + need >= out->size) {
        out->cut = true;
        const char* dot =
            static_cast<const char*>(std::memchr(out->dst + start, '.', size_t(out->pos - start)));
        int dot_index = dot ? int(dot - out->dst) : out->pos;
        if (int64_t(dot_index) + need + 1 >= out->size) {
            out->dst[start] = 'x';
            out->pos = start + 1;
            return;
        }
        out->pos = out->size - 1 - need;
    }
    char* p = out->dst + out->pos;
    *p++ = capital ? 'E' : 'e';
    if (e < 0) *p++ = '-';
    int magnitude = std::abs(e);
    int w = decimal_width(magnitude);
    for (int i = w - 1; i >= 0; --i, magnitude /= 10)
        p[i] = char('0' + magnitude % 10);
    out->pos = int(p + w - out->dst);
}

void write_si_prefix(Out* out, int e) {
    out->dst[out->pos++] = ' ';
    if (e > 0) out->dst[out->pos++] = "kMGTPEZY"[e / 3 - 1];
    if (e < 0) out->dst[out->pos++] = "munpfazy"[-e / 3 - 1];
}

// Pads the text from start to width: spaces after it with the left flag,
// else spaces or zeros (after a leading sign) before it when all fits.
void pad_to_width(Out* out, int start, int width, bool left, bool zero) {
    int64_t count = int64_t(width) - (out->pos - start);
    if (count <= 0) return;
    if (left) {
        if (buf_append_repeat(&out->pos, count, out->dst, ' ', out->size) < count) out->cut = true;
        return;
    }
    if (out->pos + count + 2 >= out->size) {
        out->cut = true;
        return;
    }
    int from = start;
    if (zero && (out->dst[start] == '+' || out->dst[start] == '-')) ++from;
    std::memmove(out->dst + from + count, out->dst + from, size_t(out->pos - from));
    std::memset(out->dst + from, zero ? '0' : ' ', size_t(count));
    out->pos += int(count);
}

void write_non_finite(Out* out, double x, const NumberStyle& style) {
    const bool capital = style.capital;
    const char* text;
    if (std::isnan(x)) {
        text = capital ? "NaN" : "nan";
    } else if (x < 0) {
        text = capital ? "-Inf" : "-inf";
    } else if (style.plus) {
        text = capital ? "+Inf" : "+inf";
    } else if (style.space) {
        text = capital ? " Inf" : " inf";
    } else {
        text = capital ? "Inf" : "inf";
    }
    const bool left = style.left;
    int64_t count = int64_t(style.width) - int64_t(std::strlen(text));
    if (!left && count > 0 &&
        buf_append_repeat(&out->pos, count, out->dst, ' ', out->size) < count) {
        out->cut = true;
    }
    if (*buf_append_text(text, &out->pos, out->size, out->dst)) out->cut = true;
    if (left && count > 0 &&
        buf_append_repeat(&out->pos, count, out->dst, ' ', out->size) < count) {
        out->cut = true;
    }
}

// An integral double of magnitude below 2^63 as int64; false otherwise.
bool integral_to_int64(double v, int64_t* out) {
    if (!(v > -kTwo63 && v < kTwo63)) return false;
    *out = static_cast<int64_t>(v);
    return true;
}

// The shared body of the integer formatters. prefix is the sign or "0x"/"0b"
// (may be empty); octal_zero adds the leading 0 of octal's alternate form.
int format_integer(char* dst, int* pos, uint64_t magnitude, int base, bool capital,
                   const char* prefix, bool octal_zero, int min_digits, int width, bool left,
                   int size) {
    if (*pos < 0 || *pos >= size) return ST_DATA_OVERFLOW;
    const char* symbols = capital ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[64];
    int n = 0;
    for (uint64_t m = magnitude; m != 0; m /= uint64_t(base))
        digits[n++] = symbols[m % base];
    int64_t total = n + (octal_zero && magnitude != 0);
    if (total < min_digits) total = min_digits;
    int64_t body = int64_t(std::strlen(prefix)) + total;
    int64_t pad = int64_t(width) - body;
    bool cut = false;
    if (!left && pad > 0) cut = buf_append_repeat(pos, pad, dst, ' ', size) < pad;
    if (*pos + body >= size) return ST_DATA_OVERFLOW;
    for (const char* p = prefix; *p; ++p)
        dst[(*pos)++] = *p;
    for (int64_t i = n; i < total; ++i)
        dst[(*pos)++] = '0';
    while (n > 0)
        dst[(*pos)++] = digits[--n];
    if (left && pad > 0) cut = buf_append_repeat(pos, pad, dst, ' ', size) < pad;
    return cut ? ST_DATA_OVERFLOW : ST_OK;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The exponent after a mantissa (0 when there is none), saturated: it only
// decides between overflow and underflow.
int64_t read_exponent(const char* s, const char* end) {
    if (s >= end || (*s != 'e' && *s != 'E')) return 0;
    ++s;
    bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+')) ++s;
    int64_t n = 0;
    for (; s < end && is_digit(*s); ++s) {
        if (n < 100000) n = n * 10 + (*s - '0');
    }
    return negative ? -n : n;
}

// The decimal position of the first significant digit of a number text,
// plus its exponent: only its sign is used, to tell an overflow from an
// underflow.
int64_t decimal_magnitude(const char* s, const char* end) {
    const char* point = s;
    while (point < end && is_digit(*point))
        ++point;
    const char* first = s;
    while (first < point && *first == '0')
        ++first;
    int64_t position = point - first - 1;
    bool leading = first == point;
    const char* t = point;
    if (t < end && *t == '.') {
        for (++t; t < end && is_digit(*t); ++t) {
            if (leading && *t == '0') {
                --position;
            } else {
                leading = false;
            }
        }
    }
    return position + read_exponent(t, end);
}

struct FormatConversion {
    NumberStyle style;
    int precision = 3;
    bool has_precision = false;
    char letter = 0;
};

// Reads decimal digits, saturating far beyond any room a caller can have.
int read_count(const char** s, const char* end) {
    int64_t n = 0;
    for (; *s < end && is_digit(**s); ++*s) {
        n = n * 10 + (**s - '0');
        if (n > 1000000000) n = 1000000000;
    }
    return int(n);
}

// Reads flags, width, precision and letter after a '%'; false when the fmt
// ends first.
bool read_conversion(const char** s, const char* end, FormatConversion* c) {
    for (; *s < end; ++*s) {
        char f = **s;
        if (f == '-') {
            c->style.left = true;
        } else if (f == '+') {
            c->style.plus = true;
        } else if (f == '#') {
            c->style.alternate = true;
        } else if (f == ' ') {
            c->style.space = true;
        } else {
            break;
        }
    }
    if (*s < end && **s == '0') c->style.zero = true;
    c->style.width = read_count(s, end);
    if (*s < end && **s == '.') {
        ++*s;
        c->has_precision = true;
        c->precision = read_count(s, end);
    }
    if (*s >= end) return false;
    c->letter = *(*s)++;
    return true;
}

int format_conversion(char* dst, int* pos, const FormatConversion& c, double value) {
    bool capital = c.letter >= 'A' && c.letter <= 'Z';
    char lower = capital ? char(c.letter - 'A' + 'a') : c.letter;
    char conv = lower == 'p' ? 'P' : lower;
    int min_digits = c.has_precision ? c.precision : 1;
    int64_t v = 0;
    switch (lower) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'o':
        if (!integral_to_int64(std::trunc(value), &v)) conv = 'g';
        break;
    default:
        break;
    }
    switch (conv) {
    case 'f':
    case 'e':
    case 'n':
    case 'k':
    case 'g':
    case 'P': {
        NumberStyle style = c.style;
        style.capital = capital;
        return format_number(dst, c.precision, conv, style, kSpecSize, value, pos);
    }
    case 'd':
    case 'i':
    case 'u':
        return format_int64_decimal(dst, pos, uint64_t(v), lower == 'u', c.style, min_digits,
                                    kSpecSize);
    case 'x':
        return format_int64_hex(dst, pos, uint64_t(v), min_digits,
                                {.width = c.style.width, .left = c.style.left, .capital = capital},
                                kSpecSize);
    case 'o':
        return format_int64_octal(dst, pos, uint64_t(v), min_digits,
                                  {.width = c.style.width, .left = c.style.left}, kSpecSize);
    default:
        return ST_OK;
    }
}

} // namespace

int format_number(char* dst, int precision, char conversion, NumberStyle style, int size,
                  double value, int* pos) {
    int start = *pos;
    if (start < 0 || start >= size) return ST_DATA_OVERFLOW;
    Out out{dst, start, size};
    if (!std::isfinite(value)) {
        write_non_finite(&out, value, style);
        *pos = out.pos;
        return out.cut ? ST_DATA_OVERFLOW : ST_OK;
    }
    // -0 compares equal to 0 and gets no sign.
    if (value < 0) {
        out.put('-', 1);
    } else if (style.plus) {
        out.put('+', 1);
    } else if (style.space) {
        out.put(' ', 1);
    }
    double a = std::fabs(value);
    Layout lay = layout_number(a, precision < 0 ? 0 : precision, conversion, style.capital);
    write_mantissa(&out, lay, style.alternate);
    if (lay.exponent != Layout::kNoExponent) {
        if (lay.conv == 'P' && int64_t(out.pos) + 2 < size) {
            write_si_prefix(&out, lay.exponent);
        } else {
            write_exponent(&out, start, lay.exponent, lay.capital);
        }
    }
    pad_to_width(&out, start, style.width, style.left, style.zero);
    *pos = out.pos;
    return out.cut ? ST_DATA_OVERFLOW : ST_OK;
}

int format_number_pattern(char* dst, int* pos, const char* pattern, int pattern_len, double value) {
    const char* s = pattern;
    const char* end = pattern + (pattern_len < 0 ? std::strlen(pattern) : size_t(pattern_len));
    int status = ST_OK;
    while (s < end && *pos >= 0 && *pos + 1 < kSpecSize) {
        char c = *s++;
        if (c != '%') {
            dst[(*pos)++] = c;
            continue;
        }
        if (s < end && *s == '%') {
            dst[(*pos)++] = '%';
            ++s;
            continue;
        }
        FormatConversion conv;
        if (!read_conversion(&s, end, &conv)) return status;
        if (int st = format_conversion(dst, pos, conv, value)) status = st;
    }
    return s < end ? ST_DATA_OVERFLOW : status;
}

int format_number_by_letter(char* dst, int* pos, int precision, char letter, double value,
                            int size) {
    int64_t v = 0;
    switch (letter) {
    case 'd':
    case 'i':
    case 'o':
    case 'x':
    case 'X':
        if (!integral_to_int64(round_half_up(value), &v)) {
            return format_number(dst, precision, 'g', {}, size, value, pos);
        }
        if (letter == 'o') return format_int64_octal(dst, pos, uint64_t(v), 1, {}, size);
        if (letter == 'x' || letter == 'X') {
            return format_int64_hex(dst, pos, uint64_t(v), 1, {.capital = letter == 'X'}, size);
        }
        return format_int64_decimal(dst, pos, uint64_t(v), false, {}, 1, size);
    case 'e':
    case 'f':
    case 'g':
    case 'k':
    case 'n':
    case 'P':
        return format_number(dst, precision, letter, {}, size, value, pos);
    case 'E':
    case 'F':
    case 'G':
    case 'N':
    case 'K': {
        char conv = letter == 'K' ? 'K' : char(letter - 'A' + 'a');
        return format_number(dst, precision, conv, {.capital = true}, size, value, pos);
    }
    default:
        return ST_OK;
    }
}

int format_complex_pair(char* dst, int* pos, int precision, char conversion, int width,
                        char imaginary_letter, int size, double re, double im, bool left) {
    int start = *pos;
    int part_width = left ? 0 : (width - 2) / 2;
    const NumberStyle style{.width = part_width, .left = left};
    int status = format_number(dst, precision, conversion, style, size, re, pos);
    // An imaginary part lost beside the real part (or beside an infinite one)
    // is not shown.
    bool shown = std::isnan(im) || (im != 0 && re + im != re);
    if (shown && *pos < size - 3) {
        if (!left) dst[(*pos)++] = ' ';
        dst[(*pos)++] = im < 0 ? '-' : '+';
        if (!left && width % 2 != 0) dst[(*pos)++] = ' ';
        if (int st =
                format_number(dst, precision, conversion, style, size - 1, std::fabs(im), pos)) {
            status = st;
        }
        dst[(*pos)++] = imaginary_letter == 'j' ? 'j' : 'i';
        return status;
    }
    if (shown) status = ST_DATA_OVERFLOW;
    int64_t count = int64_t(width) - (*pos - start);
    if (count > 0 && buf_append_repeat(pos, count, dst, ' ', size) < count) {
        status = ST_DATA_OVERFLOW;
    }
    return status;
}

int format_int_decimal(char* dst, int* pos, uint32_t value, bool is_unsigned, NumberStyle style,
                       int min_digits, int size) {
    uint64_t wide = is_unsigned ? uint64_t(value) : uint64_t(int64_t(int32_t(value)));
    return format_int64_decimal(dst, pos, wide, is_unsigned, style, min_digits, size);
}

int format_int64_decimal(char* dst, int* pos, uint64_t value, bool is_unsigned, NumberStyle style,
                         int min_digits, int size) {
    bool negative = !is_unsigned && (value >> 63) != 0;
    uint64_t magnitude = negative ? 0 - value : value;
    const char* sign = negative ? "-" : style.plus ? "+" : style.space ? " " : "";
    return format_integer(dst, pos, magnitude, 10, false, sign, false, min_digits, style.width,
                          style.left, size);
}

int format_int_hex(char* dst, int* pos, uint32_t value, int min_digits, NumberStyle style,
                   int size) {
    return format_int64_hex(dst, pos, value, min_digits, style, size);
}

int format_int64_hex(char* dst, int* pos, uint64_t value, int min_digits, NumberStyle style,
                     int size) {
    const char* prefix = style.alternate && value != 0 ? "0x" : "";
    return format_integer(dst, pos, value, 16, style.capital, prefix, false, min_digits,
                          style.width, style.left, size);
}

int format_int_octal(char* dst, int* pos, uint32_t value, int min_digits, NumberStyle style,
                     int size) {
    return format_int64_octal(dst, pos, value, min_digits, style, size);
}

int format_int64_octal(char* dst, int* pos, uint64_t value, int min_digits, NumberStyle style,
                       int size) {
    return format_integer(dst, pos, value, 8, false, "", style.alternate, min_digits, style.width,
                          style.left, size);
}

int format_int64_binary(char* dst, int* pos, uint64_t value, int width, int size) {
    return format_integer(dst, pos, value, 2, false, value != 0 ? "0b" : "", false, 1, width, false,
                          size);
}

double decimal_to_double(const char* text, int length) {
    const char* end = text + length;
    double v = 0;
    auto res = std::from_chars(text, end, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        return decimal_magnitude(text, end) > 0 ? HUGE_VAL : 0.0;
    }
    return res.ec == std::errc() ? v : 0.0;
}

bool parse_double(const char* text, int length, double* value) {
    const char* s = text;
    const char* end = text + (length < 0 ? std::strlen(text) : size_t(length));
    while (s < end && (*s == ' ' || *s == '\t'))
        ++s;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    if (s >= end || !(is_digit(*s) || *s == '.')) return false;
    const char* number = s;
    while (s < end && is_digit(*s))
        ++s;
    if (s < end && *s == '.') {
        ++s;
        while (s < end && is_digit(*s))
            ++s;
    }
    if (end - s > 1 && (*s == 'e' || *s == 'E')) {
        if (*++s == '-' || *s == '+') ++s;
        while (s < end && is_digit(*s))
            ++s;
    }
    double v = decimal_to_double(number, int(s - number));
    *value = negative ? -v : v;
    return true;
}
