// Names of at most 32 bytes (locals, fields, builtin names, err_where): one
// place compares, views and copies them, so a name of exactly 32 characters
// (stored without a terminator) is read, compared and found like any other.
#pragma once

#include <cstring>

constexpr int kName32 = 32;

// Length of a stored 32-byte name.
inline int name32_length(const char* stored) {
    return int(strnlen(stored, kName32));
}

// True when the stored name equals the given NUL-terminated name, both cut to
// 32 bytes the same way.
inline bool name32_equal(const char* stored, const char* name) {
    int a = name32_length(stored);
    int b = int(strnlen(name, kName32));
    return a == b && std::memcmp(stored, name, size_t(a)) == 0;
}

// Stores len bytes of name (len < 0: up to its terminator), at most 32, with
// a terminator when shorter, and zero bytes up to 32.
inline void name32_store(char* dest, const char* name, int len) {
    if (len < 0) len = int(strnlen(name, kName32));
    if (len > kName32) len = kName32;
    std::memset(dest, 0, kName32);
    std::memcpy(dest, name, size_t(len));
}

// Copies a stored name into a buffer of at least 33 bytes, terminated.
inline void name32_copy(char* out33, const char* stored) {
    int n = name32_length(stored);
    std::memcpy(out33, stored, size_t(n));
    out33[n] = 0;
}
