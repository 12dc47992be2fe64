// General categories and simple case mappings of 16-bit units (Unicode 6.1,
// Basic Multilingual Plane), and the builtins built on them and on the UTF
// converters: unicodeclass, lower, upper, utf8encode, utf8decode,
// utf32encode and utf32decode.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// {category, run, delta}: 0-29 a run of that category (delta: to-lower for
// Lu, to-upper for Ll); 30 an alternating run, Lu at even offsets with the
// delta, Ll at odd ones with its negation; 31 adds 256 x run code points of
// the next record's kind before that record's own run.
struct UnicodeRun {
    uint8_t category;
    uint8_t run;
    int32_t delta;
};

enum GeneralCategory : int {
    UC_LU,
    UC_LL,
    UC_LT,
    UC_LM,
    UC_LO,
    UC_MN,
    UC_MC,
    UC_ME,
    UC_ND,
    UC_NL,
    UC_NO,
    UC_PC,
    UC_PD,
    UC_PS,
    UC_PE,
    UC_PI,
    UC_PF,
    UC_PO,
    UC_SM,
    UC_SC,
    UC_SK,
    UC_SO,
    UC_ZS,
    UC_ZL,
    UC_ZP,
    UC_CC,
    UC_CF,
    UC_CS,
    UC_CO,
    UC_CN,
    UC_ALTERNATING,
    UC_LONG,
};

extern const UnicodeRun* const kUnicodeRunTable;
extern const int kUnicodeRunCount;

// The category code 0-29 of a unit; unassigned units report the run before
// them, so 29 (Cn) never comes back.
int unicode_category(uint16_t unit);

// An Lu unit plus its to-lower delta (to_upper false), or an Ll unit plus
// its to-upper delta (to_upper true); every other unit as it is.
uint16_t unicode_case_map(uint16_t unit, bool to_upper);

// The two letters of a category code.
const char* unicode_category_name(int category);

// c = unicodeclass(ch) for one character.
int builtin_unicodeclass(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// lower (selector 'l') and upper ('u') of a char array, shape kept.
int builtin_case_map(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// utf8encode ('8'), utf32encode ('4'): a char array to a uint8 or uint32 row.
int builtin_utf_encode(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
// utf8decode ('8'): int8, uint8 or logical bytes; utf32decode ('4'): int32
// or uint32 code points; a char row.
int builtin_utf_decode(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);
