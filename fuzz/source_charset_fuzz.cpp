// Fuzz target of the character-set conversion of library sources: for any
// text, and for every code on the UTF-16 and 8-bit paths, converting in
// place never writes beyond the size bound (the buffer is exactly that
// large, so AddressSanitizer sees any overrun) and gives the bytes the
// conversion into a separate buffer gives; the hook either converts within
// its capacity or leaves the text as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/textio/charsets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const int n = int(size);
    for (int code : {2, 3, 4, 6, 8, 9}) {
        int counted = -1;
        std::vector<uint8_t> src(data, data + size);
        convert_charset(code, src.data(), n, nullptr, &counted);
        const int64_t bound = charset_size_bound(n, code, 3);
        if (counted < 0 || counted > bound) std::abort();
        std::vector<uint8_t> out(size_t(counted) + 1);
        int written = -1;
        convert_charset(code, src.data(), n, out.data(), &written);
        if (written != counted) std::abort();
        std::vector<uint8_t> place(size_t(bound) + 1);
        std::memcpy(place.data(), data, size);
        int in_place = -1;
        convert_charset(code, place.data(), n, place.data(), &in_place);
        if (in_place != counted || std::memcmp(place.data(), out.data(), size_t(counted)) != 0)
            std::abort();
    }
    std::vector<char> buffer(size * 2 + 1);
    std::memcpy(buffer.data(), data, size);
    int count = n;
    const int st = convert_charset_hook(nullptr, buffer.data(), int(buffer.size()), &count, 0);
    if (st != 0 && (count != n || std::memcmp(buffer.data(), data, size) != 0)) std::abort();
    if (st == 0 && (count < 0 || count > int(buffer.size()))) std::abort();
    return 0;
}
