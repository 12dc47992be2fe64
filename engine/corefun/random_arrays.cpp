// rand, randn, randi and rng: arrays of uniform, normal, raw and integer
// random numbers, seeding, and the generator state as a struct
// {type, state, rawmax}.
//
// Every argument is read and checked before anything is drawn or pushed, so
// that a refusal (for room or otherwise) leaves the generator where it was.
#include <cmath>
#include <cstring>

#include "engine/core/context_fields.h"
#include "engine/core/names.h"
#include "engine/core/numeric.h"
#include "engine/corefun/corefun.h"
#include "engine/corefun/elements.h"
#include "numlib/random/random.h"

static_assert(kRandUnknownMethod == ST_UNKNOWN_OPTION, "the generators' code for an unknown name");

namespace {

constexpr int kMaxSeedWords = 4;
constexpr int kNameBytes = 16;

// The text of the character array at a position as bytes; a text that no
// option can be (too long, or not ASCII) reads as length -1. 46 for values
// that are no character array.
struct ShortText {
    char bytes[kNameBytes];
    int length;
    bool is(const char* name) const {
        return length >= 0 && size_t(length) == std::strlen(name) &&
               std::memcmp(bytes, name, size_t(length)) == 0;
    }
};

int read_text(EngineContext* ctx, int position, ShortText* t) {
    if (!value_is_char(ctx, position)) return ST_WRONG_TYPE;
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
    t->length = n < kNameBytes ? n : -1;
    for (int32_t i = 0; i < n && t->length >= 0; ++i) {
        if (units[i] >= 0x80)
            t->length = -1;
        else
            t->bytes[i] = char(units[i]);
    }
    return 0;
}

int method_of_text(EngineContext* ctx, int position, uint32_t* method) {
    ShortText t;
    if (int st = read_text(ctx, position, &t)) return st;
    if (t.length < 0) return ST_UNKNOWN_OPTION;
    return rand_method_by_name(t.bytes, t.length, method);
}

// The seed at a position as 1 to 4 words, each an integer (102) in
// 0 ... 2^32 - 1 (104); 21 for another count. The argument stays as it is.
int read_seed(EngineContext* ctx, int position, uint32_t* words, int* count) {
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_ARG_TYPE;
    const int size = elem_bytes(v.code);
    for (int64_t i = 0; i < v.count; ++i) {
        const uint8_t* p = v.data + i * size;
        uint32_t w = 0;
        if (elem_is_float(v.code)) {
            double x;
            if (size == 8) {
                std::memcpy(&x, p, 8);
            } else {
                float f;
                std::memcpy(&f, p, 4);
                x = f;
            }
            if (std::floor(x) != x) return ST_NON_INTEGER;
            if (!double_is_u32(x, &w)) return ST_OUT_OF_RANGE;
        } else {
            const uint64_t bits = int_elem_bits(p, v.code);
            if (!int_elem_fits(bits, v.code & ELEM_UNSIGNED, 4, true)) return ST_OUT_OF_RANGE;
            w = uint32_t(bits);
        }
        if (i < kMaxSeedWords) words[i] = w;
    }
    if (v.count < 1 || v.count > kMaxSeedWords) return ST_BAD_SIZE;
    *count = int(v.count);
    return 0;
}

// rand(text, seed): kiss seeded with the words; [] replaces both arguments.
int seed_form(EngineContext* ctx) {
    uint32_t words[kMaxSeedWords];
    int count;
    if (int st = read_seed(ctx, 0, words, &count)) return st;
    if (int st = push_empty(ctx)) return st;
    rand_seed_state(&ctx->rand, 1, count, words);
    return stack_drop_below(ctx, 1, 2);
}

// The result class of randi: 0 double, -1 single, else the bytes of an
// integer class.
struct IntClass {
    int size = 0;
    bool is_unsigned = false;
};

int randi_class(EngineContext* ctx, int position, IntClass* c) {
    ShortText t;
    if (int st = read_text(ctx, position, &t)) return st;
    if (t.length == 0 || t.is("double")) return 0;
    if (t.is("single")) {
        c->size = -1;
        return 0;
    }
    static const struct {
        const char* name;
        int size;
    } kInts[] = {{"int8", 1}, {"int16", 2}, {"int32", 4}, {"int64", 8}};
    c->is_unsigned = t.length > 0 && t.bytes[0] == 'u';
    ShortText rest = t;
    if (c->is_unsigned) {
        rest.length = t.length - 1;
        std::memmove(rest.bytes, t.bytes + 1, size_t(rest.length));
    }
    for (const auto& k : kInts) {
        if (rest.is(k.name)) {
            c->size = k.size;
            return 0;
        }
    }
    return ST_UNKNOWN_OPTION;
}

// The state struct of the current generator: type, state (the words up to
// the last non-zero one), rawmax.
int push_state_struct(EngineContext* ctx) {
    const RandState& s = ctx->rand;
    const bool known = s.method >= 1 && s.method <= 5;
    int words = 0;
    for (int i = 0; i < 4; ++i)
        if (s.w[i] != 0) words = i + 1;
    // overton32 reads one word as a seed to be spread over three, so a state
    // whose second and third words are 0 keeps two, and comes back as it was.
    if (s.method == 4 && words < 2) words = 2;
    int32_t state_field, rawmax_field;
    if (int st = sym_intern(ctx, "state", 5, kName32, &state_field)) return st;
    if (int st = sym_intern(ctx, "rawmax", 6, kName32, &rawmax_field)) return st;
    const int32_t desc = ctx->desc_top, data = ctx->data_top;
    auto undo = [&](int st) {
        ctx->desc_top = desc;
        ctx->data_top = data;
        return st;
    };
    if (int st = push_empty_struct(ctx)) return undo(st);
    if (int st = push_string_bytes(ctx, -1, known ? kRandMethods[s.method].name : ""))
        return undo(st);
    if (int st = struct_set_field(ctx, ctx->sym_type)) return undo(st);
    double* row = nullptr;
    int st = words > 0 ? push_matrix(ctx, 1, words, &row, nullptr) : push_empty(ctx);
    if (st) return undo(st);
    for (int i = 0; i < words; ++i)
        row[i] = s.w[i];
    if ((st = struct_set_field(ctx, state_field))) return undo(st);
    if ((st = push_real(ctx, rand_method_record(s.method).divisor))) return undo(st);
    if ((st = struct_set_field(ctx, rawmax_field))) return undo(st);
    return 0;
}

// Pushes the field of the struct at a position; *absent when it has none (a
// struct array has no fields here).
int push_field_if_any(EngineContext* ctx, int position, int32_t field, bool* absent) {
    const int st = arg_push_field(ctx, position, field);
    *absent = st == ST_UNDEFINED_FIELD || st == ST_WRONG_TYPE;
    return *absent ? 0 : st;
}

// The method and seed of a state struct at a position: its type (when the
// caller named none; kiss without one) and its state (0 without one).
int struct_seed(EngineContext* ctx, int position, bool named, uint32_t* method, uint32_t* words,
                int* count) {
    bool absent;
    if (!named) {
        *method = 1;
        if (int st = push_field_if_any(ctx, position, ctx->sym_type, &absent)) return st;
        if (!absent) {
            const int st = method_of_text(ctx, 0, method);
            pop_top(ctx);
            if (st) return st;
        }
    }
    int32_t state_field;
    if (int st = sym_intern(ctx, "state", 5, kName32, &state_field)) return st;
    if (int st = push_field_if_any(ctx, position, state_field, &absent)) return st;
    if (absent) {
        words[0] = 0;
        *count = 1;
        return 0;
    }
    const int st = read_seed(ctx, 0, words, count);
    pop_top(ctx);
    return st;
}

} // namespace

int core_rand(EngineContext* ctx, int n, int selector) {
    if (n == 2 && value_is_char(ctx, 1)) return seed_form(ctx);
    int kind = selector == 1 ? RAND_NORMAL : RAND_UNIFORM;
    bool single = false;
    int sizes = n;
    if (n > 0 && value_is_char(ctx, 0)) {
        ShortText t;
        if (int st = read_text(ctx, 0, &t)) return st;
        if (t.is("single"))
            single = true;
        else if (t.is("raw") && selector == 0)
            kind = RAND_RAW;
        else if (!t.is("double"))
            return ST_UNKNOWN_OPTION;
        --sizes;
    }
    int nd;
    int32_t dims[kMaxDims];
    int64_t total;
    if (int st = args_get_size(ctx, sizes, n - 1, &nd, dims, &total)) return as_overload(st);
    if (single) {
        float* out = nullptr;
        if (int st = push_single_ndarray(ctx, nd, dims, &out, nullptr)) return st;
        for (int64_t k = 0; k < total && out; ++k)
            out[k] = double_to_single(rand_draw(&ctx->rand, kind));
    } else {
        double* out = nullptr;
        if (int st = push_ndarray(ctx, nd, dims, &out, nullptr)) return st;
        for (int64_t k = 0; k < total && out; ++k)
            out[k] = rand_draw(&ctx->rand, kind);
    }
    return stack_drop_below(ctx, 1, n);
}

int core_randi(EngineContext* ctx, int n) {
    if (n < 1) return ST_TOO_FEW_INPUTS;
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *re, *im;
    if (int st = arg_get_ndarray(ctx, n - 1, &nd, dims, &count, &re, &im)) return as_overload(st);
    if (im) return ST_WRONG_ARG_TYPE;
    double range[2] = {0, 0};
    for (int64_t i = 0; i < count && i < 2; ++i)
        range[i] = re[i];
    IntClass cls;
    int sizes = n - 1;
    if (n >= 2 && value_is_char(ctx, 0)) {
        if (int st = randi_class(ctx, 0, &cls)) return st;
        --sizes;
    }
    int64_t total;
    if (int st = args_get_size(ctx, sizes, n - 2, &nd, dims, &total)) return as_overload(st);
    if (count < 1 || count > 2) return ST_BAD_SIZE;
    for (int64_t i = 0; i < count; ++i)
        if (std::floor(range[i]) != range[i]) return ST_NON_INTEGER;
    // imax below 1, or imin above imax, has no value to give.
    const double lo = count == 1 ? 1 : range[0];
    const double hi = count == 1 ? range[0] : range[1];
    if (hi < lo) return ST_OUT_OF_RANGE;
    const double span = count == 1 ? hi : hi - lo + 1;
    auto next = [&] { return std::floor(rand_draw(&ctx->rand, RAND_UNIFORM) * span) + lo; };

    if (cls.size == 0) {
        double* out = nullptr;
        if (int st = push_ndarray(ctx, nd, dims, &out, nullptr)) return st;
        for (int64_t k = 0; k < total && out; ++k)
            out[k] = next();
    } else if (cls.size < 0) {
        float* out = nullptr;
        if (int st = push_single_ndarray(ctx, nd, dims, &out, nullptr)) return st;
        for (int64_t k = 0; k < total && out; ++k)
            out[k] = double_to_single(next());
    } else {
        void* data = nullptr;
        if (int st = push_int_array(ctx, nd, dims, cls.size, cls.is_unsigned, &data)) return st;
        // Values beyond the class wrap around, as every cast of a double does.
        with_int_type(cls.size, cls.is_unsigned, [&](auto t) {
            using T = decltype(t);
            T* out = static_cast<T*>(data);
            for (int64_t k = 0; k < total && out; ++k)
                out[k] = double_to_int_wrap<T>(next());
        });
    }
    return stack_drop_below(ctx, 1, n);
}

int core_rng(EngineContext* ctx, int nargin, int nargout) {
    if (nargout < 0 && nargin == 0) nargout = 1;
    uint32_t method = 0;
    int rest = nargin;
    if (nargin > 0 && value_is_char(ctx, 0)) {
        if (int st = method_of_text(ctx, 0, &method)) return st;
        --rest;
    } else if (nargin == 2) {
        return ST_WRONG_TYPE;
    }
    const RandState before = ctx->rand;
    if (rest == 1) {
        const int position = nargin - 1;
        uint32_t words[kMaxSeedWords];
        int count = 0;
        if (value_is_struct(ctx, position)) {
            if (int st = struct_seed(ctx, position, method != 0, &method, words, &count)) return st;
        } else if (int st = read_seed(ctx, position, words, &count)) {
            return st;
        }
        rand_seed_state(&ctx->rand, method, count, words);
    } else if (method != 0) {
        rand_seed_state(&ctx->rand, method, 0, nullptr);
    }
    int st = 0;
    if (nargout >= 1)
        st = push_state_struct(ctx);
    else if (nargout < 0)
        st = push_null(ctx);
    if (st) {
        ctx->rand = before; // the instruction runs again from the same state
        return st;
    }
    return stack_drop_below(ctx, nargout == 0 ? 0 : 1, nargin);
}
