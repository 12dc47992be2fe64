// The display's settings and rationals: the format and rat core functions,
// disp, the continued-fraction approximation and the rational text of a
// number.
#include <cmath>
#include <cstring>

#include "engine/core/args.h"
#include "engine/core/context_fields.h"
#include "engine/core/numeric.h"
#include "engine/core/numfmt.h"
#include "engine/core/strings.h"
#include "engine/textio/display.h"

namespace {

constexpr int kMaxTerms = 21;
constexpr int kOptionBytes = 8;

// An integral double as its digits (exponent form when very large).
int put_integer(char* dst, int* pos, int size, double x) {
    return format_number(dst, 0, 'f', {}, size, x, pos);
}

void put_char(char* dst, int* pos, int size, char c) {
    if (*pos < size - 1) dst[(*pos)++] = c;
}

// "n" or "n/d", with the imaginary letter after n when given.
void put_fraction(char* dst, int* pos, int size, double n, double d, char letter) {
    put_integer(dst, pos, size, n);
    if (letter) put_char(dst, pos, size, letter);
    if (d != 1) {
        put_char(dst, pos, size, '/');
        put_integer(dst, pos, size, d);
    }
}

// The options of format: what one argument, or a first argument with a
// letter, sets.
struct FormatChange {
    int digits = -1; // -1: unchanged
    char letter = 0; // 0: unchanged
    int loose = -1;  // -1: unchanged
    char imag = 0;   // 0: unchanged
};

bool one_option(const char* a, FormatChange* c) {
    struct Row {
        const char* name;
        int digits;
        char letter;
    };
    static const Row kRows[] = {{"short", 4, 'f'}, {"long", 15, 'f'}, {"int", 0, 'd'},
                                {"bank", 2, 'F'},  {"rat", 4, '/'},   {"+", 4, '+'}};
    for (const Row& r : kRows) {
        if (std::strcmp(a, r.name) == 0) {
            c->digits = r.digits;
            c->letter = r.letter;
            return true;
        }
    }
    if (std::strcmp(a, "compact") == 0 || std::strcmp(a, "loose") == 0) {
        c->loose = a[0] == 'l';
        return true;
    }
    if (std::strcmp(a, "i") == 0 || std::strcmp(a, "j") == 0) {
        c->imag = a[0];
        return true;
    }
    return false;
}

bool two_options(const char* a, const char* b, FormatChange* c) {
    const bool exponent =
        std::strcmp(b, "e") == 0 || std::strcmp(b, "g") == 0 || std::strcmp(b, "eng") == 0;
    if (std::strcmp(a, "short") == 0 || std::strcmp(a, "long") == 0) {
        if (!exponent) return false;
        c->digits = a[0] == 's' ? 4 : 15;
        c->letter = std::strcmp(b, "eng") == 0 ? 'n' : b[0];
        return true;
    }
    if (std::strcmp(a, "bank") == 0) {
        if (!exponent) return false;
        // "eng" gives 'e' here: the first letter of the option.
        c->digits = 2;
        c->letter = b[0];
        return true;
    }
    if (std::strcmp(a, "int") == 0) {
        if (b[0] == 0 || b[1] != 0 || std::strchr("duoxb", b[0]) == nullptr) return false;
        c->digits = 0;
        c->letter = b[0];
        return true;
    }
    return false;
}

// Reads the option text at a position: false for a text that can be no
// option (too long, or not ASCII), and with *st set for a value that is no
// text.
bool option_text(EngineContext* ctx, int position, char* text, int* st) {
    uint16_t* units;
    int32_t n;
    if ((*st = arg_get_string16(ctx, position, &units, &n)) != 0) return false;
    if (n >= kOptionBytes) return false;
    for (int32_t k = 0; k < n; ++k) {
        if (units[k] == 0 || units[k] > 127) return false;
        text[k] = char(units[k]);
    }
    text[n] = 0;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Rationals.

void rational_approx(int max_terms, double x, double tol, double* num, double* den) {
    if (max_terms > kMaxTerms) max_terms = kMaxTerms;
    if (max_terms < 1) max_terms = 1;
    if (x == 0 || !std::isfinite(x)) {
        *num = x;
        *den = 1;
        return;
    }
    const double ax = std::fabs(x);
    double terms[kMaxTerms];
    double g = ax, n = 0, d = 1;
    for (int k = 0;; ++k) {
        terms[k] = std::floor(g);
        n = terms[k];
        d = 1;
        for (int j = k - 1; j >= 0; --j) {
            const double t = terms[j] * n + d;
            d = n;
            n = t;
        }
        // An exact convergent ends the fraction, also with a tolerance of 0.
        const double error = std::fabs(n / d - ax);
        if (error < tol || error == 0 || k + 1 >= max_terms) break;
        const double rest = g - terms[k];
        if (rest == 0 || !std::isfinite(1 / rest)) break;
        g = 1 / rest;
    }
    *num = x < 0 ? -n : n;
    *den = d;
}

int format_rational_pair(EngineContext* ctx, char* dst, int* pos, bool sign_space, int size,
                         double re, double im, double tol, int max_terms) {
    const int start = *pos;
    if (tol < 0) tol = 1e-6 * (std::fabs(re) + std::fabs(im));
    double rn, rd, in, id;
    rational_approx(max_terms, re, tol, &rn, &rd);
    rational_approx(max_terms, im, tol, &in, &id);
    const char letter = ctx->io.format.imag == 'i' ? 'i' : 'j';
    if (rn == 0) {
        if (sign_space && !(in < 0)) put_char(dst, pos, size, ' ');
        if (in == 0)
            put_char(dst, pos, size, '0');
        else
            put_fraction(dst, pos, size, in, id, letter);
    } else {
        if (sign_space && rn > 0) put_char(dst, pos, size, ' ');
        put_fraction(dst, pos, size, rn, rd, 0);
        if (in != 0) {
            if (in > 0) put_char(dst, pos, size, '+');
            put_fraction(dst, pos, size, in, id, letter);
        }
    }
    return *pos < size - 1 || *pos == start ? 0 : ST_DATA_OVERFLOW;
}

// ---------------------------------------------------------------------------
// Core functions.

int core_format(EngineContext* ctx, int nargin) {
    FormatChange c;
    char a[kOptionBytes], b[kOptionBytes];
    int st = 0;
    if (nargin == 0) {
        c.digits = 4;
        c.letter = 'f';
    } else if (nargin == 1) {
        if (!option_text(ctx, 0, a, &st) || !one_option(a, &c))
            return st ? as_overload(st) : ST_UNKNOWN_OPTION;
    } else if (nargin == 2) {
        if (!option_text(ctx, 1, a, &st) || !option_text(ctx, 0, b, &st) ||
            !two_options(a, b, &c)) {
            return st ? as_overload(st) : ST_UNKNOWN_OPTION;
        }
    } else {
        return ST_UNKNOWN_OPTION;
    }
    NumberFormat& f = ctx->io.format;
    if (c.digits >= 0) f.digits = c.digits;
    if (c.letter) f.letter = c.letter;
    if (c.loose >= 0) f.loose = uint8_t(c.loose);
    if (c.imag) f.imag = c.imag;
    return stack_drop_below(ctx, 0, nargin);
}

int core_rat(EngineContext* ctx, int nargin, int nargout) {
    int n = nargin;
    double tol = -1;
    if (find_named_arg(ctx, n, ctx->sym_tol) >= 0) {
        if (int st = named_arg_get_real(ctx, n, ctx->sym_tol, &tol)) return as_overload(st);
        n -= 2;
    }
    if (count_named_args(ctx, n) > 0) return ST_UNKNOWN_NAMED_ARG;
    if (n > 2) return ST_TOO_MANY_INPUTS;
    if (n < 1) return ST_TOO_FEW_INPUTS;
    if (n == 2) {
        if (int st = pop_real_scalar(ctx, &tol)) return as_overload(st);
    }
    if (int st = convert_to_float_class(ctx, 0, false, nullptr)) return as_overload(st);
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    double *re, *im;
    if (int st = arg_get_ndarray(ctx, 0, &nd, dims, &count, &re, &im)) return as_overload(st);
    if (im != nullptr) return ST_COMPLEX_ARGUMENT;
    if (!(tol >= 0)) {
        double sum = 0;
        for (int64_t k = 0; k < count; ++k)
            sum += std::fabs(re[k]);
        tol = 1e-6 * sum;
    }
    double* num = nullptr;
    if (nargout >= 2) {
        // Numerators in a new value on top, denominators in place of x.
        if (int st = push_ndarray(ctx, nd, dims, &num, nullptr)) return st;
    }
    for (int64_t k = 0; k < count; ++k) {
        double p, q;
        rational_approx(kMaxTerms, re[k], tol, &p, &q);
        if (num) {
            num[k] = p;
            re[k] = q;
        } else {
            re[k] = p / q;
        }
    }
    return 0;
}

int core_disp_to(EngineContext* ctx, const DisplaySink* sink, int nargin) {
    int n = nargin;
    int32_t fd = 1;
    if (find_named_arg(ctx, n, ctx->sym_fd) >= 0) {
        if (int st = named_arg_get_int(ctx, n, ctx->sym_fd, false, &fd)) return as_overload(st);
        n -= 2;
    }
    if (count_named_args(ctx, n) > 0) return ST_UNKNOWN_NAMED_ARG;
    if (n != 1) return ST_BAD_ARGUMENT;
    // An object of a class written in the language is shown by its class's
    // disp method, through the retry, which falls back on this display.
    if (nargin == 1 && value_is_object(ctx, 0)) return ST_WRONG_ARG_TYPE;
    return display_value_to(ctx, sink, fd);
}
