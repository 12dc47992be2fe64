// The MathML writers of mathml and mathmlpoly.
#include "formats/mathml/mathml_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"

// Once full is set, every later append only adds to length, so length + 1 ends up as the room the
// whole text needs. With size 10 and length 5, 4 bytes still fit and leave data[9] for the NUL,
// but 5 bytes set full and make length 10.
void mathml_append_bytes(MathmlBuffer* out, const char* text, int64_t n) {
    // One byte stays free for the terminating NUL. Past the end the length
    // still counts, so that the caller can ask for all the room at once.
    if (out->full || n > out->size - out->length - 1) {
        out->full = true;
        out->length += n;
        return;
    }
    std::memcpy(out->data + out->length, text, size_t(n));
    out->length += n;
    out->data[out->length] = 0;
}

void mathml_append(MathmlBuffer* out, const char* text) {
    mathml_append_bytes(out, text, int64_t(std::strlen(text)));
}

namespace {

// A formatted number, long enough for 'f' of the largest double at any
// precision (digits past the 17th are zeros, still written out).
class NumberText {
public:
    // Formats into the 64-byte local_ first. When format_number reports non-zero, it formats again
    // into a heap block of 464 bytes plus any positive precision (484 for precision 20). A failed
    // allocation leaves text_ null.
    NumberText(double value, MathmlFormat format) {
        const NumberStyle style{.left = true};
        int pos = 0;
        if (format_number(local_, format.precision, format.conversion, style, int(sizeof local_),
                          value, &pos) == 0) {
            text_ = local_;
            length_ = pos;
            return;
        }
        const int size = 400 + (format.precision > 0 ? format.precision : 0) + 64;
        heap_ = static_cast<char*>(std::malloc(size_t(size)));
        if (heap_ == nullptr) return;
        pos = 0;
        format_number(heap_, format.precision, format.conversion, style, size, value, &pos);
        text_ = heap_;
        length_ = pos;
    }
    ~NumberText() { std::free(heap_); }
    // A copy would free heap_ a second time, and its text_ could point into the other object's
    // local_.
    NumberText(const NumberText&) = delete;
    NumberText& operator=(const NumberText&) = delete;

    const char* text() const { return text_; }
    int length() const { return length_; }
    bool ok() const { return text_ != nullptr; }

private:
    char local_[64];
    char* heap_ = nullptr;
    const char* text_ = nullptr;
    int length_ = 0;
};

// A number text, or an exponent: a negative one as an operator and digits.
void write_plain(MathmlBuffer* out, const char* text, int n) {
    // The n > 0 test keeps an empty text from being read; "-5" becomes
    // <mrow><mo>-</mo><mn>5</mn></mrow>.
    if (n > 0 && text[0] == '-') {
        mathml_append(out, "<mrow><mo>-</mo><mn>");
        mathml_append_bytes(out, text + 1, n - 1);
        mathml_append(out, "</mn></mrow>");
    } else {
        mathml_append(out, "<mn>");
        mathml_append_bytes(out, text, n);
        mathml_append(out, "</mn>");
    }
}

bool equals(const char* text, int n, const char* word) {
    // The lengths are compared first, so memcmp never reads past either text.
    return int(std::strlen(word)) == n && std::memcmp(text, word, size_t(n)) == 0;
}

void write_sign(MathmlBuffer* out, double value) {
    mathml_append(out, value < 0 ? "<mo>-</mo>" : "<mo>+</mo>");
}

constexpr const char* kImaginary = "<mi>&ImaginaryI;</mi>";
constexpr const char* kTimesImaginary = "<mo>&it;</mo><mi>&ImaginaryI;</mi>";

} // namespace

bool mathml_number(MathmlBuffer* out, double value, MathmlFormat format) {
    // Infinity is written as the infinity sign without calling the formatter, and it never counts
    // as one.
    if (std::isinf(value)) {
        mathml_append(out,
                      value > 0 ? "<mn>&#x221E;</mn>" : "<mrow><mo>-</mo><mn>&#x221E;</mn></mrow>");
        return false;
    }
    NumberText number(value, format);
    if (!number.ok()) {
        // A failed allocation marks the buffer full with nothing written, so the caller handles it
        // as lack of room.
        out->full = true;
        return false;
    }
    const char* t = number.text();
    const int n = number.length();
    // This is checked on the whole formatted text, so "1.0" or "1e0" give false.
    const bool one = equals(t, n, "1") || equals(t, n, "-1");
    const char* e = static_cast<const char*>(std::memchr(t, 'e', size_t(n)));
    // Without an e, or with exactly "e0" after it, only the part before the e is written: "2.5e0"
    // gives <mn>2.5</mn>.
    if (e == nullptr || equals(e, int(t + n - e), "e0")) {
        write_plain(out, t, e == nullptr ? n : int(e - t));
        return one;
    }
    const int m = int(e - t);
    const char* exponent = e + 1;
    const int exponent_length = int(t + n - exponent);
    // A mantissa of exactly 1 or -1 is left out, so "1e5" is written as 10 to the 5. "2.5e-3"
    // keeps its mantissa as 2.5 · 10, and write_plain writes the exponent's minus as an operator.
    if (equals(t, m, "1")) {
        mathml_append(out, "<msup><mn>10</mn>");
        write_plain(out, exponent, exponent_length);
        mathml_append(out, "</msup>");
    } else if (equals(t, m, "-1")) {
        mathml_append(out, "<mrow><mo>-</mo><msup><mn>10</mn>");
        write_plain(out, exponent, exponent_length);
        mathml_append(out, "</msup></mrow>");
    } else {
        mathml_append(out, "<mrow>");
        if (m > 0 && t[0] == '-') {
            mathml_append(out, "<mo>-</mo><mn>");
            mathml_append_bytes(out, t + 1, m - 1);
        } else {
            mathml_append(out, "<mn>");
            mathml_append_bytes(out, t, m);
        }
        mathml_append(out, "</mn><mo>&CenterDot;</mo><msup><mn>10</mn>");
        write_plain(out, exponent, exponent_length);
        mathml_append(out, "</msup></mrow>");
    }
    return one;
}

bool mathml_complex(MathmlBuffer* out, double re, double im, bool as_term, MathmlFormat format) {
    // As a term, a real zero writes nothing and any other value is written as its sign operator
    // and its magnitude, so -3 gives <mo>-</mo><mn>3</mn>.
    if (im == 0) {
        if (!as_term) return mathml_number(out, re, format);
        if (re == 0) return false;
        write_sign(out, re);
        return mathml_number(out, std::fabs(re), format);
    }
    if (re == 0) {
        // An im of exactly 1 or -1 is written as i alone; as a term, +i still gets its leading
        // plus.
        if (im == 1) {
            if (as_term) mathml_append(out, "<mo>+</mo>");
            mathml_append(out, kImaginary);
        } else if (im == -1) {
            mathml_append(out, as_term ? "<mo>-</mo><mi>&ImaginaryI;</mi>"
                                       : "<mrow><mo>-</mo><mi>&ImaginaryI;</mi></mrow>");
        } else if (as_term) {
            write_sign(out, im);
            mathml_number(out, std::fabs(im), format);
            mathml_append(out, kTimesImaginary);
        } else {
            mathml_append(out, "<mrow>");
            mathml_number(out, im, format);
            mathml_append(out, kTimesImaginary);
            mathml_append(out, "</mrow>");
        }
        return false;
    }
    // Outside a term, 2 - 3i gives
    // <mrow><mn>2</mn><mo>-</mo><mn>3</mn><mo>&it;</mo><mi>&ImaginaryI;</mi></mrow>; the
    // coefficient is left out only when |im| is exactly 1.
    if (as_term) {
        write_sign(out, re);
        mathml_number(out, std::fabs(re), format);
    } else {
        mathml_append(out, "<mrow>");
        mathml_number(out, re, format);
    }
    write_sign(out, im);
    if (std::fabs(im) == 1) {
        mathml_append(out, kImaginary);
    } else {
        mathml_number(out, std::fabs(im), format);
        mathml_append(out, kTimesImaginary);
    }
    if (!as_term) mathml_append(out, "</mrow>");
    return false;
}

int mathml_matrix(EngineContext* ctx, int position, MathmlBuffer* out, bool wrap,
                  MathmlFormat format, int32_t maxsize) {
    if (wrap) mathml_append(out, "<math>\n");
    int32_t rows = 0;
    int32_t columns = 0;
    double* re = nullptr;
    double* im = nullptr;
    if (arg_get_matrix(ctx, position, &rows, &columns, &re, &im) != 0) return ST_WRONG_ARG_TYPE;
    const int64_t count = int64_t(rows) * columns;
    // When im is null, every element is written as a real number.
    auto element = [&](int64_t k) {
        mathml_complex(out, re[k], im != nullptr ? im[k] : 0, false, format);
    };
    // An empty matrix is written as a pair of brackets, and a 1x1 matrix as its element alone.
    if (count == 0) {
        mathml_append(out, "<mrow>\n <mo>[</mo>\n <mo>]</mo>\n </mrow>");
    } else if (count == 1) {
        element(0);
    } else if (rows > maxsize || columns > maxsize) {
        char size[48];
        std::snprintf(size, sizeof size, "%dx%d", int(rows), int(columns));
        mathml_append(out, "<mrow>\n <mo>[</mo>\n <mtext>");
        mathml_append(out, size);
        mathml_append(out, " matrix</mtext>\n <mo>]</mo>\n</mrow>");
    } else {
        mathml_append(out, "<mfenced open=\"[\" close=\"]\">\n <mtable>\n");
        for (int32_t i = 0; i < rows; ++i) {
            mathml_append(out, "  <mtr>\n");
            for (int32_t j = 0; j < columns; ++j) {
                mathml_append(out, "   <mtd>");
                // Row i, column j is element i * columns + j: with 3 columns, row 1 column 0 reads
                // re[3].
                element(int64_t(i) * columns + j);
                mathml_append(out, "</mtd>\n");
            }
            mathml_append(out, "  </mtr>\n");
        }
        mathml_append(out, " </mtable>\n</mfenced>");
    }
    if (wrap) mathml_append(out, "\n</math>");
    // The result is 0 even when the text did not fit; the caller checks out->full.
    return 0;
}
