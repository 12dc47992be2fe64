// Bounded byte-string helpers. None allocates or keeps state; every write is
// checked against the caller's bound before it is made.
#include "engine/core/bytestr.h"

#include <cstring>

namespace {

char fold_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The padding loop of every fill: the i-th copy needs pos + i < size with pos
// already advanced by i.
template <typename T> int append_fill(int* pos, int64_t count, T* dst, T value, int size) {
    int written = 0;
    while (written < count && int64_t(*pos) + written < size) {
        dst[(*pos)++] = value;
        ++written;
    }
    return written;
}

} // namespace

void text_copy_bounded(int n, const char* src, char* dst, int size) {
    if (size <= 0) return;
    size_t len = n < 0 ? strnlen(src, size_t(size)) : size_t(n < size ? n : size);
    std::memmove(dst, src, len);
    if (len < size_t(size)) dst[len] = 0;
}

bool names_equal(int len1, const char* s1, const char* s2, int len2, bool ignore_case) {
    if (len1 >= 0 && len2 >= 0 && len1 != len2) return false;
    // A terminated name is measured only as far as the other length needs.
    if (len1 < 0 && len2 < 0) {
        len1 = int(std::strlen(s1));
        len2 = int(std::strlen(s2));
    } else if (len1 < 0) {
        len1 = int(strnlen(s1, size_t(len2) + 1));
    } else if (len2 < 0) {
        len2 = int(strnlen(s2, size_t(len1) + 1));
    }
    if (len1 != len2) return false;
    if (!ignore_case) return std::memcmp(s1, s2, size_t(len1)) == 0;
    for (int i = 0; i < len1; ++i) {
        if (fold_ascii(s1[i]) != fold_ascii(s2[i])) return false;
    }
    return true;
}

int text_length(const char* s) {
    return int(std::strlen(s));
}

const char* buf_append_text(const char* src, int* pos, int size, char* dst) {
    while (*src && *pos + 1 < size)
        dst[(*pos)++] = *src++;
    return src;
}

int buf_append_bytes(int n, int* pos, char* dst, const char* src, int size) {
    int written = 0;
    while (written < n && *pos + 1 < size)
        dst[(*pos)++] = src[written++];
    return written;
}

int buf_append_repeat(int* pos, int64_t count, char* dst, char byte, int size) {
    return append_fill(pos, count, dst, byte, size);
}

void buf_append_repeat16(int* pos, int64_t count, uint16_t* dst16, uint16_t unit, int size) {
    append_fill(pos, count, dst16, unit, size);
}
