// Values as recipes: functions that push a value, so that a table can name
// the values a test gives to code and the values it expects back, and build
// them again whenever it needs them.
#pragma once

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tests/engine/core/container_values.h"
#include "tests/engine/core/value_builders.h"

using Build = std::function<int(EngineContext*)>;
using Builds = std::vector<Build>;

inline Build real(double x) {
    return [x](EngineContext* c) { return push_real(c, x); };
}
// Only the pointer is captured, so the text must outlive every call of the returned Build.
inline Build text(const char* s) {
    return [s](EngineContext* c) { return push_text(c, s); };
}
inline Build row(std::vector<double> x) {
    return [x](EngineContext* c) { return push_row(c, x); };
}
inline Build values(Cls cls, std::vector<long double> x, std::vector<int32_t> dims = {}) {
    return [=](EngineContext* c) { return push_values(c, cls, x, dims); };
}
// Pushes every item in order, stopping at the first nonzero status and returning it, then gathers
// items.size() values into one container and sets the top descriptor's kind; for example,
// {real(1), text("x")} pushes two values and gathers 2.
inline Build list(Builds items, int32_t kind = CONTAINER_LIST) {
    return [=](EngineContext* c) {
        for (const Build& b : items)
            if (int st = b(c)) return st;
        if (int st = push_list_or_struct(c, int(items.size()), false, nullptr, 0)) return st;
        value_descriptor(c, 0)->kind = kind;
        return 0;
    };
}
// The same as list, but the container gets CONTAINER_FREE_LIST as its kind.
inline Build sequence(Builds items) {
    return list(std::move(items), CONTAINER_FREE_LIST);
}
inline Build cell(Builds items, std::vector<int32_t> dims) {
    return [=](EngineContext* c) {
        if (int st = list(items)(c)) return st;
        return top_reshape_container(c, int(dims.size()), dims.data());
    };
}
inline Build strct(std::vector<std::pair<const char*, Build>> fields) {
    return [=](EngineContext* c) {
        // Starts from an empty struct, then for each field, in vector order, pushes its value and
        // calls push_list_or_struct with a count of 1 and the field's name and strlen.
        if (int st = push_empty_struct(c)) return st;
        for (const auto& [name, value] : fields) {
            if (int st = value(c)) return st;
            if (int st = push_list_or_struct(c, 1, true, name, int(std::strlen(name)))) return st;
        }
        return 0;
    };
}
// A 1-by-n struct array of the given structs.
inline Build struct_row(Builds elements) {
    return [=](EngineContext* c) {
        if (int st = list(elements)(c)) return st;
        if (int st = top_struct_list_to_array(c)) return st;
        // The shape is 1 by the element count; three elements give dims {1, 3}.
        const int32_t dims[2] = {1, int32_t(elements.size())};
        return top_reshape_container(c, 2, dims);
    };
}
inline Build imaginary(double re, double im) {
    return [re, im](EngineContext* c) { return push_complex(c, re, im); };
}
