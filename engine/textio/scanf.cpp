// scanf_parse and the core functions sscanf and fscanf.
//
// The values are collected as doubles in the free data stack above the
// placeholders of count and position, then become the result in place: a
// column of doubles, or a character row when no numeric conversion took
// place. Decimal numbers are converted from their text through
// decimal_to_double, so they equal the literals of the same text.
#include "engine/textio/scanf.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/builtin.h"
#include "engine/core/numfmt.h"
#include "engine/textio/files.h"

namespace {

bool is_blank(uint16_t u) {
    return u == ' ' || u == '\t';
}

int digit_value(uint16_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'z') return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
    return 99;
}

struct Scan {
    const uint16_t* in;
    int32_t n;
    int32_t p = 0;
    int64_t width = -1; // -1: unlimited

    bool more() const { return p < n && width != 0; }
    uint16_t peek() const { return in[p]; }
    void take() {
        ++p;
        if (width > 0) --width;
    }
    void skip_blanks() {
        while (p < n && is_blank(in[p]))
            ++p;
    }
};

// Digits of a base; false when there is none.
bool scan_digits(Scan& s, int base, double* value) {
    bool any = false;
    double v = 0;
    while (s.more() && digit_value(s.peek()) < base) {
        v = v * base + digit_value(s.peek());
        s.take();
        any = true;
    }
    *value = v;
    return any;
}

// Decimal digits appended to text; false when there is none.
bool scan_decimal(Scan& s, std::string* text) {
    bool any = false;
    while (s.more() && s.peek() >= '0' && s.peek() <= '9') {
        *text += char(s.peek());
        s.take();
        any = true;
    }
    return any;
}

bool scan_sign(Scan& s) {
    if (s.more() && (s.peek() == '-' || s.peek() == '+')) {
        const bool negative = s.peek() == '-';
        s.take();
        return negative;
    }
    return false;
}

// The number's text is kept whole, however long: decimal_to_double rounds
// it once, as the compiler's literals.
double decimal_value(const std::string& text) {
    return decimal_to_double(text.data(), int(std::min<size_t>(text.size(), INT32_MAX)));
}

bool scan_int(Scan& s, char letter, double* x) {
    bool negative = false;
    if (letter == 'd' || letter == 'i') negative = scan_sign(s);
    double v = 0;
    bool any = false;
    if (letter == 'o' || letter == 'x') {
        any = scan_digits(s, letter == 'o' ? 8 : 16, &v);
    } else if (letter == 'i' && s.more() && s.peek() == '0') {
        s.take();
        any = true;
        const uint16_t next = s.p < s.n ? s.in[s.p] : 0;
        const int base = next == 'x' || next == 'X' ? 16 : next == 'b' || next == 'B' ? 2 : 8;
        // The prefix is not counted by the width.
        if (base != 8 && s.p + 1 < s.n && digit_value(s.in[s.p + 1]) < base) ++s.p;
        double rest;
        if (scan_digits(s, base, &rest)) v = rest;
    } else {
        std::string text;
        any = scan_decimal(s, &text);
        if (any) v = decimal_value(text);
    }
    *x = negative ? -v : v;
    return any;
}

bool scan_float(Scan& s, double* x) {
    const bool negative = scan_sign(s);
    std::string text;
    const bool whole = scan_decimal(s, &text);
    bool point = false;
    if (s.more() && s.peek() == '.') {
        point = true;
        text += '.';
        s.take();
        scan_decimal(s, &text);
    }
    if (!whole && !point) return false;
    // The exponent only when a digit follows its letter and sign.
    if (s.more() && (s.peek() == 'e' || s.peek() == 'E')) {
        Scan probe = s;
        probe.take();
        const bool negative_exp = scan_sign(probe);
        std::string digits;
        if (scan_decimal(probe, &digits)) {
            s = probe;
            text += negative_exp ? "e-" : "e";
            text += digits;
        }
    }
    const double v = decimal_value(text);
    *x = negative ? -v : v;
    return true;
}

// The results collected as doubles at the start of the free data stack.
struct Results {
    EngineContext* ctx;
    int64_t count = 0;

    int add(double x) {
        int64_t free_bytes = 0;
        void* start = nullptr;
        data_free_space(ctx, &free_bytes, &start);
        if ((count + 2) * 8 > free_bytes) return ST_DATA_OVERFLOW;
        std::memcpy(static_cast<char*>(start) + count * 8, &x, 8);
        ++count;
        return 0;
    }
};

struct Outcome {
    int64_t conversions = 0;
    bool text = true;
};

int run_format(Scan& s, const uint16_t* f, int32_t fn, Results& out, Outcome* o) {
    int32_t k = 0;
    int32_t pass_start = s.p;
    while (s.p < s.n) {
        const uint16_t c = f[k];
        s.width = -1;
        if (c != '%' || k + 1 >= fn) {
            if (is_blank(c)) {
                s.skip_blanks();
            } else if (s.peek() == c) {
                ++s.p;
            } else {
                return 0;
            }
            ++k;
        } else {
            ++k;
            const bool store = f[k] != '*';
            if (!store) ++k;
            if (k < fn && f[k] >= '0' && f[k] <= '9') {
                int64_t w = 0;
                while (k < fn && f[k] >= '0' && f[k] <= '9') {
                    w = std::min<int64_t>(w * 10 + (f[k] - '0'), INT32_MAX);
                    ++k;
                }
                s.width = w;
            }
            if (k >= fn) return 0;
            const uint16_t letter = f[k++];
            const int32_t at_letter = s.p;
            if (letter != 'c') s.skip_blanks();
            double x = 0;
            switch (letter) {
            case 'd':
            case 'i':
            case 'o':
            case 'x':
            case 'e':
            case 'f':
            case 'g': {
                const int32_t before = s.p;
                const bool ok = letter == 'e' || letter == 'f' || letter == 'g'
                                    ? scan_float(s, &x)
                                    : scan_int(s, char(letter), &x);
                if (!ok) {
                    s.p = before;
                    return 0;
                }
                o->text = false;
                ++o->conversions;
                if (store) {
                    if (int st = out.add(x)) return st;
                }
                break;
            }
            case 'c':
                if (s.width != 0) {
                    if (store) {
                        if (int st = out.add(s.peek())) return st;
                    }
                    ++s.p;
                }
                ++o->conversions;
                break;
            case 's':
                while (s.more() && !is_blank(s.peek())) {
                    if (store) {
                        if (int st = out.add(s.peek())) return st;
                    }
                    s.take();
                }
                ++o->conversions;
                break;
            case '%':
                if (s.p >= s.n || s.peek() != '%') return 0;
                ++s.p;
                break;
            default:
                s.p = at_letter;
                return 0; // an unknown letter stops scanning
            }
        }
        if (k >= fn) {
            // A whole pass of the format that consumed nothing would repeat
            // forever.
            if (s.p == pass_start) return 0;
            k = 0;
            pass_start = s.p;
        }
    }
    return 0;
}

// The collected doubles become the result on top: in place as a column, or
// through the column into a character row.
int commit_results(EngineContext* ctx, int64_t count, bool text) {
    if (count == 0) return push_empty(ctx);
    if (count > INT32_MAX) return ST_TOO_LARGE;
    double* column;
    // The doubles lie where the column's elements go: pushing keeps them.
    if (int st = push_matrix(ctx, int32_t(count), 1, &column, nullptr)) return st;
    if (!text) return 0;
    uint16_t* units;
    if (int st = push_string(ctx, int32_t(count), &units)) {
        pop_top(ctx);
        return st;
    }
    int32_t rows, cols;
    double* re;
    arg_get_matrix(ctx, 1, &rows, &cols, &re, nullptr);
    for (int64_t i = 0; i < count; ++i)
        units[i] = double_to_int_wrap<uint16_t>(re[i]);
    return stack_drop_below(ctx, 1, 1);
}

} // namespace

int scanf_parse(EngineContext* ctx, const uint16_t* input, int32_t n, int format_at, int nargout) {
    const int placeholders = nargout >= 3 ? 2 : nargout >= 2 ? 1 : 0;
    for (int i = 0; i < placeholders; ++i) {
        if (int st = push_real(ctx, 0)) {
            stack_drop_below(ctx, 0, i);
            return st;
        }
    }
    uint16_t* f;
    int32_t fn;
    if (int st = arg_get_string16(ctx, format_at + placeholders, &f, &fn)) {
        stack_drop_below(ctx, 0, placeholders);
        return st;
    }
    Scan s{input, n};
    Results out{ctx};
    Outcome o;
    if (fn > 0) {
        if (int st = run_format(s, f, fn, out, &o)) {
            stack_drop_below(ctx, 0, placeholders);
            return st;
        }
    }
    // The placeholders: the count on top of them, the position deepest.
    if (placeholders >= 1) {
        double* p = reinterpret_cast<double*>(value_payload(ctx, 0));
        *p = double(o.conversions);
    }
    if (placeholders == 2) {
        double* p = reinterpret_cast<double*>(value_payload(ctx, 1));
        *p = double(s.p);
    }
    if (int st = commit_results(ctx, out.count, o.text && out.count > 0)) {
        stack_drop_below(ctx, 0, placeholders);
        return st;
    }
    return 0;
}

int core_sscanf(EngineContext* ctx, int nargout) {
    if (int st = args_check(ctx, 2, "SS")) return st;
    uint16_t* input;
    int32_t n;
    if (int st = arg_get_string16(ctx, 1, &input, &n)) return st;
    if (int st = scanf_parse(ctx, input, n, 0, nargout)) return st;
    const int outs = std::max(1, std::min(nargout, 3));
    return stack_drop_below(ctx, outs, 2);
}

int core_fscanf(EngineContext* ctx, int nargin, int nargout) {
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    if (nargout > 2) return ST_TOO_MANY_OUTPUTS;
    // Resumed after 502: the line's buffer and its marker lie above the inputs.
    const int above = value_is_marker64(ctx, 0, nullptr) ? 2 : 0;
    int fd = 0;
    if (nargin == 2) {
        if (int st = arg_get_descriptor(ctx, 1 + above, &fd)) return st;
    }
    if (!value_is_char(ctx, above)) return ST_WRONG_ARG_TYPE;
    // A line buffer of a sixteenth of the free data stack leaves room for a
    // result per character of the line.
    if (int st = read_line_fd(ctx, fd, true, -1, 16)) return st;
    uint16_t* line;
    int32_t n;
    if (int st = arg_get_string16(ctx, 0, &line, &n)) return st;
    if (int st = scanf_parse(ctx, line, n, 1, nargout)) return st;
    const int outs = std::max(1, std::min(nargout, 2));
    return stack_drop_below(ctx, outs, nargin + 1);
}
