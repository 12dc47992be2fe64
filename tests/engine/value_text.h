// Values on the stacks as short text, so that a table case can state a
// result as it would be written: 5, [], [1 2; 3 4], 'ab', true, int8(3),
// {1, 'x'}, struct(a=1, b=[]), cell 2x1{1, 2}, sarray 1x2[a=1; a=2], @Name
// (a named-argument marker), null. Arrays of more than two dimensions list
// their elements in storage order after their extents: 2x1x2[1 2 3 4].
#pragma once

#include <cstring>
#include <sstream>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace value_text_detail {

// Default ostream formatting keeps six significant digits, so 3.14159265 prints as "3.14159" and
// 1e-5 prints as "1e-05".
inline std::string number(double x) {
    std::ostringstream s;
    s << x;
    return s.str();
}

// An id of 0, or a failing lookup, gives "?".
inline std::string symbol(EngineContext* ctx, int32_t id) {
    const char* text;
    int len;
    if (id == 0 || sym_name(ctx, id, &text, &len)) return "?";
    return std::string(text, size_t(len));
}

// Extents are joined by 'x', so {2, 1, 2} gives "2x1x2".
inline std::string extents(int nd, const uint32_t* dims) {
    std::string s;
    for (int i = 0; i < nd; ++i) {
        if (i) s += 'x';
        s += std::to_string(dims[i]);
    }
    return s;
}

// Element i of an array with element code `code` at data, as text.
inline std::string element(uint32_t code, int32_t kind, const uint8_t* data, int64_t i,
                           int64_t count) {
    // All count real parts come first, then all imaginary parts, so element i's imaginary part
    // sits at count + i. A complex element with a zero imaginary part still gets "+0i". A negative
    // imaginary part brings its own sign, as in "1-2i".
    double re = 0, im = 0;
    bool complex = code == ELEM_DOUBLE_COMPLEX || code == ELEM_SINGLE_COMPLEX;
    if (code == ELEM_DOUBLE || code == ELEM_DOUBLE_COMPLEX) {
        std::memcpy(&re, data + 8 * i, 8);
        if (complex) std::memcpy(&im, data + 8 * (count + i), 8);
    } else if (code == ELEM_SINGLE || code == ELEM_SINGLE_COMPLEX) {
        float a, b = 0;
        std::memcpy(&a, data + 4 * i, 4);
        if (complex) std::memcpy(&b, data + 4 * (count + i), 4);
        re = a;
        im = b;
    } else {
        // The element size is taken from the low four bits of the code. A char element becomes the
        // single byte of its bits.
        int size = int(code & 0x0f);
        uint64_t bits = int_elem_bits(data + size * i, code);
        if (kind == BLOCK_CHAR_ARRAY) return std::string(1, char(bits));
        if (kind == BLOCK_LOGICAL_ARRAY) return bits ? "true" : "false";
        return (code & ELEM_UNSIGNED) ? std::to_string(bits) : std::to_string(int64_t(bits));
    }
    std::string s = number(re);
    if (complex && im == 0) s += "+0i";
    if (im == 0) return s;
    if (im > 0) s += '+';
    s += number(im);
    s += 'i';
    return s;
}

// Double gives no prefix, so doubles print bare. Char and logical arrays are named by their kind
// in array, not here.
inline const char* class_prefix(uint32_t code, int32_t kind) {
    if (kind == BLOCK_CHAR_ARRAY || kind == BLOCK_LOGICAL_ARRAY) return "";
    switch (code) {
    case ELEM_SINGLE:
    case ELEM_SINGLE_COMPLEX:
        return "single";
    case ELEM_INT8:
        return "int8";
    case ELEM_UINT8:
        return "uint8";
    case ELEM_INT16:
        return "int16";
    case ELEM_UINT16:
        return "uint16";
    case ELEM_INT32:
        return "int32";
    case ELEM_UINT32:
        return "uint32";
    case ELEM_INT64:
        return "int64";
    case ELEM_UINT64:
        return "uint64";
    default:
        return "";
    }
}

inline std::string array(uint32_t code, int32_t kind, int nd, const uint32_t* dims,
                         const uint8_t* data) {
    // The element count is the product of the extents, so any zero extent makes it 0.
    int64_t count = 1;
    for (int i = 0; i < nd; ++i)
        count *= dims[i];
    std::string prefix = class_prefix(code, kind);
    // A char array of at most one row prints as quoted text, as in 'ab'. A 0-row char array prints
    // as ''.
    if (kind == BLOCK_CHAR_ARRAY && nd == 2 && dims[0] <= 1) {
        std::string s = "'";
        for (int64_t i = 0; i < count; ++i)
            s += element(code, kind, data, i, count);
        return s + "'";
    }
    std::string body;
    // A lone element prints bare. A nonempty 2-D array breaks rows with "; " every dims[1]
    // elements of storage, so 2x2 storage 1 2 3 4 gives "[1 2; 3 4]". An empty or
    // higher-dimensional array takes the extents form, so 0x0 prints as "0x0[]".
    if (count == 1) {
        body = element(code, kind, data, 0, 1);
    } else if (nd == 2 && count > 0) {
        body = "[";
        for (int64_t i = 0; i < count; ++i) {
            if (i) body += i % dims[1] == 0 ? "; " : " ";
            body += element(code, kind, data, i, count);
        }
        body += "]";
    } else {
        body = extents(nd, dims) + "[";
        for (int64_t i = 0; i < count; ++i) {
            if (i) body += ' ';
            body += element(code, kind, data, i, count);
        }
        body += "]";
    }
    // A char array that is not a row is wrapped as char(...). A logical prints bare only as a
    // scalar ("true"), and otherwise as logical(...).
    if (kind == BLOCK_CHAR_ARRAY) prefix = "char";
    if (kind == BLOCK_LOGICAL_ARRAY && count != 1) prefix = "logical";
    return prefix.empty() ? body : prefix + "(" + body + ")";
}

// Declared ahead because records and value call each other for nested values.
std::string value(EngineContext* ctx, uint32_t flags, int32_t size, int32_t kind,
                  const uint64_t* payload);

// n records from r (all when n < 0, up to end), named when asked.
inline std::string records(EngineContext* ctx, const uint64_t*& r, const uint64_t* end, int64_t n,
                           bool named) {
    // Each record is a two-word header followed by size payload words. The loop stops after n
    // records or at end, whichever comes first, and r advances through the reference so the caller
    // continues after them.
    std::string s;
    for (int64_t i = 0; (n < 0 ? r < end : i < n) && r < end; ++i) {
        const auto* h = reinterpret_cast<const ValueRecord*>(r);
        if (i) s += ", ";
        if (named) s += symbol(ctx, h->name) + "=";
        s += value(ctx, h->flags, h->size, h->kind, r + 2);
        r += 2 + h->size;
    }
    return s;
}

inline std::string value(EngineContext* ctx, uint32_t flags, int32_t size, int32_t kind,
                         const uint64_t* payload) {
    // For a named-argument marker, kind holds the symbol id. For a plain matrix, kind holds the
    // column count and rows = size / cols, halved when complex because both parts share the
    // payload; for example, size 8 with 2 complex columns gives 2 rows.
    const uint32_t cls = flags & kClassBits;
    if (flags == VALUE_NAMED_ARG) return "@" + symbol(ctx, kind);
    if (cls == VALUE_NONE) return "none";
    if ((cls & ~uint32_t(VALUE_COMPLEX)) == 0) {
        if (size == 0) return "[]";
        uint32_t cols = uint32_t(kind);
        uint32_t dims[2] = {uint32_t(size) / cols / ((cls & VALUE_COMPLEX) ? 2 : 1), cols};
        return array(cls ? ELEM_DOUBLE_COMPLEX : ELEM_DOUBLE, 0, 2, dims,
                     reinterpret_cast<const uint8_t*>(payload));
    }
    if (cls == VALUE_TYPED) {
        if (kind == BLOCK_NULL) return "null";
        if (kind < BLOCK_NUMERIC_ARRAY || kind > BLOCK_LOGICAL_ARRAY) return "<typed>";
        // The typed header holds 32-bit words: the code, nd, then nd extents. Data starts after
        // (nd + 3) / 2 64-bit words, which is 2 + nd halves rounded up: nd 2 gives 2 words and nd
        // 3 gives 3.
        const auto* h = reinterpret_cast<const uint32_t*>(payload);
        int nd = int(h[1]);
        return array(h[0], kind, nd, h + 2,
                     reinterpret_cast<const uint8_t*>(payload + (nd + 3) / 2));
    }
    if (cls != VALUE_CONTAINER) return "<value>";
    const uint64_t* r = payload;
    const uint64_t* end = payload + size;
    switch (kind) {
    case CONTAINER_LIST:
        return "{" + records(ctx, r, end, -1, false) + "}";
    case CONTAINER_STRUCT:
        return "struct(" + records(ctx, r, end, -1, true) + ")";
    case CONTAINER_CELL:
    case CONTAINER_STRUCT_ARRAY: {
        // The first record of a cell or struct array holds the extent count at h[3] and the
        // extents after it, and r then skips that record. For a struct array, the last extent is
        // not printed; it is used as the number of named records per element, and elements are
        // separated by "; ".
        const auto* h = reinterpret_cast<const uint32_t*>(payload + 2);
        int n = int(h[3]);
        const auto* e = reinterpret_cast<const uint32_t*>(payload + 4);
        r += 2 + reinterpret_cast<const ValueRecord*>(payload)->size;
        if (kind == CONTAINER_CELL)
            return "cell " + extents(n, e) + "{" + records(ctx, r, end, -1, false) + "}";
        std::string s = "sarray " + extents(n - 1, e) + "[";
        for (int k = 0; r < end; ++k) {
            if (k) s += "; ";
            s += records(ctx, r, end, e[n - 1], true);
        }
        return s + "]";
    }
    // Any other container kind is an object, and its kind is read as a symbol id for the name.
    default:
        return "obj " + symbol(ctx, kind) + "(" + records(ctx, r, end, -1, true) + ")";
    }
}

} // namespace value_text_detail

// The value at a position as text.
inline std::string value_text(EngineContext* ctx, int position = 0) {
    // Reads the descriptor's three words and the payload at the position, and formats them through
    // value.
    const ValueDescriptor* d = value_descriptor(ctx, position);
    return value_text_detail::value(ctx, d->flags, d->size, d->kind, value_payload(ctx, position));
}

// The top n values, deepest first, separated by " | ".
inline std::string stack_text(EngineContext* ctx, int n) {
    // Counts down from position n - 1, so the deepest value comes first: n = 2 gives "value at 1 |
    // value at 0".
    std::string s;
    for (int p = n - 1; p >= 0; --p) {
        s += value_text(ctx, p);
        if (p) s += " | ";
    }
    return s;
}
