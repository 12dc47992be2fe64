// Runs the TeX converter in a work area followed by canary units, and reads
// its output back with the XML parser.
#pragma once

#include <cstdint>
#include <string>

#include "formats/tex/tex.h"

struct TexRun {
    int status = 0;
    std::string mathml; // the UTF-8 output on success
    bool canaries_intact = true;
};

// The text as UTF-8 (utf8_next_codepoint) or as UTF-16 (utf16_next_codepoint),
// emitted by tex_emit_mathml and converted by tex_output_utf8.
TexRun tex_run(const std::string& text, int32_t flags = kTexDisplayFlags, int32_t units = 1 << 16);
TexRun tex_run16(const std::u16string& text, int32_t flags = kTexDisplayFlags,
                 int32_t units = 1 << 16);

// One input of the fuzz target: the first byte chooses the reader (bit 0:
// UTF-16 of the rest), the flags (bit 1: 15, else 7) and the work area (256
// units shifted left by bits 2-7 modulo 13, up to 1 M). Returns null when
// the conversion kept its promises: no 34, the canaries intact, a success
// NUL-terminated at the length returned and read by the XML reader to the
// end at depth 0 (an unknown entity only where \hbox text was written);
// otherwise what went wrong.
const char* tex_check_input(const uint8_t* data, size_t size);

// The XML parser's code for the text, given the entity names the templates
// write (0 when it reads to the end); the depth it ends at.
int tex_xml_check(const std::string& utf8, int64_t* depth);
