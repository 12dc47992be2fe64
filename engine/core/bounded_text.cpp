// The bounded text writer of the builtin face.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/builtin.h"

// Negative n writes nothing. In WHOLE mode the text either fits entirely or is dropped and full is
// set; in the other mode it is cut to the room left, so cap 10, pos 8 and n 5 write 2 bytes and
// set full.
void BoundedText::put(const char* text, int64_t n) {
    if (n < 0) return;
    const int64_t room = std::max<int64_t>(cap - pos, 0);
    if (mode == WHOLE && (full || n > room)) {
        full = true;
        return;
    }
    if (n > room) {
        full = true;
        n = room;
    }
    if (n == 0) return;
    std::memcpy(dst + pos, text, size_t(n));
    pos += n;
}

void BoundedText::put(const char* text) {
    put(text, int64_t(std::strlen(text)));
}

// Zeros pad the digits up to min_digits, with at most 64 zeros; 255 in base 16 with min_digits 4
// gives 00ff.
void BoundedText::number(int64_t x, int base, int min_digits) {
    char digits[66]; // a sign and 64 binary digits
    const auto r = std::to_chars(digits, digits + sizeof digits, x, base);
    const int n = int(r.ptr - digits);
    char text[64 + sizeof digits]; // no caller pads further
    const int pad = std::clamp(min_digits - n, 0, 64);
    std::fill_n(text, pad, '0');
    std::memcpy(text + pad, digits, size_t(n));
    put(text, pad + n);
}
