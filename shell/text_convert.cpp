// The conversions run through the engine's converters of one character.
#include "shell/text_convert.h"

#include <cstdint>
#include <cstring>

#include "engine/engine.h"

namespace {

bool is_surrogate(uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

const uint16_t* units_of(const QString& text) {
    return reinterpret_cast<const uint16_t*>(text.utf16());
}

// Encodes the units, counting only when out is null.
int encode(const QString& text, uint8_t* out) {
    const uint16_t* units = units_of(text);
    const int n = int(text.size());
    uint8_t scratch[4];
    int length = 0;
    for (int k = 0; k < n;) {
        // A low surrogate here has no high one before it: standard UTF-8
        // has no form for it.
        if (is_surrogate(units[k]) && units[k] >= 0xDC00) {
            ++k;
            continue;
        }
        int pos = out ? length : 0;
        const int used =
            utf8_encode_chars(&pos, out ? out : scratch, units + k, n - k, out ? length + 4 : 4);
        length = out ? pos : length + pos;
        k += used > 0 ? used : 1;
    }
    return length;
}

} // namespace

int utf8_length_of_wide(const QString& text) {
    return encode(text, nullptr);
}

std::string cstring_to_utf8(const QString& text, int* length) {
    const int n = utf8_length_of_wide(text);
    if (length != nullptr) *length = n;
    // Room for the widest character past the end, which the encoder asks for.
    std::string bytes(size_t(n) + 4, '\0');
    encode(text, reinterpret_cast<uint8_t*>(bytes.data()));
    bytes.resize(size_t(n));
    return bytes;
}

QString utf8_to_cstring(const char* bytes, int count) {
    QString text;
    if (bytes == nullptr || count <= 0) return text;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    const void* nul = std::memchr(bytes, 0, size_t(count));
    if (nul != nullptr) count = int(static_cast<const char*>(nul) - bytes);
    text.reserve(count);
    uint16_t units[2];
    for (int pos = 0; pos < count;) {
        const int n = utf8_decode_chars(b, &pos, count, units);
        // Three bytes that encode a surrogate are no character.
        if (n == 1 && is_surrogate(units[0])) continue;
        for (int k = 0; k < n; ++k)
            text.append(QChar(char16_t(units[k])));
    }
    return text;
}

QString utf8_to_cstring(const char* text) {
    return text ? utf8_to_cstring(text, int(std::strlen(text))) : QString();
}

int utf8_whole_prefix(const char* bytes, int count, int limit) {
    if (count <= limit) return count < 0 ? 0 : count;
    if (limit <= 0) return 0;
    // Back over the continuation bytes at the cut to the lead byte.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    int n = limit;
    while (n > 0 && (b[n] & 0xC0) == 0x80)
        --n;
    return n;
}
