// The output units as UTF-8, placed right after them in the node area. Each
// unit is encoded on its own, so a surrogate pair becomes two 3-byte
// sequences; the engine's decoders read that form.
#include "formats/tex/tex_internal.h"

int tex_output_utf8(const TexConverter* conv, const char** text, int32_t* length) {
    const int32_t* h = conv->units;
    const int32_t* units = tex_nodes(conv) + h[TEX_H_USED];
    const int32_t count = h[TEX_H_OUTPUT];
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<int32_t*>(units + count));
    // Free bytes: the node units used neither by nodes nor by the output units, times four. For
    // example, capacity 100 with 60 used and 10 output leaves 120 bytes.
    const int64_t room = (int64_t(h[TEX_H_NODE_CAPACITY]) - h[TEX_H_USED] - h[TEX_H_OUTPUT]) * 4;
    int64_t n = 0;
    for (int32_t k = 0; k < count; ++k) {
        // The check runs before any byte of the unit is written. Each unit needs at least five
        // free bytes, enough for the longest form plus the closing zero.
        if (n + 4 >= room) return TEX_STACK_OVERFLOW;
        const auto u = static_cast<uint32_t>(units[k]);
        if (u < 0x80) {
            bytes[n++] = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            // Example: 0xE9 gives 0xC3 then 0xA9.
            bytes[n++] = static_cast<unsigned char>(0xC0 | (u >> 6));
            bytes[n++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (u & 0xFF0000) {
            const uint32_t v = u & 0x1FFFFF;
            bytes[n++] = static_cast<unsigned char>(0xF0 | (v >> 18));
            bytes[n++] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
            bytes[n++] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            bytes[n++] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        } else {
            const uint32_t v = u & 0xFFFF;
            bytes[n++] = static_cast<unsigned char>(0xE0 | (v >> 12));
            bytes[n++] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            bytes[n++] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        }
    }
    // A zero byte ends the text, and the length handed back leaves it out.
    if (n + 1 > room) return TEX_STACK_OVERFLOW;
    bytes[n] = 0;
    *text = reinterpret_cast<const char*>(bytes);
    if (length != nullptr) *length = static_cast<int32_t>(n);
    return TEX_OK;
}
