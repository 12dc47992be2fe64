// Building test values: arrays of every class from plain numbers, values
// from their raw words, containers, and recipes (functions that push a
// value) so that a table can name the values a test gives to code and build
// them again whenever it needs them. Reading values back is in
// value_readers.h and value_text.h.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/containers.h"
#include "tests/engine/engine_fixture.h"

enum class Cls {
    Double,
    Single,
    Int8,
    Uint8,
    Int16,
    Uint16,
    Int32,
    Uint32,
    Int64,
    Uint64,
    Char,
    Logical
};

inline const char* cls_name(Cls c) {
    static const char* names[] = {"double", "single", "int8",  "uint8",  "int16", "uint16",
                                  "int32",  "uint32", "int64", "uint64", "char",  "logical"};
    return names[int(c)];
}

// Element size and signedness of an integer, character or logical class.
inline int cls_size(Cls c) {
    switch (c) {
    case Cls::Int8:
    case Cls::Uint8:
    case Cls::Logical:
        return 1;
    case Cls::Int16:
    case Cls::Uint16:
    case Cls::Char:
        return 2;
    case Cls::Int32:
    case Cls::Uint32:
    case Cls::Single:
        return 4;
    default:
        return 8;
    }
}
inline bool cls_unsigned(Cls c) {
    return c == Cls::Uint8 || c == Cls::Uint16 || c == Cls::Uint32 || c == Cls::Uint64 ||
           c == Cls::Char || c == Cls::Logical;
}

// The number of elements of the given dimensions.
inline int64_t dims_count(const std::vector<int32_t>& dims) {
    int64_t n = 1;
    for (int32_t d : dims)
        n *= d;
    return n;
}

// ---------------------------------------------------------------------------
// Pushing values.

// Pushes a real array of class c holding values (row-major), with dims
// (default: a 1-by-n row).
inline int push_values(EngineContext* ctx, Cls c, const std::vector<long double>& values,
                       std::vector<int32_t> dims = {}) {
    if (dims.empty()) dims = {1, int32_t(values.size())};
    int nd = int(dims.size());
    switch (c) {
    case Cls::Double: {
        double* re;
        if (int st = push_ndarray(ctx, nd, dims.data(), &re, nullptr)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            re[i] = double(values[i]);
        return 0;
    }
    case Cls::Single: {
        float* re;
        if (int st = push_single_ndarray(ctx, nd, dims.data(), &re, nullptr)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            re[i] = float(values[i]);
        return 0;
    }
    case Cls::Char: {
        uint16_t* p;
        if (int st = push_char_array(ctx, nd, dims.data(), &p)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            p[i] = uint16_t(values[i]);
        return 0;
    }
    case Cls::Logical: {
        uint8_t* p;
        if (int st = push_logical_array(ctx, nd, dims.data(), &p)) return st;
        for (size_t i = 0; i < values.size(); ++i)
            p[i] = values[i] != 0;
        return 0;
    }
    default: {
        void* p;
        int size = cls_size(c);
        if (int st = push_int_array(ctx, nd, dims.data(), size, cls_unsigned(c), &p)) return st;
        for (size_t i = 0; i < values.size(); ++i) {
            // An exact integer (a long double holds 64 bits) in the low bytes.
            const long double v = values[i];
            const uint64_t bits = v < 0 ? uint64_t(int64_t(v)) : uint64_t(v);
            std::memcpy(static_cast<uint8_t*>(p) + i * size, &bits, size_t(size));
        }
        return 0;
    }
    }
}

// A complex double (or single) array, complex even when every imaginary part
// is zero; dims default to a 1-by-n row.
inline int push_complex_values(EngineContext* ctx, const std::vector<double>& re,
                               const std::vector<double>& im, std::vector<int32_t> dims = {},
                               bool single = false) {
    if (dims.empty()) dims = {1, int32_t(re.size())};
    if (single) {
        float *r, *i;
        if (int st = push_single_ndarray(ctx, int(dims.size()), dims.data(), &r, &i)) return st;
        for (size_t k = 0; k < re.size(); ++k) {
            r[k] = float(re[k]);
            i[k] = float(im[k]);
        }
        return 0;
    }
    double *r, *i;
    if (int st = push_ndarray(ctx, int(dims.size()), dims.data(), &r, &i)) return st;
    for (size_t k = 0; k < re.size(); ++k) {
        r[k] = re[k];
        i[k] = im[k];
    }
    return 0;
}

// Pushes a value from its descriptor words and payload units.
inline int push_raw(EngineContext* ctx, uint32_t flags, int32_t kind,
                    const std::vector<uint64_t>& payload = {}) {
    std::vector<uint64_t> rec(2 + payload.size());
    ValueRecord head{flags, int32_t(payload.size()), kind, 0};
    std::memcpy(rec.data(), &head, sizeof head);
    if (!payload.empty()) std::memcpy(rec.data() + 2, payload.data(), payload.size() * 8);
    return push_value_record(ctx, rec.data());
}

// Pushes an array block of a typed kind with the given element code and
// dimensions; elements are zero except those given (as raw bytes).
inline int push_array(EngineContext* ctx, int32_t kind, uint32_t code,
                      std::initializer_list<uint32_t> dims, int element_bytes,
                      const void* elements = nullptr) {
    const size_t d = dims.size();
    const size_t header_words = 2 + d + (d & 1);
    size_t count = 1;
    for (uint32_t x : dims)
        count *= x;
    std::vector<uint32_t> words(header_words, 0);
    words[0] = code;
    words[1] = uint32_t(d);
    size_t k = 2;
    for (uint32_t x : dims)
        words[k++] = x;
    const size_t bytes = header_words * 4 + count * size_t(element_bytes);
    void* p = nullptr;
    if (int st = push_block(ctx, int64_t(bytes), kind, &p)) return st;
    std::memcpy(p, words.data(), header_words * 4);
    uint8_t* e = static_cast<uint8_t*>(p) + header_words * 4;
    if (elements)
        std::memcpy(e, elements, count * size_t(element_bytes));
    else
        std::memset(e, 0, count * size_t(element_bytes));
    return 0;
}

inline int push_text(EngineContext* ctx, const std::string& s) {
    std::vector<uint16_t> units(s.begin(), s.end());
    return push_array(ctx, BLOCK_CHAR_ARRAY, ELEM_UINT16, {1, uint32_t(s.size())}, 2, units.data());
}

inline int push_row(EngineContext* ctx, const std::vector<double>& xs) {
    double* re = nullptr;
    if (int st = push_matrix(ctx, 1, int32_t(xs.size()), &re, nullptr)) return st;
    if (!xs.empty()) std::memcpy(re, xs.data(), xs.size() * 8);
    return 0;
}

// Pushes a struct with the given fields holding the given numbers.
inline int push_struct(EngineContext* ctx, const std::vector<std::pair<std::string, double>>& f) {
    if (int st = push_empty_struct(ctx)) return st;
    for (const auto& [name, x] : f) {
        if (int st = push_real(ctx, x)) return st;
        if (int st = push_list_or_struct(ctx, 1, true, name.c_str(), int(name.size()))) return st;
    }
    return 0;
}

// Pushes a list of real scalars.
inline int push_number_list(EngineContext* ctx, const std::vector<double>& xs) {
    for (double x : xs)
        if (int st = push_real(ctx, x)) return st;
    return push_list_or_struct(ctx, int(xs.size()), false, nullptr, 0);
}

// Pushes a cell of real scalars with the given dimensions.
inline int push_number_cell(EngineContext* ctx, const std::vector<double>& xs,
                            std::vector<int32_t> dims) {
    if (int st = push_number_list(ctx, xs)) return st;
    return top_reshape_container(ctx, int(dims.size()), dims.data());
}

// ---------------------------------------------------------------------------
// Recipes: one entry of a table is a function that pushes its value.

using Push = std::function<int(EngineContext*)>;

inline Push real(double x) {
    return [x](EngineContext* c) { return push_real(c, x); };
}
inline Push imaginary(double re, double im) {
    return [re, im](EngineContext* c) { return push_complex(c, re, im); };
}
inline Push text(std::string s) {
    return [s](EngineContext* c) { return push_text(c, s); };
}
inline Push row(std::vector<double> x) {
    return [x](EngineContext* c) { return push_row(c, x); };
}
inline Push values(Cls cls, std::vector<long double> x, std::vector<int32_t> dims = {}) {
    return [=](EngineContext* c) { return push_values(c, cls, x, dims); };
}
inline Push dbl(std::vector<long double> x, std::vector<int32_t> dims = {}) {
    return values(Cls::Double, std::move(x), std::move(dims));
}
inline Push cplx(std::vector<double> re, std::vector<double> im, std::vector<int32_t> dims = {},
                 bool single = false) {
    return [=](EngineContext* c) { return push_complex_values(c, re, im, dims, single); };
}

// Containers of pushed values: a list (of another container kind when
// given), a free list, a cell of the given dimensions, a struct, and a
// 1-by-n struct array of the given structs.
inline Push list(std::vector<Push> items, int32_t kind = CONTAINER_LIST) {
    return [=](EngineContext* c) {
        for (const Push& p : items)
            if (int st = p(c)) return st;
        if (int st = push_list_or_struct(c, int(items.size()), false, nullptr, 0)) return st;
        value_descriptor(c, 0)->kind = kind;
        return 0;
    };
}
inline Push sequence(std::vector<Push> items) {
    return list(std::move(items), CONTAINER_FREE_LIST);
}
inline Push cell(std::vector<Push> items, std::vector<int32_t> dims) {
    return [=](EngineContext* c) {
        if (int st = list(items)(c)) return st;
        return top_reshape_container(c, int(dims.size()), dims.data());
    };
}
inline Push strct(std::vector<std::pair<std::string, Push>> fields) {
    return [=](EngineContext* c) {
        if (int st = push_empty_struct(c)) return st;
        for (const auto& [name, value] : fields) {
            if (int st = value(c)) return st;
            if (int st = push_list_or_struct(c, 1, true, name.c_str(), int(name.size()))) return st;
        }
        return 0;
    };
}
inline Push struct_row(std::vector<Push> elements) {
    return [=](EngineContext* c) {
        if (int st = list(elements)(c)) return st;
        if (int st = top_struct_list_to_array(c)) return st;
        const int32_t dims[2] = {1, int32_t(elements.size())};
        return top_reshape_container(c, 2, dims);
    };
}

// A fixture with an engine whose block moves whenever it grows, and the
// values of a table pushed in order.
class CorefunTest : public ::testing::Test {
protected:
    TestEngine eng{1 << 18};
    EngineContext* ctx = eng.ctx();

    void push_all(std::initializer_list<Push> values) {
        for (const Push& p : values)
            ASSERT_EQ(p(ctx), 0);
    }
};
