// Fuzz target of the TeX converter. The first byte chooses the reader (UTF-8
// or UTF-16 of the rest), the flags (7 or 15) and the work area, 256 units
// to 1 M; canary units follow the area. The internal-error code 34 never
// comes back, every success is NUL-terminated UTF-8 of the length returned,
// and the XML reader reads it to the end at depth 0 (an unknown entity only
// where a reference was written in \hbox text).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "formats/tex/tex.h"
#include "tests/formats/tex/tex_harness.h"

namespace {

constexpr int32_t kCanaries = 64;
constexpr int32_t kCanary = 0x3C3C3C3C;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    const uint8_t control = data[0];
    const bool utf16 = control & 1;
    const int32_t flags = (control & 2) ? kTexInlineFlags : kTexDisplayFlags;
    const int32_t units = int32_t(256) << ((control >> 2) % 13); // up to 1 M
    const uint8_t* text = data + 1;
    const auto length = int32_t(size - 1);

    // Left unset but for the canaries: the converter must not read what it
    // has not written.
    std::unique_ptr<int32_t[]> work(new int32_t[size_t(units) + kCanaries]);
    for (int32_t k = 0; k < kCanaries; ++k)
        work[size_t(units + k)] = kCanary;
    std::u16string wide;
    if (utf16)
        for (int32_t k = 0; k + 1 < length; k += 2)
            wide.push_back(char16_t(text[k] | (text[k + 1] << 8)));
    TexConverter conv{};
    int st = utf16 ? tex_to_mathml(&conv, work.get(), wide.data(), int32_t(wide.size()),
                                   utf16_next_codepoint, tex_emit_mathml, nullptr, flags, units)
                   : tex_to_mathml(&conv, work.get(), text, length, utf8_next_codepoint,
                                   tex_emit_mathml, nullptr, flags, units);
    const char* out = nullptr;
    int32_t n = -1;
    if (st == 0) st = tex_output_utf8(&conv, &out, &n);
    if (st == TEX_INTERNAL) std::abort();
    for (int32_t k = 0; k < kCanaries; ++k)
        if (work[size_t(units + k)] != kCanary) std::abort();
    if (st != 0) return 0;
    if (n < 0 || out[n] != 0) std::abort();
    const std::string mathml(out, size_t(n));
    int64_t depth = -1;
    const int xml = tex_xml_check(mathml, &depth);
    const bool reference_in_text = mathml.find("<mtext") != std::string::npos;
    if (!(xml == 0 && depth == 0) && !(xml == 21 && reference_in_text)) std::abort();
    return 0;
}
