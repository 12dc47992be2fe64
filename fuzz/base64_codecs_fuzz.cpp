// Fuzz target of the base64 and base32 decoders on arbitrary text: decoding
// never writes beyond the buffer it is given (the buffers are exactly their
// capacity, so AddressSanitizer sees any overrun), a buffer as large as the
// text plus one group always suffices, and the decoded bytes survive an
// encoding and a second decoding.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/textio/base64.h"

namespace {

using Decoder = bool (*)(const char*, int64_t, uint8_t*, int64_t, int64_t*);
using Encoder = bool (*)(const uint8_t*, int64_t, char*, int64_t, int64_t*);

void check(Decoder decode, Encoder encode, const char* text, int64_t n, int64_t small) {
    std::vector<uint8_t> bytes(size_t(n) + 8);
    int64_t got = -1;
    if (!decode(text, n, bytes.data(), int64_t(bytes.size()), &got)) std::abort();
    if (got < 0 || got > n) std::abort();

    std::vector<uint8_t> tight(static_cast<size_t>(small));
    int64_t part = -1;
    const bool fits = decode(text, n, tight.data(), small, &part);
    if (part > small || (fits && part != got)) std::abort();

    std::vector<char> encoded(size_t(got) * 2 + 16);
    int64_t length = -1;
    if (!encode(bytes.data(), got, encoded.data(), int64_t(encoded.size()), &length)) std::abort();
    std::vector<uint8_t> again(size_t(got) + 8);
    int64_t back = -1;
    if (!decode(encoded.data(), length, again.data(), int64_t(again.size()), &back)) std::abort();
    if (back != got) std::abort();
    for (int64_t i = 0; i < got; ++i)
        if (again[size_t(i)] != bytes[size_t(i)]) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const int64_t small = data[0] % 16;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int64_t n = int64_t(size - 1);
    check(base64_decode, base64_encode, text, n, small);
    check(base32_decode, base32_encode, text, n, small);
    return 0;
}
