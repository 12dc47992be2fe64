// mathml and mathmlpoly: the arguments, a byte buffer on the free data stack
// and the result as a character array. A text that does not fit gives 3 with
// the inputs as they were, so that the engine grows and calls again.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "formats/mathml/mathml.h"
#include "formats/mathml/mathml_writer.h"

namespace {

// At most eight positional inputs are accepted; one more gives ST_TOO_MANY_INPUTS.
constexpr int kMaxPositional = 8;

// The positional inputs (deepest first) and the formatting options.
struct MathmlArgs {
    int positions[kMaxPositional];
    int count = 0;
    // The defaults are the 'g' conversion with a precision of 4.
    MathmlFormat format{'g', 4};
};

// Format must be a single ASCII unit. It is folded to lower case, so "E" gives 'e', and the
// precision is left unchanged.
int read_format(EngineContext* ctx, int position, MathmlFormat* format) {
    uint16_t* units = nullptr;
    int32_t n = 0;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
    if (n != 1 || units[0] > 127) return ST_WRONG_TYPE;
    char c = char(units[0]);
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    format->conversion = c;
    return 0;
}

// Splits the inputs into positional ones and the named options "Format" and
// "NPrec"; any other name gives 130.
int mathml_options(EngineContext* ctx, int nargin, MathmlArgs* args) {
    int32_t format_name = 0;
    int32_t nprec_name = 0;
    if (int st = sym_intern(ctx, "Format", 6, 32, &format_name)) return st;
    if (int st = sym_intern(ctx, "NPrec", 5, 32, &nprec_name)) return st;
    // The walk runs from position nargin-1 down. A named marker at p takes its value from p-1, so
    // a marker at position 0 has no value to take.
    for (int p = nargin - 1; p >= 0;) {
        if (value_is_named_marker(ctx, p)) {
            const int32_t name = value_descriptor(ctx, p)->kind;
            if (p == 0) return ST_UNKNOWN_NAMED_ARG;
            if (name == format_name) {
                if (int st = read_format(ctx, p - 1, &args->format)) return st;
            } else if (name == nprec_name) {
                int32_t precision = 0;
                if (int st = arg_get_int_scalar(ctx, p - 1, false, &precision)) return st;
                args->format.precision = precision;
            } else {
                return ST_UNKNOWN_NAMED_ARG;
            }
            p -= 2;
            continue;
        }
        if (args->count == kMaxPositional) return ST_TOO_MANY_INPUTS;
        args->positions[args->count++] = p;
        --p;
    }
    // Options alone, with no positional input, give ST_TOO_FEW_INPUTS.
    return args->count == 0 ? ST_TOO_FEW_INPUTS : 0;
}

// Takes a logical last positional input as wrap.
int take_wrap(EngineContext* ctx, MathmlArgs* args, bool* wrap) {
    *wrap = true;
    // A sole positional input is never taken as wrap, even when it is logical.
    if (args->count < 2 || !value_is_logical(ctx, args->positions[args->count - 1])) return 0;
    if (int st = arg_get_bool(ctx, args->positions[args->count - 1], wrap)) return st;
    --args->count;
    return 0;
}

bool is_plain_double(EngineContext* ctx, int position) {
    return desc_is_plain(value_descriptor(ctx, position));
}

// The writer's buffer: all of the free data stack as one byte array on top.
int push_output(EngineContext* ctx, MathmlBuffer* out) {
    int32_t bytes = -1;
    uint8_t* data = nullptr;
    if (int st = push_byte_buffer(ctx, &bytes, &data)) return st;
    *out = {reinterpret_cast<char*>(data), bytes, 0, false};
    return 0;
}

// The buffer on top becomes the result in place of the nargin inputs; a
// full buffer leaves the inputs alone and asks for the room of the whole
// text: its bytes and their decoding, two bytes a unit.
int finish_output(EngineContext* ctx, const MathmlBuffer& out, int nargin) {
    if (out.full) {
        pop_top(ctx);
        // The buffer is popped so that the inputs are back on top for the call that follows. The
        // request is 3*length/8 + 64, so an 800-byte text asks for 364.
        return data_short_of(ctx, 3 * out.length / 8 + 64);
    }
    if (int st = top_utf8_to_string(ctx, int32_t(out.length))) {
        pop_top(ctx);
        return st;
    }
    // On success the converted text stays on top and the nargin inputs below it are dropped.
    return stack_drop_below(ctx, 1, nargin);
}

} // namespace

int builtin_mathml(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, "C*")) return st;
    MathmlArgs args;
    if (int st = mathml_options(ctx, nargin, &args)) return st;
    bool wrap = true;
    if (int st = take_wrap(ctx, &args, &wrap)) return st;
    // Trailing positional inputs are peeled from the end: first a logical wrap, then maxsize
    // (default 100), leaving exactly one matrix.
    int32_t maxsize = 100;
    if (args.count >= 2) {
        if (int st = arg_get_int_scalar(ctx, args.positions[args.count - 1], false, &maxsize))
            return st;
        --args.count;
    }
    if (args.count > 1) return ST_TOO_MANY_INPUTS;
    if (!is_plain_double(ctx, args.positions[0])) return ST_WRONG_TYPE;
    MathmlBuffer out;
    if (int st = push_output(ctx, &out)) return st;
    // The position is one deeper because the output buffer is now on top of the stack.
    if (mathml_matrix(ctx, args.positions[0] + 1, &out, wrap, args.format, maxsize) != 0) {
        pop_top(ctx);
        return ST_WRONG_TYPE;
    }
    return finish_output(ctx, out, nargin);
}

namespace {

// The variable's 8-bit text through the output character set, copied out so
// that the input stays as it was.
class VariableText {
public:
    // The destructor frees the copy, so every return from builtin_mathmlpoly releases it.
    ~VariableText() { std::free(text_); }
    int read(EngineContext* ctx, int position) {
        // The conversion is applied to a duplicate on top, which is popped afterwards, so the
        // caller's input is left untouched. The bytes are copied into malloc'd storage together
        // with their length; no terminator is written.
        if (int st = stack_dup(ctx, position, 1)) return st;
        uint8_t* bytes = nullptr;
        int32_t n = 0;
        int st = arg_get_string_encoded(ctx, 0, false, &bytes, &n);
        if (st == 0) {
            text_ = static_cast<char*>(std::malloc(size_t(n) + 1));
            if (text_ == nullptr) {
                st = ST_DATA_OVERFLOW;
            } else {
                std::memcpy(text_, bytes, size_t(n));
                length_ = n;
            }
        }
        pop_top(ctx);
        return st;
    }
    // Without a successful read, the variable is "x" with a length of 1.
    const char* text() const { return text_ != nullptr ? text_ : "x"; }
    int64_t length() const { return text_ != nullptr ? length_ : 1; }

private:
    char* text_ = nullptr;
    int64_t length_ = 0;
};

void write_variable(MathmlBuffer* out, const VariableText& variable) {
    // Text that starts with '<' is written as markup, as it stands; anything else is wrapped in
    // mi, so "t" becomes <mi>t</mi>.
    const bool fragment = variable.length() > 0 && variable.text()[0] == '<';
    if (!fragment) mathml_append(out, "<mi>");
    mathml_append_bytes(out, variable.text(), variable.length());
    if (!fragment) mathml_append(out, "</mi>");
}

struct Polynomial {
    const double* re;
    const double* im;
    int64_t count;
    const double* powers; // null: n-1-k
};

void write_polynomial(MathmlBuffer* out, const Polynomial& p, const VariableText& variable,
                      bool wrap, MathmlFormat format) {
    if (wrap) mathml_append(out, "<math>\n");
    bool first = true;
    // Zero coefficients are skipped. The first nonzero term opens the mrow, and if no term is
    // written the output is <mn>0</mn>.
    for (int64_t k = 0; k < p.count; ++k) {
        const double re = p.re[k];
        const double im = p.im != nullptr ? p.im[k] : 0;
        if (re == 0 && im == 0) continue;
        if (first) mathml_append(out, "<mrow>");
        const double power = p.powers != nullptr ? p.powers[k] : double(p.count - 1 - k);
        // With explicit powers, the constant is any term of power 0; without them, it is the last
        // coefficient.
        const bool constant = p.powers != nullptr ? power == 0 : k == p.count - 1;
        if (constant) {
            mathml_complex(out, re, im, !first, format);
            first = false;
            continue;
        }
        bool erased = false;
        if (im == 0) {
            // When mathml_complex returns true and the buffer has not filled, its output is
            // rewound to mark. Only a sign is written in its place, none for a positive first
            // term, and the invisible times is left out.
            const int64_t mark = out->length;
            if (mathml_complex(out, re, 0, !first, format) && !out->full) {
                out->length = mark;
                if (!(first && re > 0)) mathml_append(out, re < 0 ? "<mo>-</mo>" : "<mo>+</mo>");
                erased = true;
            }
        } else if (re == 0) {
            mathml_complex(out, 0, im, !first, format);
        } else {
            if (!first) mathml_append(out, "<mo>+</mo>");
            // A coefficient with both parts nonzero is put in parentheses with an explicit plus
            // before it.
            mathml_append(out, "<mrow><mo>(</mo>");
            mathml_complex(out, re, im, false, format);
            mathml_append(out, "<mo>)</mo></mrow>");
        }
        if (!erased) mathml_append(out, "<mo>&it;</mo>");
        // Without explicit powers only powers of 2 and up are raised, since k < count-2 means
        // count-1-k >= 2. With explicit powers, everything but power 1 is raised.
        const bool raised = p.powers != nullptr ? power != 1 : k < p.count - 2;
        if (raised) mathml_append(out, "<msup>");
        write_variable(out, variable);
        if (raised) {
            // Explicit powers are written as 'g' with 9 digits; implied ones are whole numbers
            // written with precision 0.
            mathml_number(out, power, {'g', p.powers != nullptr ? 9 : 0});
            mathml_append(out, "</msup>");
        }
        first = false;
    }
    mathml_append(out, first ? "<mn>0</mn>" : "</mrow>");
    if (wrap) mathml_append(out, "\n</math>");
}

} // namespace

int builtin_mathmlpoly(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (int st = args_check(ctx, nargin, nullptr)) return st;
    MathmlArgs args;
    if (int st = mathml_options(ctx, nargin, &args)) return st;
    bool wrap = true;
    if (int st = take_wrap(ctx, &args, &wrap)) return st;
    int powers_at = -1;
    // Peeled from the end after wrap: a plain last input is taken as the powers, and the next one
    // as the variable. With only two inputs, a plain second input becomes the powers and not the
    // variable.
    if (args.count >= 2 && is_plain_double(ctx, args.positions[args.count - 1]))
        powers_at = args.positions[--args.count];
    int variable_at = -1;
    if (args.count >= 2) variable_at = args.positions[--args.count];
    if (args.count > 1) return ST_TOO_MANY_INPUTS;
    VariableText variable;
    // The variable is read before the buffer is pushed, so its position needs no shift.
    if (variable_at >= 0) {
        if (int st = variable.read(ctx, variable_at)) return st;
    }
    MathmlBuffer out;
    if (int st = push_output(ctx, &out)) return st;
    // The coefficients sit one deeper once the buffer is on top.
    const int coefficients_at = args.positions[0] + 1;
    int ndims = 0;
    int32_t dims[kMaxDims];
    Polynomial p{};
    double* re = nullptr;
    double* im = nullptr;
    int st = arg_get_ndarray(ctx, coefficients_at, &ndims, dims, &p.count, &re, &im);
    p.re = re;
    p.im = im;
    if (st == 0 && powers_at >= 0) {
        int32_t rows = 0;
        int32_t columns = 0;
        double* powers = nullptr;
        double* powers_im = nullptr;
        st = arg_get_matrix(ctx, powers_at + 1, &rows, &columns, &powers, &powers_im);
        // There must be exactly one power for each coefficient.
        if (st == 0 && int64_t(rows) * columns != p.count) st = ST_INCOMPATIBLE_SIZE;
        p.powers = powers;
    }
    // Any failure pops the buffer before returning, which leaves the inputs as they were.
    if (st != 0) {
        pop_top(ctx);
        return st;
    }
    write_polynomial(&out, p, variable, wrap, args.format);
    return finish_output(ctx, out, nargin);
}
