// The writers of one page of a matrix, one per class: rows become lines,
// each element formatted by the context's NumberFormat.
//
// Double and single elements are a space and a right-justified number; the
// type letter chooses fixed, exponent, engineering, integer, rational or
// sign display. Integers are right-justified in a width fixed by their
// class, characters are written as they are, logicals as T and F.
#include <cmath>
#include <cstring>

#include "engine/base/intops.h"
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/core/numfmt.h"
#include "engine/core/strings.h"
#include "engine/textio/display.h"

namespace {

constexpr int kSingleDigits = 7;

// The digits for double elements come from display_digits, which keeps the NumberFormat's digits
// within bounds every writer can hold; single elements take at most kSingleDigits of them.
int record_digits(const DisplayOut* out) {
    return display_digits(out->ctx);
}

char record_type(const DisplayOut* out) {
    return out->ctx->io.format.letter;
}

// Writers that format straight into the line buffer append at out->pos, so each such element needs
// a display_room call before it.
char* dst(DisplayOut* out) {
    return out->line;
}

// Rounds to the nearest and compares, so 2.5 fails (floor(3.0) is 3) and -3 passes (floor(-2.5) is
// -3); NaN never equals itself and fails.
bool is_integral(double x) {
    return std::floor(x + 0.5) == x;
}

// Whether every real and imaginary part is an integer below bound in
// magnitude.
template <class T> bool all_small_integers(const T* re, const T* im, int64_t n, double bound) {
    // The negated comparison also rejects NaN and infinities, which is_integral alone lets through
    // for infinities.
    for (int64_t k = 0; k < n; ++k) {
        if (!is_integral(re[k]) || !(std::fabs(double(re[k])) < bound)) return false;
        if (im && (!is_integral(im[k]) || !(std::fabs(double(im[k])) < bound))) return false;
    }
    return true;
}

// Gives the shared tolerance of a rational page: elements 1 and -3 sum to 4, so every element is
// approximated within 4e-6.
template <class T> double magnitude_sum(const T* re, const T* im, int64_t n) {
    double s = 0;
    for (int64_t k = 0; k < n; ++k)
        s += std::fabs(double(re[k])) + (im ? std::fabs(double(im[k])) : 0.0);
    return s;
}

// One character per element: the sign of the real part, else "I" for a
// nonzero imaginary part.
template <class T>
void sign_rows(DisplayOut* out, int64_t rows, int64_t cols, const T* re, const T* im) {
    // A nonzero status, from a stop request or a sink failure, ends the display between rows; a
    // NaN real part compares false both ways and falls through to the imaginary test.
    for (int64_t i = 0; i < rows && out->status == 0; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t k = i * cols + j;
            const char* c = re[k] > 0 ? "+" : re[k] < 0 ? "-" : im && im[k] != 0 ? "I" : " ";
            display_text(out, c, 1);
        }
        display_end_line(out);
    }
}

template <class T>
void rational_rows(DisplayOut* out, int64_t rows, int64_t cols, const T* re, const T* im,
                   int terms) {
    const double tol = 1e-6 * magnitude_sum(re, im, rows * cols);
    for (int64_t i = 0; i < rows && out->status == 0; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t k = i * cols + j;
            // format_rational_pair writes into the line buffer itself with the whole buffer as its
            // size, so the room made here, at least kDisplayElementRoom bytes, must hold the
            // fraction text.
            display_room(out);
            format_rational_pair(out->ctx, dst(out), &out->pos, true, kDisplayLineBytes, re[k],
                                 im ? double(im[k]) : 0.0, tol, terms);
            // Its sign_space argument puts a space before a non-negative number, and this space
            // separates it from the next one.
            display_text(out, " ", 1);
        }
        display_end_line(out);
    }
}

void number(DisplayOut* out, double x, int precision, char conversion, int width) {
    display_number(out, x, precision, conversion, width);
}

// Writes into the line buffer directly; the caller must have made room. The final flag is true
// only for width 0, the listing case.
void complex_number(DisplayOut* out, double re, double im, int precision, char conversion,
                    int width) {
    format_complex_pair(dst(out), &out->pos, precision, conversion, width, out->ctx->io.format.imag,
                        kDisplayLineBytes, re, im, width == 0);
}

// A double shown by one of the integer types: truncated toward zero, or as
// a number when it has no 64-bit integer value.
void integer_element(DisplayOut* out, double x, char type, int digits) {
    // Integer displays use the same width as real numbers, digits + 5, so columns line up with the
    // other formats.
    const int width = digits + 5;
    int64_t v;
    if (!double_to_i64(x, &v)) return number(out, x, digits, 'g', width);
    // The formatters take the 64-bit pattern, so for 'x', 'o' and 'b' a negative value such as -1
    // shows all 64 bits set; only 'd' reads the bits as signed.
    const uint64_t bits = uint64_t(v);
    char* d = dst(out);
    int* pos = &out->pos;
    switch (type) {
    case 'd':
    case 'u':
        format_int64_decimal(d, pos, bits, type == 'u', {.width = width, .space = true}, 1,
                             kDisplayLineBytes);
        break;
    case 'x':
        format_int64_hex(d, pos, bits, 1, {.width = width, .alternate = true}, kDisplayLineBytes);
        break;
    case 'o':
        format_int64_octal(d, pos, bits, 1, {.width = width, .alternate = true}, kDisplayLineBytes);
        break;
    // Only 'b' reaches here, since is_integer_type admits just d, u, x, o and b.
    default:
        format_int64_binary(d, pos, bits, width, kDisplayLineBytes);
        break;
    }
}

bool is_integer_type(char type) {
    return type == 'd' || type == 'u' || type == 'x' || type == 'o' || type == 'b';
}

// The displays that do not depend on digits: signs and rationals; false
// for the other types.
template <class T>
bool signs_or_rationals(DisplayOut* out, int64_t rows, int64_t cols, const T* re, const T* im,
                        int terms) {
    // Doubles ask for 9 continued-fraction terms and singles for 7; other letters fall back to the
    // digit-driven formats.
    const char type = record_type(out);
    if (type == '+')
        sign_rows(out, rows, cols, re, im);
    else if (type == '/')
        rational_rows(out, rows, cols, re, im, terms);
    else
        return false;
    return true;
}

const char* const kEmpty = " []";

int empty_line(DisplayOut* out, const char* text) {
    display_text(out, text);
    display_end_line(out);
    return out->status;
}

} // namespace

int display_double_matrix(DisplayOut* out, int64_t rows, int64_t cols, const double* re,
                          const double* im) {
    // A page with no rows or no columns is one line " []".
    if (rows <= 0 || cols <= 0) return empty_line(out, kEmpty);
    if (signs_or_rationals(out, rows, cols, re, im, 9)) return out->status;
    const char type = record_type(out);
    const int digits = record_digits(out);
    int precision = digits;
    // Only the 'f' letter drops decimals, and only when every part is an integer below 1e7: [1 2
    // 3] shows with precision 0, [1 2.5] keeps all digits in every element.
    if (type == 'f' && all_small_integers(re, im, rows * cols, 1e7)) precision = 0;
    // Bank ('F') is formatted as fixed, but as its letter is not 'f' it never drops its digits.
    const char conversion = type == 'F' ? 'f' : type;
    for (int64_t i = 0; i < rows && out->status == 0; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t k = i * cols + j;
            display_room(out);
            display_text(out, " ", 1);
            if (is_integer_type(type))
                integer_element(out, re[k], type, digits);
            else if (im)
                complex_number(out, re[k], im[k], precision, conversion, 2 * digits + 8);
            else
                number(out, re[k], precision, conversion, digits + 5);
        }
        display_end_line(out);
    }
    return out->status;
}

int display_single_matrix(DisplayOut* out, int64_t rows, int64_t cols, const float* re,
                          const float* im, bool scalar, bool width) {
    if (rows <= 0 || cols <= 0) return empty_line(out, kEmpty);
    if (signs_or_rationals(out, rows, cols, re, im, 7)) return out->status;
    const char type = record_type(out);
    const int digits = std::min(record_digits(out), kSingleDigits);
    int precision = digits;
    // Unlike double, every letter except bank drops decimals for all-integral pages, with the
    // lower bound 1e5.
    if (type != 'F' && all_small_integers(re, im, rows * cols, 1e5)) precision = 0;
    const char conversion = type == 'F' ? 'f' : type;
    // Without width both are 0, which display_number left-justifies, as inside a listing.
    const int real_width = width ? digits + 5 : 0, complex_width = width ? 2 * digits + 8 : 0;
    for (int64_t i = 0; i < rows && out->status == 0; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const int64_t k = i * cols + j;
            display_room(out);
            if (width) display_text(out, " ", 1);
            if (im)
                complex_number(out, re[k], im[k], precision, conversion, complex_width);
            else
                number(out, re[k], precision, conversion, real_width);
        }
        // The class note follows each row, which for a 1-by-1 value is after its one number.
        if (scalar) display_text(out, im ? " (single)" : "single");
        if (width) display_end_line(out);
    }
    return out->status;
}

int display_int_matrix(DisplayOut* out, int size, bool is_unsigned, int64_t rows, int64_t cols,
                       const uint8_t* data, IntMatrixStyle style) {
    const bool width = style.width;
    // In a listing an empty integer value is a bare "[]" with no leading space or line end.
    if (rows <= 0 || cols <= 0) {
        if (!width) {
            display_text(out, "[]", 2);
            return out->status;
        }
        return empty_line(out, kEmpty);
    }
    const uint32_t code = uint32_t(size) | (is_unsigned ? ELEM_UNSIGNED : 0u);
    // Limits x, o and b to the class's own bits: size 2 gives 0xffff, so int16 -1 shows 16 set
    // bits, not 64.
    const uint64_t mask = size == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * size)) - 1;
    // Room for the widest value plus a space, one more for a sign: uint8 255 needs 4, int8 -128
    // needs 5.
    const int class_width = width ? (size == 1   ? 4
                                     : size == 2 ? 6
                                     : size == 4 ? 11
                                                 : 21) +
                                        (is_unsigned ? 0 : 1)
                                  : 0;
    const char type = record_type(out);
    char name[8] = "uint";
    // Signed classes skip the leading 'u'; the 8-byte buffer holds "uint64" and its terminating 0.
    const char* class_name = is_unsigned ? name : name + 1;
    int name_pos = 4;
    // Appends the bit count after "uint", so size 2 yields "uint16" and "int16".
    format_int_decimal(name, &name_pos, uint32_t(8 * size), true, {}, 1, int(sizeof name));
    name[name_pos] = 0;

    for (int64_t i = 0; i < rows && out->status == 0; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const uint64_t bits = int_elem_bits(data + (i * cols + j) * size, code);
            display_room(out);
            char* d = dst(out);
            int* pos = &out->pos;
            // A sign-mode element is one character and takes no class suffix, which the continue
            // skips.
            if (style.sign_mode) {
                const bool negative = !is_unsigned && int64_t(bits) < 0;
                display_text(out, negative ? "-" : bits != 0 ? "+" : " ", 1);
                continue;
            }
            switch (type) {
            case 'b':
                // Size 1 gives width 11; octal size 1 gives (10/3)+2 = 5 and size 8 gives 24; hex
                // size 4 gives 11.
                format_int64_binary(d, pos, bits & mask, 8 * size + 3, kDisplayLineBytes);
                break;
            case 'o':
                format_int64_octal(d, pos, bits & mask, 1,
                                   {.width = (8 * size + 2) / 3 + 2, .alternate = true},
                                   kDisplayLineBytes);
                break;
            case 'x':
                format_int64_hex(d, pos, bits & mask, 1, {.width = 2 * size + 3, .alternate = true},
                                 kDisplayLineBytes);
                break;
            default:
                // Every other letter, such as 'f' or 'd', shows plain decimal, read as signed or
                // unsigned by the class, without the mask.
                format_int64_decimal(d, pos, bits, is_unsigned, {.width = class_width}, 1,
                                     kDisplayLineBytes);
                break;
            }
            if (style.suffix) display_text(out, class_name);
        }
        if (width) display_end_line(out);
    }
    return out->status;
}

int display_char_matrix(DisplayOut* out, int64_t rows, int64_t cols, const uint16_t* units) {
    if (rows <= 0 || cols <= 0) return empty_line(out, " ''");
    constexpr int kChunk = 16;
    for (int64_t i = 0; i < rows && out->status == 0; ++i) {
        const uint16_t* row = units + i * cols;
        int64_t j = 0;
        while (j < cols) {
            // A character whose low byte is a newline ends the output line and the row goes on on
            // the next; the row's end still adds its own line end.
            if ((row[j] & 0xff) == '\n') {
                display_end_line(out);
                ++j;
                continue;
            }
            int64_t n = 0;
            // At most kChunk units go per display_room, so the converted bytes fit the room it
            // makes.
            while (n < kChunk && j + n < cols && (row[j + n] & 0xff) != '\n')
                ++n;
            display_room(out);
            int64_t written = 0;
            if (!string16_to_bytes(out->ctx, int32_t(n), row + j, false,
                                   reinterpret_cast<uint8_t*>(dst(out) + out->pos),
                                   kDisplayLineBytes - out->pos, &written)) {
                // A converter that writes more than the room left: low bytes.
                for (int64_t k = 0; k < n; ++k)
                    dst(out)[out->pos + k] = char(row[j + k]);
                written = n;
            }
            // Bytes were written past pos directly, so the position is moved by the count
            // reported.
            out->pos += int(written);
            j += n;
        }
        display_end_line(out);
    }
    return out->status;
}

int display_logical_matrix(DisplayOut* out, int64_t rows, int64_t cols, const uint8_t* data,
                           bool sign_mode) {
    if (rows <= 0 || cols <= 0) return empty_line(out, kEmpty);
    // A 1-by-1 logical shows "true" or "false" on its own line, also in sign mode.
    if (rows == 1 && cols == 1) return empty_line(out, data[0] ? "true" : "false");
    for (int64_t i = 0; i < rows && out->status == 0; ++i) {
        for (int64_t j = 0; j < cols; ++j) {
            const bool t = data[i * cols + j] != 0;
            // In sign mode true is "+" and false a space, one character each, with no separator.
            if (sign_mode)
                display_text(out, t ? "+" : " ", 1);
            else
                display_text(out, t ? " T" : " F", 2);
        }
        display_end_line(out);
    }
    return out->status;
}
