// Character sets of library and function sources: the declaration in a
// comment on one of the first two lines ("% charset=macintosh"), and the
// conversion of a source to UTF-8 in place for the "+convertcharset" hook of
// the file back-end.
#pragma once

#include <cstdint>

#include "engine/engine.h"

enum CharsetCode : int {
    CHARSET_NONE = 0,
    CHARSET_ASCII = 2,
    CHARSET_UTF8 = 3,
    CHARSET_UTF16BE = 4,
    CHARSET_UTF16BE_2 = 5,
    CHARSET_UTF16LE = 6,
    CHARSET_UTF16LE_2 = 7,
    CHARSET_CP1252 = 8,
    CHARSET_MAC_ROMAN = 9,
    CHARSET_UNKNOWN = 308,
};

// The code points of the bytes 0x80 to 0xFF; writable, so that a host may
// patch them.
extern uint32_t CodePage1252Table[128];
extern uint32_t MacRomanTable[128];

// The name after "charset=" in a "//" or "%" comment on one of the first two
// lines (a UTF-8 byte-order mark skipped): true and the name (perhaps empty).
bool find_charset_declaration(const uint8_t* bytes, int length, const uint8_t** name,
                              int* name_length);

// The code a text declares: 0 without a declaration, 308 for a name not known.
int charset_code_of_text(int length, const uint8_t* bytes);

// The most bytes n bytes of code `from` can take in code `to`.
int64_t charset_size_bound(int64_t n, int from, int to);

// Converts n bytes of code `from` to UTF-8 at dest (which may be src, whose
// buffer must then hold charset_size_bound(n, from, 3) bytes), or only
// counts when dest is null. An unknown code converts nothing (length 0).
void convert_charset(int from, uint8_t* src, int n, uint8_t* dest, int* length);

// The "+convertcharset" hook: converts the count bytes of buffer in place
// when they declare a character set other than UTF-8 or ASCII; 308 for an
// unknown one, 3 (text unchanged) when capacity is too small.
int convert_charset_hook(EngineContext* ctx, char* buffer, int capacity, int* count,
                         uintptr_t data);
