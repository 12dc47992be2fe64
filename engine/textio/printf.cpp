// The printf engine: the format and the data elements walked together, the
// text built as 16-bit units in a string buffer that fills the free data
// stack and then becomes the result where it lies.
//
// Every write is bounded by the room left in that buffer: digits, signs and
// padding that do not fit end the call with 3 (the host grows the data stack
// and the instruction runs again), and nothing is written past the buffer.
// The inputs stay untouched until the text is complete, so a retry after 3
// finds them as they were.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/intops.h"
#include "engine/core/context_fields.h"
#include "engine/core/numfmt.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"
#include "engine/textio/printf.h"

namespace {

constexpr int kDefaultPrecision = 4;
constexpr int64_t kMaxCount = INT32_MAX;

enum Step { STEP_OK, STEP_END }; // END: no element left, the output stops

PrintfElement read_element(const ArrayView& v, int64_t k) {
    PrintfElement e{0, false, false, 0};
    if (elem_is_float(v.code)) {
        if (elem_bytes(v.code) == 8) {
            std::memcpy(&e.x, v.data + 8 * k, 8);
        } else {
            float f;
            std::memcpy(&f, v.data + 4 * k, 4);
            e.x = f;
        }
        return e;
    }
    const uint8_t* p = v.data + k * elem_bytes(v.code);
    e.bits = int_elem_bits(p, v.code);
    e.x = int_elem_double(p, v.code);
    e.is_unsigned = (v.code & ELEM_UNSIGNED) != 0;
    e.exact64 = elem_bytes(v.code) == 8;
    return e;
}

// An element as an integer: doubles and singles rounded half up, 64-bit
// integers by their low 32 bits, other classes by value. Saturates far
// outside the 32-bit range; NaN gives 0.
int64_t element_int(const PrintfElement& e) {
    if (e.exact64) return int32_t(uint32_t(e.bits));
    const double r = round_half_up(e.x);
    if (std::isnan(r)) return 0;
    return int64_t(std::clamp(r, -4.0e18, 4.0e18));
}

// A character unit: the low 16 bits of the value truncated toward zero.
uint16_t element_unit_truncated(const PrintfElement& e) {
    return e.exact64 ? uint16_t(e.bits) : double_to_int_wrap<uint16_t>(e.x);
}

bool is_letter(uint16_t u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool is_conversion(uint16_t u) {
    return u != 0 && u < 128 && std::strchr("dioxXfFeEgGnNkKPcs", char(u)) != nullptr;
}

bool is_floating(char letter) {
    return std::strchr("fFeEgGnNkKP", letter) != nullptr;
}

// The 16-bit text in the string buffer on top of the stack.
struct Output {
    uint16_t* units;
    int64_t cap;
    int64_t pos = 0;
    const char* line_end = nullptr; // null: a line feed stays one

    bool put(uint16_t u) {
        if (pos >= cap) return false;
        units[pos++] = u;
        return true;
    }
    bool repeat(uint16_t u, int64_t n) {
        if (n <= 0) return true;
        if (n > cap - pos) return false;
        std::fill(units + pos, units + pos + n, u);
        pos += n;
        return true;
    }
    int64_t text_length(uint16_t u) const {
        return u == '\n' && line_end ? int64_t(std::strlen(line_end)) : 1;
    }
    bool text(uint16_t u) {
        if (u != '\n' || line_end == nullptr) return put(u);
        for (const char* p = line_end; *p; ++p)
            if (!put(uint8_t(*p))) return false;
        return true;
    }
    // Runs a byte formatter on the room left and widens what it wrote:
    // format(dst, &n, size) writes n < size bytes at dst.
    template <class Format> int bytes(Format format) {
        const int64_t room = std::min<int64_t>(cap - pos, INT32_MAX);
        if (room <= 0) return ST_DATA_OVERFLOW;
        char* dst = reinterpret_cast<char*>(units + pos);
        int n = 0;
        const int st = format(dst, &n, int(room));
        // Unit k lies at or above byte k: widening from the last byte down
        // reads every byte before it is overwritten.
        for (int k = n - 1; k >= 0; --k)
            units[pos + k] = uint8_t(dst[k]);
        pos += n;
        return st;
    }
};

struct Conversion {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    bool has_precision = false;
    int precision = kDefaultPrecision;
};

int clamp_count(int64_t n) {
    return int(std::clamp<int64_t>(n, -kMaxCount, kMaxCount));
}

class Formatter {
public:
    Formatter(Output* out, PrintfCursor* cursor) : out_(out), cur_(cursor) {}

    // One pass over the format; *step END when the elements ran out.
    int pass(const uint16_t* fmt, int64_t n, Step* step, bool* consumed) {
        consumed_ = false;
        *step = STEP_OK;
        for (int64_t i = 0; i < n;) {
            const uint16_t u = fmt[i];
            if (u != '%' || i + 1 == n) {
                if (!out_->text(u)) return ST_DATA_OVERFLOW;
                ++i;
                continue;
            }
            int64_t at = i + 1;
            while (at < n && !is_letter(fmt[at]) && fmt[at] != '%')
                ++at;
            if (at == n) { // no letter follows: the percent sign is text
                if (!out_->put('%')) return ST_DATA_OVERFLOW;
                ++i;
                continue;
            }
            const uint16_t letter = fmt[at];
            if (!is_conversion(letter)) {
                // "%" stays and the text goes on at the letter.
                if (!out_->put('%')) return ST_DATA_OVERFLOW;
                i = letter == '%' ? at + 1 : at;
                continue;
            }
            Conversion conv;
            if (int st = parse(fmt + i + 1, at - i - 1, &conv, step)) return st;
            if (*step == STEP_OK) {
                if (int st = convert(char(letter), conv, step)) return st;
            }
            if (*step == STEP_END) break;
            i = at + 1;
        }
        *consumed = consumed_;
        return 0;
    }

private:
    int next(PrintfElement* e, Step* step) {
        bool found = false;
        if (int st = printf_next_element(cur_, e, &found)) return st;
        *step = found ? STEP_OK : STEP_END;
        consumed_ = consumed_ || found;
        return 0;
    }

    // A "*" count; negative widths justify left, negative precisions are none.
    int star(int64_t* value, Step* step) {
        PrintfElement e;
        if (int st = next(&e, step)) return st;
        if (*step == STEP_OK) *value = element_int(e);
        return 0;
    }

    static int64_t digits(const uint16_t* s, int64_t n, int64_t* k) {
        int64_t v = 0;
        for (; *k < n && s[*k] >= '0' && s[*k] <= '9'; ++*k)
            v = std::min<int64_t>(v * 10 + (s[*k] - '0'), kMaxCount);
        return v;
    }

    int parse(const uint16_t* s, int64_t n, Conversion* conv, Step* step) {
        int64_t k = 0;
        for (; k < n; ++k) {
            const uint16_t c = s[k];
            if (c == '-') {
                conv->left = true;
            } else if (c == '+') {
                conv->plus = true;
            } else if (c == ' ') {
                conv->space = true;
            } else if (c == '#') {
                conv->alternate = true;
            } else if (c == '0') {
                conv->zero = true;
            } else {
                break;
            }
        }
        if (k < n && s[k] == '*') {
            ++k;
            int64_t w = 0;
            if (int st = star(&w, step); st || *step == STEP_END) return st;
            if (w < 0) conv->left = true;
            conv->width = clamp_count(w < 0 ? -w : w);
        } else {
            conv->width = int(digits(s, n, &k));
        }
        if (k < n && s[k] == '.') {
            ++k;
            conv->has_precision = true;
            if (k < n && s[k] == '*') {
                int64_t p = 0;
                if (int st = star(&p, step); st || *step == STEP_END) return st;
                conv->has_precision = p >= 0;
                conv->precision = p >= 0 ? clamp_count(p) : kDefaultPrecision;
            } else {
                conv->precision = int(digits(s, n, &k));
            }
        }
        return 0;
    }

    int number(char letter, const Conversion& s, char conv, double x) {
        const bool capital = letter >= 'A' && letter <= 'Z' && letter != 'P';
        const bool zero = s.zero && is_floating(letter);
        return out_->bytes([&](char* dst, int* n, int size) {
            const NumberStyle style{.width = s.width,
                                    .left = s.left,
                                    .capital = capital,
                                    .plus = s.plus,
                                    .space = s.space,
                                    .zero = zero,
                                    .alternate = s.alternate};
            return format_number(dst, s.precision, conv, style, size, x, n);
        });
    }

    int integer(char letter, const Conversion& s, const PrintfElement& e) {
        // Hexadecimal and octal have no sign: a negative value is written as g.
        const bool negative = e.exact64 ? !e.is_unsigned && int64_t(e.bits) < 0 : e.x < 0;
        if (letter != 'd' && letter != 'i' && negative) return number(letter, s, 'g', e.x);
        uint64_t bits = e.bits;
        bool is_unsigned = e.is_unsigned;
        if (!e.exact64) {
            int64_t v = 0;
            if (!std::isfinite(e.x) || !double_to_i64(round_half_up(e.x), &v))
                return number(letter, s, 'g', e.x);
            bits = uint64_t(v);
            is_unsigned = false;
        }
        const int min_digits = s.has_precision ? s.precision : 1;
        return out_->bytes([&](char* dst, int* n, int size) {
            switch (letter) {
            case 'x':
            case 'X':
                return format_int64_hex(dst, n, bits, min_digits,
                                        {.width = s.width,
                                         .left = s.left,
                                         .capital = letter == 'X',
                                         .alternate = s.alternate},
                                        size);
            case 'o':
                return format_int64_octal(
                    dst, n, bits, min_digits,
                    {.width = s.width, .left = s.left, .alternate = s.alternate}, size);
            default:
                return format_int64_decimal(
                    dst, n, bits, is_unsigned,
                    {.width = s.width, .left = s.left, .plus = s.plus, .space = s.space},
                    min_digits, size);
            }
        });
    }

    // One character or a run of them, padded with spaces to the width.
    template <class Units> int padded(const Conversion& s, int64_t count, Units unit_at) {
        int64_t length = 0;
        for (int64_t k = 0; k < count; ++k)
            length += out_->text_length(unit_at(k));
        const int64_t pad = int64_t(s.width) - length;
        if (!s.left && !out_->repeat(' ', pad)) return ST_DATA_OVERFLOW;
        for (int64_t k = 0; k < count; ++k)
            if (!out_->text(unit_at(k))) return ST_DATA_OVERFLOW;
        if (s.left && !out_->repeat(' ', pad)) return ST_DATA_OVERFLOW;
        return 0;
    }

    int characters(const Conversion& s, Step* step) {
        if (!cur_->open || cur_->index >= cur_->view.count) {
            bool found = false;
            if (int st = printf_next_argument(cur_, &found)) return st;
            if (!found) {
                *step = STEP_END;
                return 0;
            }
        }
        consumed_ = true;
        const ArrayView& v = cur_->view;
        const int64_t first = cur_->index;
        int64_t count = v.count - first;
        if (s.has_precision) count = std::min<int64_t>(count, s.precision);
        cur_->index = v.count; // the rest of the argument goes, also past the precision
        return padded(s, count,
                      [&](int64_t k) { return uint16_t(element_int(read_element(v, first + k))); });
    }

    int convert(char letter, const Conversion& s, Step* step) {
        if (letter == 's') return characters(s, step);
        PrintfElement e;
        if (int st = next(&e, step); st || *step == STEP_END) return st;
        switch (letter) {
        case 'd':
        case 'i':
        case 'x':
        case 'X':
        case 'o':
            return integer(letter, s, e);
        case 'c': {
            const uint16_t u = element_unit_truncated(e);
            return padded(s, 1, [u](int64_t) { return u; });
        }
        case 'K':
            return number(letter, s, 'K', e.x);
        case 'P':
            return number(letter, s, 'P', e.x);
        default:
            return number(letter, s, char(letter | 0x20), e.x);
        }
    }

    Output* out_;
    PrintfCursor* cur_;
    bool consumed_ = false;
};

// True when a later pass could still take an element: an argument with
// elements (or one of the wrong kind, whose error the pass then reports)
// before any container.
bool elements_remain(PrintfCursor* c) {
    if (c->open && c->index < c->view.count) return true;
    for (int pos = c->next; pos >= c->last; --pos) {
        if (desc_class(value_desc(c->ctx, pos)) == VALUE_CONTAINER) return false;
        ArrayView v;
        if (!array_view(c->ctx, pos, &v) || v.count > 0) return true;
    }
    return false;
}

} // namespace

int printf_next_argument(PrintfCursor* c, bool* found) {
    c->open = false;
    *found = false;
    while (c->next >= c->last) {
        const int pos = c->next--;
        if (desc_class(value_desc(c->ctx, pos)) == VALUE_CONTAINER) {
            c->next = c->last - 1; // a container ends the output
            return 0;
        }
        if (!array_view(c->ctx, pos, &c->view)) return ST_WRONG_ARG_TYPE;
        if (c->view.count > 0) {
            c->open = true;
            c->index = 0;
            *found = true;
            return 0;
        }
    }
    return 0;
}

int printf_next_element(PrintfCursor* c, PrintfElement* e, bool* found) {
    if (!c->open || c->index >= c->view.count) {
        if (int st = printf_next_argument(c, found)) return st;
        if (!*found) return 0;
    }
    *e = read_element(c->view, c->index++);
    *found = true;
    return 0;
}

int printf_format(EngineContext* ctx, int nargin, bool translate_newlines, const uint8_t** bytes,
                  int32_t* count, bool literal_when_cut) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (!value_is_char(ctx, nargin - 1)) return ST_WRONG_TYPE;
    char line_end[3] = "\n";
    if (translate_newlines) hook_line_ending(ctx, line_end);

    int32_t cap = -1;
    uint16_t* units;
    if (int st = push_string_buffer(ctx, &cap, &units)) return st;
    // The buffer lies on top now: the format at nargin, the data below it.
    uint16_t* fmt;
    int32_t fmt_len;
    if (int st = arg_get_string16(ctx, nargin, &fmt, &fmt_len)) {
        pop_top(ctx);
        return st;
    }
    Output out{units, cap};
    if (std::strcmp(line_end, "\n") != 0) out.line_end = line_end;
    PrintfCursor cursor{ctx, nargin - 1, 1, false, {}, 0};
    Formatter formatter(&out, &cursor);
    bool cut = false;
    for (bool first = true;; first = false) {
        Step step;
        bool consumed = false;
        if (int st = formatter.pass(fmt, fmt_len, &step, &consumed)) {
            pop_top(ctx);
            return st;
        }
        cut = first && step == STEP_END;
        if (step == STEP_END || !consumed || !elements_remain(&cursor)) break;
    }
    if (literal_when_cut && cut && nargin == 1) {
        // A format given no data stopped at a conversion: the text stands as
        // written.
        out.pos = 0;
        for (int32_t k = 0; k < fmt_len; ++k) {
            if (!out.text(fmt[k])) {
                pop_top(ctx);
                return ST_DATA_OVERFLOW;
            }
        }
    }

    if (int st = top_finish_string16(ctx, int32_t(out.pos))) return st;
    if (bytes == nullptr) {
        if (count) *count = int32_t(out.pos);
        return stack_drop_below(ctx, 1, nargin);
    }
    uint8_t* encoded;
    int32_t n;
    if (int st = arg_get_string_encoded(ctx, 0, false, &encoded, &n)) {
        pop_top(ctx);
        return st;
    }
    // The bytes stay where they are, above the new top, until the next push.
    stack_drop_below(ctx, 0, nargin + 1);
    *bytes = encoded;
    if (count) *count = n;
    return 0;
}

int core_sprintf(EngineContext* ctx, int nargin) {
    return printf_format(ctx, nargin, false, nullptr, nullptr);
}

int core_fprintf(EngineContext* ctx, int nargin, int nargout) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    int fd = 1;
    int text_args = nargin;
    if (!value_is_char(ctx, nargin - 1)) {
        double x;
        if (int st = arg_get_real_scalar(ctx, nargin - 1, &x)) return st;
        int64_t v = -1;
        fd = double_to_i64(x, &v) && v >= INT32_MIN && v <= INT32_MAX ? int(v) : -1;
        text_args = nargin - 1;
        if (text_args < 1) return ST_TOO_FEW_INPUTS;
    }
    const uint8_t* text;
    int32_t n;
    if (int st = printf_format(ctx, text_args, true, &text, &n)) return st;
    if (text_args < nargin) pop_top(ctx); // the descriptor
    if (int st = io_write(ctx, fd, reinterpret_cast<const char*>(text), n)) return st;
    // Only a displayed statement call (-1) leaves the no-value result; a
    // call that asks for nothing leaves nothing.
    if (nargout >= 1) return push_real(ctx, n);
    return nargout < 0 ? push_null(ctx) : 0;
}
