// Method strings, extrapolation values and input arrays of interp1 and
// interpn.
#include "numlib/interp/interp_args.h"

namespace {

// True only when the units and the word end together, so case and length must match exactly: "nex"
// against "next" stops with the word's 't' still left and fails, and "Next" fails at its first
// unit.
bool is_word(const uint16_t* units, int32_t n, const char* word) {
    int32_t i = 0;
    for (; i < n && word[i] != 0; ++i)
        if (units[i] != uint16_t(word[i])) return false;
    return i == n && word[i] == 0;
}

// The method named by the first character of the string at a position;
// the words "next" and "previous" name those methods, not nearest and the
// monotone cubic their first characters would.
int method_of(EngineContext* ctx, int position, bool cubic, int* method) {
    uint16_t* units = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
    if (is_word(units, n, "next")) {
        *method = INTERP_NEXT;
        return 0;
    }
    if (is_word(units, n, "previous")) {
        *method = INTERP_PREVIOUS;
        return 0;
    }
    // Only the first unit decides from here, so "lin" or "l" give linear and "ne" gives nearest;
    // an empty string counts as linear, and capital letters fall to the default.
    switch (n > 0 ? units[0] : 'l') {
    case 'l':
    case '1':
        *method = INTERP_LINEAR;
        return 0;
    case 'n':
    case '0':
        *method = INTERP_NEAREST;
        return 0;
    case '<':
        *method = INTERP_PREVIOUS;
        return 0;
    case '>':
        *method = INTERP_NEXT;
        return 0;
    case 'c':
    case '3':
        *method = INTERP_CUBIC;
        // interpn passes cubic as false, so there "c", "3" and "p" end with ST_UNKNOWN_OPTION.
        return cubic ? 0 : ST_UNKNOWN_OPTION;
    case 'p':
        *method = INTERP_MONOTONE;
        return cubic ? 0 : ST_UNKNOWN_OPTION;
    default:
        return ST_UNKNOWN_OPTION;
    }
}

} // namespace

int interp_read_options(EngineContext* ctx, int nargin, int min_rest, bool cubic,
                        InterpOptions* o) {
    // The pair form is tried first: for interp1 (min_rest 2) with nargin 4 and a string at
    // position 1, position 0 is the extrapolation value and positions 2 and 3 stay data. When
    // neither form fits, count stays 0 and the defaults hold.
    if (nargin - 2 >= min_rest && value_is_char(ctx, 1)) {
        if (int st = method_of(ctx, 1, cubic, &o->method)) return st;
        if (int st = interp_read_scalar(ctx, 0, &o->ext_re, &o->ext_im)) return st;
        o->count = 2;
    } else if (nargin - 1 >= min_rest && value_is_char(ctx, 0)) {
        if (int st = method_of(ctx, 0, cubic, &o->method)) return st;
        o->count = 1;
    }
    return 0;
}

int interp_read_scalar(EngineContext* ctx, int position, double* re, double* im) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = arg_get_dims(ctx, position, &nd, dims, &count)) return st;
    // The size is tested before any conversion, so an empty value fails here too.
    if (count != 1) return ST_NON_SCALAR;
    if (int st = convert_to_float_class(ctx, position, false, nullptr)) return st;
    return arg_get_complex_scalar(ctx, position, re, im);
}

int interp_get_array(EngineContext* ctx, int position, InterpArray* a) {
    return arg_get_ndarray(ctx, position, &a->nd, a->dims, &a->count, &a->re, &a->im);
}

int interp_unsorted(EngineContext* ctx) {
    return err_raise_id(ctx, "OZM:unsorted", -1, "Coordinates are not monotonic", -1);
}
