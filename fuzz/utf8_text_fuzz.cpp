// Fuzz target of the window's UTF-8 reader on arbitrary bytes: what it
// reads encodes back to bytes it reads the same again, and a cut between
// characters lies within its limit and splits no sequence.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int n = int(size > 4096 ? 4096 : size);
    const QString text = utf8_to_cstring(bytes, n);
    int length = -1;
    const std::string again = cstring_to_utf8(text, &length);
    if (length != int(again.size()) || length != utf8_length_of_wide(text)) std::abort();
    if (utf8_to_cstring(again.data(), length) != text) std::abort();
    for (int limit = 0; limit <= n; limit += 1 + n / 8) {
        const int cut = utf8_whole_prefix(bytes, n, limit);
        if (limit >= n) {
            if (cut != n) std::abort();
            continue;
        }
        if (cut < 0 || cut > limit) std::abort();
        const bool continuation = (data[limit] & 0xC0) == 0x80;
        if (!continuation && cut != limit) std::abort();
        if (cut > 0 && cut < limit && (data[cut] & 0xC0) == 0x80) std::abort();
    }
    return 0;
}
