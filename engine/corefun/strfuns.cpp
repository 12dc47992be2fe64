// The string functions: strcmp and strcmpi, strfind, strrep, strmatch,
// strtok, deblank and strtrim.
//
// Arguments are read in place as 16-bit units. Every body computes what it
// needs first, pushes its results and only then drops its arguments, so a
// full data stack (3) leaves the arguments as they were for the retry after
// the block grew.
#include "engine/corefun/strfuns.h"

#include <cmath>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/numeric.h"
#include "engine/core/strings.h"

namespace {

// The units of a char array, whatever its shape.
struct Units {
    const uint16_t* p;
    int64_t n;
};

bool read_units(EngineContext* ctx, int position, Units* u) {
    uint16_t* p;
    int32_t n;
    if (arg_get_string16(ctx, position, &p, &n)) return false;
    *u = {p, n};
    return true;
}

bool units_equal(const uint16_t* a, const uint16_t* b, int64_t n) {
    return n <= 0 || std::memcmp(a, b, size_t(n) * 2) == 0;
}

uint16_t fold_ascii(uint16_t c) {
    return c >= 'a' && c <= 'z' ? uint16_t(c - 32) : c;
}

// Whether p occurs in s at position i (p not empty, i + p.n <= s.n).
bool matches_at(const Units& s, int64_t i, const Units& p) {
    return s.p[i] == p.p[0] && units_equal(s.p + i + 1, p.p + 1, p.n - 1);
}

// ---------------------------------------------------------------------------
// strcmp

// Longer than any string: a limit at least this large never shortens the
// comparison.
constexpr int64_t kNoLimit = INT32_MAX;

// The length argument of strcmp on top: an integer-valued plain double
// scalar. A length below 1 gives 0, one beyond the int32 range kNoLimit.
int compare_limit(EngineContext* ctx, int64_t* limit) {
    double x;
    if (args_check(ctx, 1, "r") == 0 && arg_get_real_scalar(ctx, 0, &x) == 0) {
        if (std::trunc(x) != x) return ST_WRONG_ARG_TYPE; // NaN too
        int32_t i;
        *limit = x < 1 ? 0 : double_is_i32(x, &i) ? i : kNoLimit;
        return 0;
    }
    // An integer of another class is a length, but not one strcmp takes.
    int32_t i;
    if (!value_is_char(ctx, 0) && arg_get_int_scalar(ctx, 0, false, &i) == 0)
        return ST_BAD_ARGUMENT;
    return ST_WRONG_ARG_TYPE;
}

// limit < 0: whole strings.
bool strings_equal(const Units& a, const Units& b, int64_t limit, bool fold) {
    int64_t m = b.n;
    if (limit < 0) {
        if (a.n != b.n) return false;
    } else {
        if (a.n != b.n && (a.n < limit || b.n < limit)) return false;
        if (limit < m) m = limit;
    }
    if (!fold) return units_equal(a.p, b.p, m);
    for (int64_t k = 0; k < m; ++k)
        if (fold_ascii(a.p[k]) != fold_ascii(b.p[k])) return false;
    return true;
}

} // namespace

int core_strcmp(EngineContext* ctx, int nargin, int selector) {
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    Units a, b;
    if (!read_units(ctx, nargin - 1, &a) || !read_units(ctx, nargin - 2, &b))
        return ST_WRONG_ARG_TYPE;
    int64_t limit = -1;
    if (nargin == 3)
        if (int st = compare_limit(ctx, &limit)) return st;
    if (int st = push_bool(ctx, strings_equal(a, b, limit, selector == 1))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// strfind and strrep

namespace {

// The 1-based positions of every match of p in s, overlapping ones
// included, written to out when it is given; returns their number.
int64_t find_all(const Units& s, const Units& p, double* out) {
    int64_t k = 0;
    if (p.n == 0) return 0;
    for (int64_t i = 0; i + p.n <= s.n; ++i) {
        if (!matches_at(s, i, p)) continue;
        if (out) out[k] = double(i + 1);
        ++k;
    }
    return k;
}

// Replaces the matches of from in s by to, scanning from the left and going
// on after each match; writes the result to out when it is given and returns
// its length.
int64_t replace_all(const Units& s, const Units& from, const Units& to, uint16_t* out) {
    int64_t n = 0;
    int64_t i = 0;
    for (; i + from.n <= s.n; ++i) {
        if (matches_at(s, i, from)) {
            if (out && to.n > 0) std::memcpy(out + n, to.p, size_t(to.n) * 2);
            n += to.n;
            i += from.n - 1;
        } else {
            if (out) out[n] = s.p[i];
            ++n;
        }
    }
    if (out && i < s.n) std::memcpy(out + n, s.p + i, size_t(s.n - i) * 2);
    return n + (s.n - i);
}

} // namespace

int core_strfind(EngineContext* ctx) {
    Units s, p;
    if (!read_units(ctx, 1, &s) || !read_units(ctx, 0, &p)) return ST_WRONG_ARG_TYPE;
    const int64_t k = find_all(s, p, nullptr);
    if (k == 0) {
        if (int st = push_empty(ctx)) return st;
        return stack_drop_below(ctx, 1, 2);
    }
    double* row;
    if (int st = push_matrix(ctx, 1, int32_t(k), &row, nullptr)) return st;
    read_units(ctx, 2, &s);
    read_units(ctx, 1, &p);
    find_all(s, p, row);
    return stack_drop_below(ctx, 1, 2);
}

int core_strrep(EngineContext* ctx) {
    Units s, from, to;
    if (!read_units(ctx, 2, &s) || !read_units(ctx, 1, &from) || !read_units(ctx, 0, &to))
        return ST_WRONG_ARG_TYPE;
    // Nothing to replace: s itself is the result, shape and all.
    if (s.n == 0 || from.n == 0) return stack_drop_below(ctx, 0, 2);
    const int64_t n = replace_all(s, from, to, nullptr);
    if (n > INT32_MAX) return ST_TOO_LARGE;
    uint16_t* out;
    if (int st = push_string(ctx, int32_t(n), &out)) return st;
    read_units(ctx, 3, &s);
    read_units(ctx, 2, &from);
    read_units(ctx, 1, &to);
    replace_all(s, from, to, out);
    return stack_drop_below(ctx, 1, 3);
}

// ---------------------------------------------------------------------------
// strmatch

namespace {

// Whether a candidate of the units c matches str.
bool starts_with(const Units& c, const Units& str, bool exact) {
    if (exact ? c.n != str.n : c.n < str.n) return false;
    return units_equal(c.p, str.p, str.n);
}

// The rows of the char array at position, tested in order; *index is 1-based,
// 0 for none.
int match_rows(EngineContext* ctx, int position, const Units& str, bool exact, int64_t* index) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_ARG_TYPE;
    // Rows lie one after the other, page by page: every extent but the
    // columns counts rows.
    const int64_t columns = v.dims[1];
    int64_t rows = 1;
    for (int d = 0; d < v.ndims; ++d)
        if (d != 1) rows *= v.dims[d];
    const auto* units = reinterpret_cast<const uint16_t*>(v.data);
    *index = 0;
    for (int64_t r = 0; r < rows; ++r) {
        if (starts_with({units + r * columns, columns}, str, exact)) {
            *index = r + 1;
            break;
        }
    }
    return 0;
}

// The elements of the list or cell at position, tested in order; each must
// be a char array (46).
int match_elements(EngineContext* ctx, int position, const Units& str, bool exact, int64_t* index) {
    int64_t count;
    uint64_t* r;
    if (int st = arg_get_container(ctx, position, 'c', nullptr, nullptr, &count, nullptr, &r))
        return st;
    *index = 0;
    for (int64_t k = 1; k <= count; ++k, r = record_next(r)) {
        const auto* d = reinterpret_cast<const ValueDescriptor*>(r);
        ArrayView v;
        if ((d->flags & kClassBits) != VALUE_TYPED || d->kind != BLOCK_CHAR_ARRAY ||
            !array_view_of(d, r + 2, &v))
            return ST_WRONG_TYPE;
        if (starts_with({reinterpret_cast<const uint16_t*>(v.data), v.count}, str, exact)) {
            *index = k;
            break;
        }
    }
    return 0;
}

} // namespace

int core_strmatch(EngineContext* ctx, int nargin) {
    if (nargin < 2) return ST_TOO_FEW_INPUTS;
    if (nargin > 3) return ST_TOO_MANY_INPUTS;
    const int list = nargin - 2;
    Units str;
    if (!read_units(ctx, nargin - 1, &str)) return ST_WRONG_ARG_TYPE;
    const bool rows = value_is_char(ctx, list);
    if (!rows && !value_is_list_or_cell(ctx, list))
        return value_is_struct(ctx, list) ? ST_WRONG_TYPE : ST_WRONG_ARG_TYPE;
    bool exact = false;
    if (nargin == 3) {
        Units option;
        if (!read_units(ctx, 0, &option)) return ST_WRONG_ARG_TYPE;
        if (option.n > 0 && option.p[0] != 'e') return ST_UNKNOWN_OPTION;
        exact = option.n > 0;
    }
    int64_t index;
    if (int st = rows ? match_rows(ctx, list, str, exact, &index)
                      : match_elements(ctx, list, str, exact, &index))
        return st;
    if (int st = push_real(ctx, double(index))) return st;
    return stack_drop_below(ctx, 1, nargin);
}

// ---------------------------------------------------------------------------
// deblank, strtrim and strtok

namespace {

bool is_white(uint16_t c) {
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

bool is_delimiter(uint16_t c, const Units& delims) {
    for (int64_t k = 0; k < delims.n; ++k)
        if (delims.p[k] == c) return true;
    return false;
}

} // namespace

int core_trim(EngineContext* ctx, int selector) {
    Units s;
    if (!read_units(ctx, 0, &s)) return ST_WRONG_ARG_TYPE;
    int64_t end = s.n;
    while (end > 0 && is_white(s.p[end - 1]))
        --end;
    int64_t begin = 0;
    if (selector == 1)
        while (begin < end && is_white(s.p[begin]))
            ++begin;
    if (int st = push_string16(ctx, int32_t(end - begin), s.p + begin)) return st;
    return stack_drop_below(ctx, 1, 1);
}

int core_strtok(EngineContext* ctx, int nargin, int nargout) {
    static const uint16_t kBlanks[] = {32, 9, 13, 10};
    if (nargin < 1) return ST_TOO_FEW_INPUTS;
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    Units s;
    Units delims = {kBlanks, 4};
    if (!read_units(ctx, nargin - 1, &s) || (nargin == 2 && !read_units(ctx, 0, &delims)))
        return ST_WRONG_ARG_TYPE;
    int64_t begin = 0;
    while (begin < s.n && is_delimiter(s.p[begin], delims))
        ++begin;
    int64_t end = begin;
    while (end < s.n && !is_delimiter(s.p[end], delims))
        ++end;
    const int outputs = nargout >= 2 ? 2 : 1;
    if (outputs == 2) {
        // A string of delimiters only remains whole.
        const int64_t rest = begin == s.n ? 0 : end;
        if (int st = push_string16(ctx, int32_t(s.n - rest), s.p + rest)) return st;
        read_units(ctx, nargin, &s);
    }
    if (int st = push_string16(ctx, int32_t(end - begin), s.p + begin)) {
        stack_drop_below(ctx, 0, outputs - 1);
        return st;
    }
    return stack_drop_below(ctx, outputs, nargin);
}
