// The TeX-to-MathML converter. It reads code points through the caller's
// reader, builds a node tree inside the caller's work area of 32-bit units
// and reports every node to an emit callback; the default callback writes
// MathML. Nothing is allocated and nothing global is kept, so a conversion
// runs in any scratch memory. The work area keeps its 18-unit header; the
// pointers a conversion needs live beside it in a TexConverter.
#pragma once

#include <cstdint>

enum TexError : int {
    TEX_OK = 0,
    TEX_INIT = 1,
    TEX_END = 2,
    TEX_TRAILING_BACKSLASH = 3,
    TEX_TOKEN_TOO_LARGE = 4,
    TEX_UNKNOWN_CONTROL = 5,
    TEX_UNKNOWN_ENVIRONMENT = 6,
    TEX_STACK_OVERFLOW = 7,
    TEX_INVALID_TOKEN = 8,
    TEX_INVALID_PAREN = 9,
    TEX_MULTIPLE_OVER = 10,
    TEX_MISSING_ARGUMENT = 11,
    TEX_INVALID_ARGUMENT = 12,
    TEX_ROOT_WITHOUT_OF = 13,
    TEX_INVALID_NOT = 14,
    TEX_INVALID_LIMITS = 15,
    TEX_EMPTY_MATH = 16,
    TEX_UNCLOSED_GROUP = 17,
    TEX_UNEXPECTED_CLOSE = 18,
    TEX_MULTIPLE_SUPERSCRIPTS = 19,
    TEX_MULTIPLE_SUBSCRIPTS = 20,
    TEX_ILLEGAL_PARAMETER = 21,
    TEX_UNEXPECTED_AMPERSAND = 22,
    TEX_UNEXPECTED_CR = 23,
    TEX_UNEXPECTED_DOLLAR = 24,
    TEX_UNEXPECTED_RIGHT = 25,
    TEX_UNEXPECTED_END = 26,
    TEX_MISMATCHED_END = 27,
    TEX_UNEXPECTED_OF = 28,
    TEX_UNKNOWN_COLOR = 29,
    TEX_MISSING_RIGHT = 30,
    TEX_GARBAGE_AFTER_DOLLAR = 31,
    TEX_WRITE_OVERFLOW = 32,
    TEX_CONVERSION = 33,
    TEX_INTERNAL = 34,
    TEX_NOT_IMPLEMENTED = 35,
};

enum TexFlags : int32_t {
    TEX_FLAG_DOLLAR = 1,       // "$" delimiters are accepted
    TEX_FLAG_ROOT_ORDER = 2,   // a root reports its base before its index
    TEX_FLAG_SCRIPT_ORDER = 4, // base, subscript, superscript
    TEX_FLAG_NO_LIMITS = 8,    // named functions never take limits
};
constexpr int32_t kTexDisplayFlags = 7;
constexpr int32_t kTexInlineFlags = 15;

// Header units of the work area. Units 0, 3, 4 and 5 stay 0: the text and
// the callbacks are in the TexConverter; units 8 and 11 are offsets.
enum TexHeader : int {
    TEX_H_LENGTH = 1,
    TEX_H_POSITION = 2,
    TEX_H_OUTPUT = 6,
    TEX_H_FLAGS = 7,
    TEX_H_STACK = 8,
    TEX_H_STACK_CAPACITY = 9,
    TEX_H_DEPTH = 10,
    TEX_H_NODES = 11,
    TEX_H_NODE_CAPACITY = 12,
    TEX_H_USED = 13,
    TEX_H_OPERAND = 14,
    TEX_H_SCRIPT = 15,
    TEX_H_FONT = 16,
    TEX_H_COLOUR = 17,
};
constexpr int32_t kTexHeaderUnits = 18;
constexpr int32_t kTexMinUnits = 256;
// Work units beyond this would not keep the converter's 32-bit counts.
constexpr int64_t kTexMaxUnits = int64_t(1) << 29;

// Emit events.
enum TexEvent : int32_t {
    TEX_EVENT_OPEN = 0,
    TEX_EVENT_CHILD_START = 1,
    TEX_EVENT_CHILD_END = 2,
    TEX_EVENT_CLOSE = 3,
    TEX_EVENT_PLACEHOLDER = 5,
};

// 1 and the code point with the position advanced; 0 at the end of the text
// or at input that cannot be decoded.
using TexReadChar = int (*)(const void* text, int32_t length, int32_t* position,
                            int32_t* code_point);
using TexEmit = int (*)(int32_t kind, int32_t event, int32_t child_count, int32_t child_index,
                        const int32_t* code_points, int32_t n, int32_t font, bool same_colour,
                        uint32_t colour, int32_t* out, int32_t room, int32_t* written,
                        void* emit_data);

struct TexConverter {
    int32_t* units; // the caller's work area
    const void* text;
    TexReadChar read_char;
    TexEmit emit; // null: nothing is emitted
    void* emit_data;
    bool ended; // the reader ended the text (undecodable input ends it too)
};

// Converts the text; the output lies in the node area after the tree, its
// count in header unit 6. 1 for fewer than 256 units, before anything is
// written.
int tex_to_mathml(TexConverter* conv, int32_t* work, const void* text, int32_t length,
                  TexReadChar read_char, TexEmit emit, void* emit_data, int32_t flags,
                  int32_t units);
// The output as NUL-terminated UTF-8 right after it in the node area (each
// surrogate as its own 3-byte sequence); 7 when it does not fit.
int tex_output_utf8(const TexConverter* conv, const char** text, int32_t* length);

int utf8_next_codepoint(const void* bytes, int32_t length, int32_t* position, int32_t* code_point);
int utf16_next_codepoint(const void* units, int32_t length, int32_t* position, int32_t* code_point);

// The default emit callback: MathML from the template table.
int tex_emit_mathml(int32_t kind, int32_t event, int32_t child_count, int32_t child_index,
                    const int32_t* code_points, int32_t n, int32_t font, bool same_colour,
                    uint32_t colour, int32_t* out, int32_t room, int32_t* written, void* emit_data);

const char* tex_error_text(int code);
