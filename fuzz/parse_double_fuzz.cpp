// Fuzz target of the decimal parser on arbitrary bytes: the input read with
// its length and, NUL-terminated, without one. Where the whole input is a
// plain decimal number the C library reads it too (glibc rounds correctly,
// and a fuzzer runs in the "C" locale), and the two must agree bit for bit.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/numfmt.h"

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks, a sign, digits with an optional point (a digit at least), an
// exponent with digits, and nothing after: the texts on which parse_double
// and strtod have the same grammar.
bool plain_decimal(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    for (; i < s.size() && digit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && digit(s[i]); ++i)
            ++digits;
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        if (i == s.size() || !digit(s[i])) return false;
        while (i < s.size() && digit(s[i]))
            ++i;
    }
    return i == s.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    double v = 0;
    const bool ok = parse_double(text, int(size), &v);

    const std::string s(text, size);
    if (s.find('\0') != std::string::npos) return 0;
    double w = 0;
    if (parse_double(s.c_str(), -1, &w) != ok ||
        (ok && std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(w)))
        std::abort(); // the two ways of giving the length disagree
    if (plain_decimal(s)) {
        if (!ok) std::abort();
        const double expected = std::strtod(s.c_str(), nullptr);
        if (std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(expected)) std::abort();
    }
    return 0;
}
