// Integer class names.
#include <cstring>

#include "numlib/intclass/intclass.h"

namespace intclass {

int parse_int_class_name(const char* text, int32_t length, int* elem_size, bool* is_unsigned) {
    *is_unsigned = length > 0 && text[0] == 'u';
    // A 'u' is stripped only once, so "uuint8" leaves "uint8", which matches nothing.
    if (*is_unsigned) {
        ++text;
        --length;
    }
    static const char* const kNames[] = {"int8", "int16", "int32", "int64"};
    for (int k = 0; k < 4; ++k) {
        // Comparing lengths first rules out prefixes such as "int80"; then the bytes must match
        // exactly, case included.
        if (int32_t(std::strlen(kNames[k])) == length &&
            std::memcmp(kNames[k], text, size_t(length)) == 0) {
            *elem_size = 1 << k;
            return 0;
        }
    }
    // *is_unsigned may already be set here, while *elem_size is left untouched.
    return ST_UNKNOWN_OPTION;
}

int arg_int_class(EngineContext* ctx, int position, int* elem_size, bool* is_unsigned) {
    if (!value_is_char(ctx, position)) return ST_WRONG_ARG_TYPE;
    char name[8];
    int32_t n = 0;
    // A name longer than the buffer is no class name.
    if (arg_get_string8_copy(ctx, position, name, sizeof name, &n) != 0) return ST_UNKNOWN_OPTION;
    return parse_int_class_name(name, n, elem_size, is_unsigned);
}

} // namespace intclass
