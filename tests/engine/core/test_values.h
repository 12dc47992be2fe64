// Values of every class pushed by hand for the tests of the engine core, so
// that a test can build argument lists without the array operations.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"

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

// The doubles of the plain matrix at a position.
inline std::vector<double> plain_values(EngineContext* ctx, int position = 0) {
    const ValueDescriptor* d = value_descriptor(ctx, position);
    const double* x = reinterpret_cast<const double*>(value_payload(ctx, position));
    return std::vector<double>(x, x + d->size);
}
