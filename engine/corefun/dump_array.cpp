// Arrays as source text: numbers with enough digits to read back, class
// wrappers, logical and character rows, and the run shortcuts of a row
// (zeros(1,n), v*ones(1,n), a:b, true(1,n)). A shortcut is taken only where
// evaluating it gives the same elements bit for bit: runs compare signs of
// zeros, and a:b needs integers.
#include <cmath>
#include <cstring>

#include "engine/core/numfmt.h"
#include "engine/corefun/classes.h"
#include "engine/corefun/dump.h"
#include "engine/corefun/dump_writer.h"

namespace {

// Room for the text of one formatted number.
constexpr int kNumberBytes = 80;

// Reads element k of a float array as a double, whether it is stored as single or double; the
// imaginary parts follow all count real parts.
struct Elements {
    const ArrayView& v;
    bool complex;
    bool single;

    double part(int64_t k) const {
        if (single) {
            float f;
            std::memcpy(&f, v.data + 4 * k, 4);
            return f;
        }
        double d;
        std::memcpy(&d, v.data + 8 * k, 8);
        return d;
    }
    double re(int64_t k) const { return part(k); }
    double im(int64_t k) const { return complex ? part(v.count + k) : 0; }
};

// Unlike ==, this tells -0 from +0; NaN never matches, so NaNs never start or join a run.
bool same_bits(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

bool is_plus_zero(double x) {
    return x == 0 && !std::signbit(x);
}

// Whether text reads back as x (as a single when single).
bool reads_back(const char* text, int n, double x, bool single) {
    double back;
    if (!parse_double(text, n, &back)) return false;
    // For a single the parsed text is first rounded to single and then compared with x.
    if (single) return same_bits(double(double_to_single(back)), x);
    return same_bits(back, x);
}

// The digits after the point for x: the precision, or with round_trip the
// fewest from 15 (7 for singles) on whose text reads back.
int digits_for(const DumpWriter& w, double x, bool single) {
    // Singles start at 7 digits even without round trip; a finite double in round-trip mode tries
    // 15 and then 16.
    int p = single ? 7 : (w.round_trip ? 15 : w.precision);
    if (!w.round_trip || !std::isfinite(x)) return p;
    char text[kNumberBytes];
    // The loop stops at 17, which is returned without testing.
    for (; p < 17; ++p) {
        int n = 0;
        format_number(text, p, 'g', {}, kNumberBytes, x, &n);
        if (reads_back(text, n, x, single)) break;
    }
    return p;
}

int write_real(DumpWriter& w, double x, bool single) {
    // Negative zero is written as "-0" so that its sign is kept.
    if (x == 0 && std::signbit(x)) return w.ascii("-0");
    char text[kNumberBytes];
    int n = 0;
    format_number(text, digits_for(w, x, single), 'g', {}, kNumberBytes, x, &n);
    return w.ascii(text, n);
}

int write_float(DumpWriter& w, const Elements& e, int64_t k) {
    const double re = e.re(k), im = e.im(k);
    // A real element, or a complex one with a +0 imaginary part, is written as a real number.
    if (!e.complex || is_plus_zero(im)) return write_real(w, re, e.single);
    // A sum cannot carry a negative zero or a part that is not finite.
    const bool plain = std::isfinite(re) && std::isfinite(im) && !(re == 0 && std::signbit(re)) &&
                       !(im == 0 && std::signbit(im));
    // Non-finite parts or negative zeros use the complex(re,im) form, e.g. complex(-0,1).
    if (!plain) {
        if (int st = w.ascii("complex(")) return st;
        if (int st = write_real(w, re, e.single)) return st;
        if (int st = w.put(',')) return st;
        if (int st = write_real(w, im, e.single)) return st;
        return w.put(')');
    }
    // Both parts share the larger of their digit counts.
    const int p_re = digits_for(w, re, e.single), p_im = digits_for(w, im, e.single);
    char text[2 * kNumberBytes];
    int n = 0;
    format_complex_pair(text, &n, p_re > p_im ? p_re : p_im, 'g', 0, 'j', int(sizeof text), re, im,
                        true);
    return w.ascii(text, n);
}

// Writes, for example, zeros(1,7).
int write_ones(DumpWriter& w, const char* what, int64_t n) {
    if (int st = w.ascii(what)) return st;
    if (int st = w.ascii("(1,")) return st;
    if (int st = w.number(n)) return st;
    return w.put(')');
}

// A run of elements of a float row from index k (left elements remain):
// the count taken, 0 when no shortcut applies.
int64_t float_run(DumpWriter& w, const Elements& e, int64_t k, int64_t left, int* st) {
    const double v = e.re(k);
    const bool zero = is_plus_zero(v) && is_plus_zero(e.im(k));
    // A zero run needs at least 6 elements left and 5 +0 elements, counting both parts when
    // complex.
    if (left >= 6 && zero) {
        int64_t n = 1;
        while (n < left && is_plus_zero(e.re(k + n)) && is_plus_zero(e.im(k + n)))
            ++n;
        if (n >= 5) {
            *st = write_ones(w, "zeros", n);
            return n;
        }
    }
    // Complex rows take no shortcut other than the zero run.
    if (e.complex) return 0;
    if (left >= 4 && same_bits(e.re(k + 1), v)) {
        int64_t n = 2;
        while (n < left && same_bits(e.re(k + n), v))
            ++n;
        // A run of equal values needs 5 ones, or 3 of any other value; for example [2 2 2 2]
        // becomes 2*ones(1,4). At least 4 elements must be left for this to be tried.
        if (n >= 5 || (n >= 3 && v != 1)) {
            if (is_plus_zero(v)) {
                *st = write_ones(w, "zeros", n);
            } else if (v == 1) {
                *st = write_ones(w, "ones", n);
            } else {
                *st = write_real(w, v, e.single);
                if (*st == 0) *st = write_ones(w, "*ones", n);
            }
            return n;
        }
    }
    // a:b needs a whole number that is not -0, below the magnitude bound, with 3 or more elements
    // left; for example [3 4 5] becomes 3:5.
    if (left >= 3 && std::fabs(v) < 0.1 * 4503599627370496.0 && v == std::trunc(v) &&
        !(v == 0 && std::signbit(v))) {
        int64_t n = 1;
        // Each next element must equal its predecessor plus 1 bit for bit.
        while (n < left && same_bits(e.re(k + n), e.re(k + n - 1) + 1))
            ++n;
        if (n >= 3) {
            *st = write_real(w, v, e.single);
            if (*st == 0) *st = w.put(':');
            if (*st == 0) *st = write_real(w, e.re(k + n - 1), e.single);
            return n;
        }
    }
    return 0;
}

// The narrow integer classes are widened with their sign or with zeros; 8-byte elements are
// returned as their 64 bits.
int64_t int_element(const ArrayView& v, int64_t k) {
    const int size = elem_bytes(v.code);
    const bool is_unsigned = (v.code & ELEM_UNSIGNED) != 0;
    switch (size) {
    case 1:
        return is_unsigned ? int64_t(v.data[k]) : int64_t(int8_t(v.data[k]));
    case 2: {
        uint16_t u;
        std::memcpy(&u, v.data + 2 * k, 2);
        return is_unsigned ? int64_t(u) : int64_t(int16_t(u));
    }
    case 4: {
        uint32_t u;
        std::memcpy(&u, v.data + 4 * k, 4);
        return is_unsigned ? int64_t(u) : int64_t(int32_t(u));
    }
    default: {
        int64_t u;
        std::memcpy(&u, v.data + 8 * k, 8);
        return u;
    }
    }
}

int write_int(DumpWriter& w, const ArrayView& v, int64_t k, bool suffix) {
    char text[32];
    int n = 0;
    // The bits go through as uint64 with the unsigned flag, so uint64 values beyond the int64
    // range print correctly.
    format_int64_decimal(text, &n, uint64_t(int_element(v, k)), (v.code & ELEM_UNSIGNED) != 0, {},
                         1, int(sizeof text));
    if (int st = w.ascii(text, n)) return st;
    // With suffix, the text from element_class follows the digits; the Int64 kind uses this
    // because it gets no wrapper.
    return suffix ? w.ascii(element_class(v.code)) : 0;
}

// Runs of 8- to 32-bit integers, which are always inside their wrapper. The
// 64-bit classes take none: a run is a double expression, which would not
// keep their class or their values.
int64_t int_run(DumpWriter& w, const ArrayView& v, int64_t k, int64_t left, int* st) {
    if (elem_bytes(v.code) == 8) return 0;
    const int64_t x = int_element(v, k);
    int64_t n = 1;
    while (n < left && int_element(v, k + n) == x)
        ++n;
    // At least 5 equal integers are needed for a run.
    if (n < 5) return 0;
    if (x == 0) {
        *st = write_ones(w, "zeros", n);
    } else if (x == 1) {
        *st = write_ones(w, "ones", n);
    } else {
        *st = write_int(w, v, k, false);
        if (*st == 0) *st = write_ones(w, "*ones", n);
    }
    return n;
}

int64_t logical_run(DumpWriter& w, const ArrayView& v, int64_t k, int64_t left, int* st) {
    int64_t n = 1;
    // Any nonzero byte counts as true; 2 or more equal values become true(1,n) or false(1,n).
    while (n < left && (v.data[k + n] != 0) == (v.data[k] != 0))
        ++n;
    if (n < 2) return 0;
    *st = write_ones(w, v.data[k] ? "true" : "false", n);
    return n;
}

int write_char_unit(DumpWriter& w, uint16_t u) {
    static const char kEscapes[] = "abtnvfr";
    // Units 7 to 13 become \a, \b, \t, \n, \v, \f and \r.
    if (u >= 7 && u <= 13) {
        if (int st = w.put('\\')) return st;
        return w.put(uint16_t(kEscapes[u - 7]));
    }
    if (u == '\'' || u == '\\') {
        if (int st = w.put('\\')) return st;
        return w.put(u);
    }
    // Other control units and 0x7f become \x with two hex digits; units of 0x80 and above are
    // written unchanged.
    if (u < 0x20 || u == 0x7f) {
        static const char kHex[] = "0123456789abcdef";
        const char text[4] = {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
        return w.ascii(text, 4);
    }
    return w.put(u);
}

int write_chars(DumpWriter& w, const ArrayView& v, int64_t rows, int64_t cols) {
    // A character array with no elements is written as ''.
    if (rows == 0 || cols == 0) return w.ascii("''");
    // Several rows are wrapped in brackets and separated by row_end.
    if (rows > 1)
        if (int st = w.put('[')) return st;
    for (int64_t r = 0; r < rows; ++r) {
        if (r > 0) {
            if (int st = w.row_end()) return st;
        }
        if (int st = w.put('\'')) return st;
        for (int64_t c = 0; c < cols; ++c) {
            uint16_t u;
            // Character data is stored row by row as 16-bit units.
            std::memcpy(&u, v.data + 2 * (r * cols + c), 2);
            if (int st = write_char_unit(w, u)) return st;
        }
        if (int st = w.put('\'')) return st;
    }
    return rows > 1 ? w.put(']') : 0;
}

enum class Kind { Float, Int, Int64, Logical };

// A shortcut is tried first; Int64 never takes one. If none applies, exactly one element is
// written and taken is 1.
int write_element_or_run(DumpWriter& w, Kind kind, const Elements& e, int64_t k, int64_t left,
                         int64_t* taken) {
    int st = 0;
    *taken = 0;
    switch (kind) {
    case Kind::Float:
        *taken = float_run(w, e, k, left, &st);
        break;
    case Kind::Int:
        *taken = int_run(w, e.v, k, left, &st);
        break;
    case Kind::Logical:
        *taken = logical_run(w, e.v, k, left, &st);
        break;
    case Kind::Int64:
        break;
    }
    // A failing write returns its status even when a run was counted.
    if (st || *taken > 0) return st;
    *taken = 1;
    switch (kind) {
    case Kind::Float:
        return write_float(w, e, k);
    case Kind::Logical:
        return w.ascii(e.v.data[k] ? "true" : "false");
    default:
        return write_int(w, e.v, k, kind == Kind::Int64);
    }
}

int write_rows(DumpWriter& w, Kind kind, const Elements& e, int64_t rows, int64_t cols) {
    // A single element is written without brackets.
    const bool bracket = !(rows == 1 && cols == 1);
    if (bracket)
        if (int st = w.put('[')) return st;
    for (int64_t r = 0; r < rows; ++r) {
        if (r > 0) {
            if (int st = w.row_end()) return st;
        }
        for (int64_t c = 0; c < cols;) {
            int64_t taken;
            if (int st = write_element_or_run(w, kind, e, r * cols + c, cols - c, &taken))
                return st;
            c += taken;
            if (c < cols) {
                if (int st = w.put(',')) return st;
                // Unless compact, a line break follows the comma once the column passes 59.
                if (!w.compact && w.column > 59)
                    if (int st = w.newline()) return st;
            }
        }
    }
    return bracket ? w.put(']') : 0;
}

} // namespace

// Counts how deeply the text from dump_array_text will nest brackets and parentheses. Example: a
// 2-by-2 single gives 0 for reshape, 1 for single( and 2 inside, so 3.
int dump_array_brackets(const ArrayView& v, bool complex_flag) {
    const bool complex = complex_flag || elem_is_complex(v.code);
    const bool nd = v.ndims > 2;
    // An array of more than two dimensions is written as one row of all its elements inside
    // reshape(, and as 0 rows when empty.
    const int64_t rows = nd ? (v.count > 0 ? 1 : 0) : v.dims[0];
    const int64_t cols = nd ? v.count : v.dims[1];
    const int outer = nd ? 1 : 0; // reshape(
    if (v.kind == BLOCK_CHAR_ARRAY) return outer + (rows > 1 ? 1 : 0);
    // The class around the rows, as dump_array_text chooses it.
    const bool empty = v.count == 0;
    const bool scalar = rows == 1 && cols == 1;
    const bool single = v.code == ELEM_SINGLE || v.code == ELEM_SINGLE_COMPLEX;
    const bool integer = v.kind != BLOCK_LOGICAL_ARRAY && elem_is_int(v.code);
    const bool int64 = integer && elem_bytes(v.code) == 8;
    // This choice of wrapper must stay the same as in dump_array_text, or the count will not match
    // the text.
    const bool wrapper = (v.kind == BLOCK_LOGICAL_ARRAY && empty) ||
                         (single && (empty || !scalar || complex)) ||
                         (integer && (empty || (!scalar && !int64)));
    // Inside the rows' brackets an element is at most zeros(...) or
    // complex(...).
    const int inner = scalar ? (complex ? 1 : 0) : 2;
    return outer + (wrapper ? 1 : 0) + inner;
}

int dump_array_text(DumpWriter& w, const ArrayView& v, bool complex_flag) {
    const bool complex = complex_flag || elem_is_complex(v.code);
    const bool is_char = v.kind == BLOCK_CHAR_ARRAY;
    const bool logical = v.kind == BLOCK_LOGICAL_ARRAY;
    const bool single = v.code == ELEM_SINGLE || v.code == ELEM_SINGLE_COMPLEX;
    const bool integer = !is_char && !logical && elem_is_int(v.code);
    const bool int64 = integer && elem_bytes(v.code) == 8;
    const bool nd = v.ndims > 2;
    const int64_t rows = nd ? (v.count > 0 ? 1 : 0) : v.dims[0];
    const int64_t cols = nd ? v.count : v.dims[1];
    if (nd)
        if (int st = w.ascii("reshape(")) return st;

    const bool empty = v.count == 0;
    const bool scalar = rows == 1 && cols == 1;
    // Later tests win; a logical array never counts as integer here.
    const char* wrapper = nullptr;
    if (logical && empty) wrapper = "logical";
    if (single && (empty || !scalar || complex)) wrapper = "single";
    if (integer && (empty || (!scalar && !int64))) wrapper = element_class(v.code);
    if (wrapper) {
        if (int st = w.ascii(wrapper)) return st;
        if (int st = w.put('(')) return st;
    }
    int st = 0;
    const Elements e{v, complex, single};
    if (is_char) {
        st = write_chars(w, v, rows, cols);
    } else if (empty) {
        st = w.ascii("[]");
    } else {
        const Kind kind = logical   ? Kind::Logical
                          : int64   ? Kind::Int64
                          : integer ? Kind::Int
                                    : Kind::Float;
        st = write_rows(w, kind, e, rows, cols);
        // A scalar single or 8- to 32-bit integer with no wrapper has its class name appended
        // directly after the element text.
        if (st == 0 && scalar && (single || (integer && !int64)) && !wrapper)
            st = w.ascii(single ? "single" : element_class(v.code));
    }
    if (st == 0 && wrapper) st = w.put(')');
    if (st || !nd) return st;
    // The reshape call closes with the original extents, e.g. ,[2,3,4]).
    if (int s = w.ascii(",[")) return s;
    for (int i = 0; i < v.ndims; ++i) {
        if (i > 0)
            if (int s = w.put(',')) return s;
        if (int s = w.number(v.dims[i])) return s;
    }
    return w.ascii("])");
}

int dump_real_row_text(EngineContext* ctx, const double* v, int64_t n, uint16_t* buffer,
                       int32_t capacity, int32_t* at) {
    // A count outside 0 to INT32_MAX is refused before the view is built.
    if (n < 0 || n > INT32_MAX) return ST_TOO_LARGE;
    ArrayView view{};
    view.kind = 0;
    view.code = ELEM_DOUBLE;
    view.ndims = 2;
    // An empty row is given 0-by-0 extents, so it is written as [].
    view.dims[0] = n > 0 ? 1 : 0;
    view.dims[1] = int32_t(n);
    view.count = n;
    view.data = reinterpret_cast<uint8_t*>(const_cast<double*>(v));
    DumpWriter w{ctx, buffer, capacity, *at, -1, false, true, 15, true};
    const int st = dump_array_text(w, view, false);
    // The caller's position advances only when the whole text was written.
    if (st == 0) *at = w.pos;
    return st;
}
