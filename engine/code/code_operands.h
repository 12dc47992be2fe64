// Operands wider than one code word. Compiled code is a sequence of signed
// 16-bit words that may lie at any even address (the code area, the data
// stack, a loaded image), so int32, int64 and double operands are copied with
// memcpy and never read through a cast pointer. Wide operands are stored low
// word first, which is the host's own order.
//
// A double operand starts on a multiple of four words counted from the start
// of its code unit, not from memory: the same source then compiles to the
// same words wherever the unit lies, and moving a unit never breaks it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/base/status.h"

using CodeWord = int16_t;

static_assert(std::endian::native == std::endian::little, "code words are stored low word first");

// An int32, uint32, int64 or double operand at a word position.
template <class T> T code_read(const CodeWord* at) {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <class T> void code_write(CodeWord* at, T v) {
    static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
    std::memcpy(at, &v, sizeof v);
}

// The bytes of a byte-string operand: two to a word, the first in the low half.
inline const uint8_t* code_bytes(const CodeWord* at) {
    return reinterpret_cast<const uint8_t*>(at);
}

// Number of nop words to write before a double-operand opcode that would
// otherwise stand at word position pos of its unit.
inline int code_double_padding(int64_t pos) {
    return int((3 - (pos & 3)) & 3);
}

// Writes the padding, the opcode and the double operand at unit[*pos] and
// advances *pos; 6 when they do not fit below room words, writing nothing.
inline int code_emit_double(CodeWord* unit, int64_t* pos, int64_t room, CodeWord opcode, double x) {
    const int pad = code_double_padding(*pos);
    if (*pos < 0 || room - *pos < pad + 5) return ST_CODE_OVERFLOW;
    CodeWord* at = unit + *pos;
    for (int i = 0; i < pad; ++i)
        *at++ = 0; // nop
    *at++ = opcode;
    code_write<double>(at, x);
    *pos += pad + 5;
    return ST_OK;
}
