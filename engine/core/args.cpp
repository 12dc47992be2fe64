// Argument signatures and named arguments of builtins.
//
// The signature check only reads descriptors and array headers; it changes
// nothing on the stacks. Named pairs are found by their marker, whose flags
// word is exactly 32 (no loop-counter bits).

#include "engine/core/args.h"
#include "engine/base/intops.h"
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"

namespace {

uint32_t class_of(const ValueDescriptor* d) {
    return d->flags & kClassBits;
}

bool is_plain(const ValueDescriptor* d) {
    return (class_of(d) & ~uint32_t(VALUE_COMPLEX)) == 0;
}

bool is_plain_scalar(const ValueDescriptor* d) {
    return is_plain(d) && d->size == (class_of(d) == VALUE_COMPLEX ? 2 : 1);
}

bool is_typed(const ValueDescriptor* d) {
    return class_of(d) == VALUE_TYPED;
}

bool is_container(const ValueDescriptor* d) {
    return class_of(d) == VALUE_CONTAINER;
}

// An array block's element code, or 0 for a value that is no array block.
uint32_t element_code(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!is_typed(d) || d->kind < BLOCK_NUMERIC_ARRAY || d->kind > BLOCK_LOGICAL_ARRAY) return 0;
    if (d->size < 1) return 0;
    return *reinterpret_cast<const uint32_t*>(value_payload(ctx, position));
}

// An array block with exactly one element: all its dimensions are 1.
bool array_has_one_element(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    const auto* h = reinterpret_cast<const uint32_t*>(value_payload(ctx, position));
    if (d->size < 2 || h[1] < 2 || h[1] > 16 || int64_t(h[1]) + 2 > 2 * int64_t(d->size))
        return false;
    for (uint32_t k = 0; k < h[1]; ++k)
        if (h[2 + k] != 1) return false;
    return true;
}

bool all_int32(EngineContext* ctx, int position) {
    const auto* x = reinterpret_cast<const double*>(value_payload(ctx, position));
    for (int32_t k = 0; k < value_desc(ctx, position)->size; ++k)
        if (int32_t v; !double_is_i32(x[k], &v)) return false;
    return true;
}

bool typed_is(const ValueDescriptor* d, int32_t a, int32_t b) {
    return is_typed(d) && (d->kind == a || d->kind == b);
}

// Whether the argument at a position is accepted by a signature letter.
bool letter_accepts(EngineContext* ctx, int position, char letter) {
    const ValueDescriptor* d = value_desc(ctx, position);
    switch (letter) {
    case '?':
        return true;
    case 'C':
        return is_plain(d);
    case 'c':
        return is_plain_scalar(d);
    case 'R':
        return class_of(d) == 0;
    case 'r':
        return class_of(d) == 0 && d->size == 1;
    case 'I':
        return class_of(d) == 0 && all_int32(ctx, position);
    case 'i':
        return class_of(d) == 0 && d->size == 1 && all_int32(ctx, position);
    case 'A':
        return is_plain(d) || element_code(ctx, position) == ELEM_DOUBLE ||
               element_code(ctx, position) == ELEM_DOUBLE_COMPLEX;
    case 'a':
        return class_of(d) == 0 || element_code(ctx, position) == ELEM_DOUBLE;
    case 'B':
        return element_code(ctx, position) == ELEM_SINGLE ||
               element_code(ctx, position) == ELEM_SINGLE_COMPLEX;
    case 'b':
        return element_code(ctx, position) == ELEM_SINGLE;
    case 'j':
        return elem_is_int(element_code(ctx, position));
    case 'L':
        return typed_is(d, BLOCK_LOGICAL_ARRAY, BLOCK_LOGICAL_ARRAY);
    case 'S':
        return typed_is(d, BLOCK_CHAR_ARRAY, BLOCK_CHAR_ARRAY);
    case 's':
        return typed_is(d, BLOCK_CHAR_ARRAY, BLOCK_CHAR_ARRAY) &&
               array_has_one_element(ctx, position);
    case 'T':
        return desc_is_container(d, CONTAINER_STRUCT, CONTAINER_STRUCT_ARRAY);
    case 't':
        return desc_is_container(d, CONTAINER_STRUCT, CONTAINER_STRUCT);
    case 'E':
        return desc_is_container(d, CONTAINER_LIST, CONTAINER_CELL);
    case 'e':
        return desc_is_container(d, CONTAINER_CELL, CONTAINER_CELL);
    case 'l':
        return desc_is_container(d, CONTAINER_LIST, CONTAINER_LIST);
    case 'f':
        return typed_is(d, BLOCK_INLINE_FUNCTION, BLOCK_FUNCTION_REF);
    default:
        return false;
    }
}

// Objects of native classes and of classes written in the language.
bool is_object(const ValueDescriptor* d) {
    if (is_typed(d)) return d->kind >= BLOCK_FIRST_NATIVE_CLASS;
    if (is_container(d)) return d->kind < CONTAINER_LIST || d->kind > CONTAINER_FREE_LIST;
    return false;
}

} // namespace

int args_check(EngineContext* ctx, int n, const char* signature) {
    if (signature == nullptr) {
        for (int p = 0; p < n; ++p)
            if (is_object(value_desc(ctx, p))) return ST_WRONG_ARG_TYPE;
        return 0;
    }
    const bool skip_named = signature[0] == '$';
    const char* letters = skip_named ? signature + 1 : signature;
    const char* at = letters;
    bool optional = false;
    int position = n - 1;
    while (*at != 0) {
        if (skip_named && position >= 0 && value_is_named_marker(ctx, position)) {
            position -= 2;
            continue;
        }
        if (position < 0) {
            // "X+" takes any number of X, none included.
            bool open = optional || *at == '[' || *at == '*' || *at == '+' || at[1] == '+';
            return open ? 0 : ST_WRONG_ARG_TYPE;
        }
        if (*at == '[') {
            optional = true;
            ++at;
            continue;
        }
        if (*at == '*') return 0;
        // '+' repeats the letter before it; after '[' or first it repeats nothing.
        char letter = *at;
        if (letter == '+') letter = (at > letters && at[-1] != '[') ? at[-1] : 0;
        if (!letter_accepts(ctx, position, letter)) return ST_WRONG_ARG_TYPE;
        --position;
        if (*at != '+') ++at;
    }
    return 0;
}

int count_named_args(EngineContext* ctx, int n) {
    int count = 0;
    for (int p = 1; p < n; ++p)
        if (value_is_named_marker(ctx, p)) ++count;
    return count;
}

int find_named_arg(EngineContext* ctx, int n, int32_t name) {
    if (name == 0) return -1;
    for (int p = n - 1; p >= 1; --p)
        if (value_is_named_marker(ctx, p) && value_desc(ctx, p)->kind == name) return p - 1;
    return -1;
}

int named_args_to_end(EngineContext* ctx, int n) {
    int gathered = 0; // values of pairs already moved to the top
    int from = n - 1;
    while (gathered < from) {
        // The next marker towards the top whose value is not a gathered one.
        int marker = from;
        while (marker > gathered && !value_is_named_marker(ctx, marker))
            --marker;
        if (marker <= gathered) break;
        int run = 2;
        while (marker - run > gathered && value_is_named_marker(ctx, marker - run))
            run += 2;
        stack_roll(ctx, marker + 1, run);
        gathered += run;
        from = marker;
    }
    int pairs = 0;
    for (int p = 1; p < n && value_is_named_marker(ctx, p); p += 2)
        ++pairs;
    return pairs;
}
