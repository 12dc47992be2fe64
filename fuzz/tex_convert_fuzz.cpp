// Fuzz target of the TeX converter: tex_check_input (tests/formats/tex)
// reads the first byte as the choice of reader, flags and work area (256
// units to 1 M, canaries after it) and checks what a conversion promises:
// never the internal-error code 34, every success NUL-terminated UTF-8 of
// the length returned, read by the XML reader to the end at depth 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/formats/tex/tex_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    if (const char* fault = tex_check_input(data, size)) {
        std::fprintf(stderr, "tex_convert: %s\n", fault);
        std::abort();
    }
    return 0;
}
