// Numbers, complex numbers and matrices written as MathML text into a byte
// buffer of the caller's. Nothing is cut silently: a part that does not fit
// marks the buffer full, and the caller gives 3 so that the engine grows.
#pragma once

#include <cstdint>

struct EngineContext;

struct MathmlBuffer {
    char* data;
    int64_t size;
    int64_t length; // of the whole text, also the part that did not fit
    bool full;
};

// The conversion letter (lowered) and precision handed to the formatter.
struct MathmlFormat {
    char conversion;
    int precision;
};

void mathml_append(MathmlBuffer* out, const char* text);
void mathml_append_bytes(MathmlBuffer* out, const char* text, int64_t n);

// One real number; true when its text is exactly "1" or "-1".
bool mathml_number(MathmlBuffer* out, double value, MathmlFormat format);
// A complex number (im 0 for a real one); as a term its sign is written as an
// operator in front of the magnitude. Passes on mathml_number's answer when
// it wrote a real number, else false.
bool mathml_complex(MathmlBuffer* out, double re, double im, bool as_term, MathmlFormat format);
// The whole text of mathml for the plain double matrix at `position`; 47
// when the value is none.
int mathml_matrix(EngineContext* ctx, int position, MathmlBuffer* out, bool wrap,
                  MathmlFormat format, int32_t maxsize);
