// The array methods of the quaternion class: shape methods and linear
// reductions, concatenation, indexing and indexed assignment, and the
// bounds of index expressions.
//
// A method works on copies: each part (w, x, y, z) of its operands is
// pushed above its inputs as a double array, with copies of the extra
// inputs, and the core function runs on them; the four results are joined
// into the result. On any failure everything above the inputs is dropped,
// so a growth status leaves the inputs as they were and the instruction
// can run again.
#include <cstring>

#include "numlib/quaternion/quaternion.h"

namespace {

constexpr int kMaxArgs = 65;

// Pushes part c (0 w, 1 x, 2 y, 3 z) of the operand at a position as a
// double array of its shape: a quaternion's component, or a double array's
// real part, its imaginary part (zeros when real) and zeros.
int push_part(EngineContext* ctx, int position, int c) {
    QuaternionView q;
    bool is_quaternion;
    if (quaternion_operand(ctx, position, &q, &is_quaternion)) return ST_WRONG_ARG_TYPE;
    double* re;
    if (int st = push_ndarray(ctx, q.ndims, q.dims, &re, nullptr)) return st;
    if (re == nullptr || q.n == 0) return 0;
    quaternion_operand(ctx, position + 1, &q, &is_quaternion);
    const double* parts[4] = {q.w, q.x, q.y, q.z};
    if (parts[c])
        std::memcpy(re, parts[c], size_t(q.n) * 8);
    else
        std::memset(re, 0, size_t(q.n) * 8);
    return 0;
}

// The four double arrays on top (w deepest) become one quaternion array.
int join_parts(EngineContext* ctx) {
    int nd = 0;
    int32_t dims[kMaxDims];
    int64_t n = 0;
    for (int p = 3; p >= 0; --p) {
        int ndp;
        int32_t dp[kMaxDims];
        int64_t np;
        if (arg_get_ndarray(ctx, p, &ndp, dp, &np, nullptr, nullptr)) return ST_WRONG_ARG_TYPE;
        if (p == 3) {
            nd = ndp;
            std::memcpy(dims, dp, sizeof dims);
            n = np;
        } else if (ndp != nd || np != n || std::memcmp(dims, dp, size_t(nd) * 4) != 0) {
            return ST_INCOMPATIBLE_SIZE;
        }
    }
    QuaternionView q;
    if (int st = quaternion_alloc(ctx, nd, dims, &q)) return st;
    double* out[4] = {q.w, q.x, q.y, q.z};
    for (int c = 0; c < 4; ++c) {
        double* re;
        arg_get_ndarray(ctx, 4 - c, &nd, dims, &n, &re, nullptr);
        if (n > 0) std::memcpy(out[c], re, size_t(n) * 8);
    }
    return stack_drop_below(ctx, 1, 4);
}

// One argument of the core function: input `input` (0 the deepest), split
// into its parts or copied whole.
struct Arg {
    int input;
    bool split;
};

// Runs core function `row` once per part on the arguments taken from the
// nargin inputs, joins the results and replaces the inputs by them;
// `conjugate` negates the vector parts of the result.
int run_by_parts(EngineContext* ctx, int nargin, int row, const Arg* args, int count,
                 bool conjugate) {
    const int32_t base = stack_mark(ctx);
    auto above = [&] { return (stack_mark(ctx) - base) / 3; };
    int st = row < 0 ? ST_ILLEGAL : 0;
    for (int c = 0; c < 4 && st == 0; ++c) {
        for (int a = 0; a < count && st == 0; ++a) {
            const int position = nargin - 1 - args[a].input + above();
            st = args[a].split ? push_part(ctx, position, c) : stack_dup(ctx, position, 1);
        }
        if (st == 0) st = run_core_function(ctx, row, count);
    }
    if (st == 0) st = join_parts(ctx);
    if (st) {
        if (above() > 0) stack_drop_below(ctx, 0, above());
        return st;
    }
    if (conjugate) {
        QuaternionView q;
        quaternion_get(ctx, 0, &q);
        for (int64_t k = q.n; k < 4 * q.n; ++k)
            q.w[k] = -q.w[k];
    }
    return stack_drop_below(ctx, 1, nargin);
}

const char* core_name(uintptr_t selector) {
    switch (selector) {
    case 'r':
        return "reshape";
    case 's':
        return "squeeze";
    case 'p':
        return "permute";
    case 'P':
        return "ipermute";
    case 'R':
        return "repmat";
    case '9':
        return "rot90";
    case 'f':
        return "flipud";
    case 'g':
        return "fliplr";
    case 'F':
        return "flipdim";
    case 't':
    case 'T':
        return "transpose";
    case 'u':
        return "sum";
    case 'm':
        return "mean";
    case 'U':
        return "cumsum";
    case 'd':
        return "diff";
    default:
        return nullptr;
    }
}

// The text of field `field` of the struct at a position, at most cap - 1
// bytes and terminated; 39 when the field is missing, an empty text when
// it is no short text.
int field_text(EngineContext* ctx, int position, int32_t field, char* text, int cap) {
    text[0] = 0;
    if (int st = arg_push_field(ctx, position, field))
        return st == ST_WRONG_TYPE ? ST_UNDEFINED_FIELD : st;
    int32_t n = 0;
    if (!value_is_char(ctx, 0) || arg_get_string8_copy(ctx, 0, text, cap - 1, &n) != 0) n = 0;
    text[n] = 0;
    pop_top(ctx);
    return 0;
}

// The index errors of the class, raised with their own messages: the
// failing instruction has recorded its own already.
int index_error(EngineContext* ctx, int code) {
    return err_format(ctx, code, -1, 0, -1, nullptr);
}

// Which component a one-letter field names: 0 to 3, -1 for none.
int component_of(const char* name) {
    if (name[0] == 0 || name[1] != 0) return -1;
    const char* at = std::strchr("wxyz", name[0]);
    return at ? int(at - "wxyz") : -1;
}

int read_field(EngineContext* ctx, int position) {
    char name[4];
    if (int st = field_text(ctx, 0, sym_known(ctx, KnownSymbol::subs), name, sizeof name))
        return st;
    const int c = component_of(name);
    if (c < 0 && std::strcmp(name, "v") != 0) return index_error(ctx, ST_UNDEFINED_FIELD);
    if (c < 0) {
        if (int st = quaternion_push_components(ctx, position, 1, 3)) return st;
    } else {
        QuaternionView q;
        quaternion_get(ctx, position, &q);
        double* re;
        if (int st = push_ndarray(ctx, q.ndims, q.dims, &re, nullptr)) return st;
        quaternion_get(ctx, position + 1, &q);
        const double* parts[4] = {q.w, q.x, q.y, q.z};
        if (re != nullptr && q.n > 0) std::memcpy(re, parts[c], size_t(q.n) * 8);
    }
    return stack_drop_below(ctx, 1, 2);
}

// q.name = v: the component overwritten in place; v's real part, one
// element for all or the shape of q.
int assign_field(EngineContext* ctx) {
    char name[4];
    if (int st = field_text(ctx, 1, sym_known(ctx, KnownSymbol::subs), name, sizeof name))
        return st;
    const int c = component_of(name);
    if (c < 0) return index_error(ctx, ST_UNDEFINED_FIELD);
    int nd;
    int32_t dims[kMaxDims];
    int64_t n;
    double* re;
    if (arg_get_ndarray(ctx, 0, &nd, dims, &n, &re, nullptr)) return ST_WRONG_ARG_TYPE;
    QuaternionView q;
    quaternion_get(ctx, 2, &q);
    if (n != 1 && (nd != q.ndims || n != q.n || std::memcmp(dims, q.dims, size_t(nd) * 4) != 0))
        return index_error(ctx, ST_INCOMPATIBLE_SIZE);
    double* parts[4] = {q.w, q.x, q.y, q.z};
    for (int64_t k = 0; k < q.n; ++k)
        parts[c][k] = re[n == 1 ? 0 : k];
    pop_top(ctx);
    pop_top(ctx);
    return 0;
}

// q(subs) = v: q and v split, then the assignment of each part and the
// join run as code that the interpreter enters next.
int assign_parts(EngineContext* ctx, int nargout) {
    int32_t join = -1;
    if (find_library_record(ctx, "quaternion", nullptr, current_class_id(ctx), &join) == nullptr)
        return ST_ILLEGAL;
    const int32_t base = stack_mark(ctx);
    auto above = [&] { return (stack_mark(ctx) - base) / 3; };
    int st = 0;
    for (int c = 0; c < 4 && st == 0; ++c) {
        st = push_part(ctx, 2 + above(), c);
        if (st == 0) st = push_part(ctx, above(), c);
    }
    if (st == 0) st = stack_dup(ctx, 1 + above(), 1);
    if (st == 0) st = enter_parts_assignment(ctx, 4, join, 3, nargout);
    if (st && above() > 0) stack_drop_below(ctx, 0, above());
    return st;
}

} // namespace

int builtin_quaternion_reshape(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, nargin - 1, &q)) return st;
    const char* name = core_name(selector);
    if (name == nullptr || nargin > kMaxArgs) return ST_ILLEGAL;
    Arg args[kMaxArgs];
    for (int a = 0; a < nargin; ++a)
        args[a] = Arg{a, a == 0};
    return run_by_parts(ctx, nargin, core_function_row(name), args, nargin, selector == 'T');
}

int builtin_quaternion_concat(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin < 1 || nargin > kMaxArgs) return ST_WRONG_NARGIN;
    const char* name = selector == 'c'   ? "cat"
                       : selector == 'h' ? "horzcat"
                       : selector == 'v' ? "vertcat"
                                         : nullptr;
    if (name == nullptr) return ST_ILLEGAL;
    // cat's first input is the dimension, copied whole in front.
    Arg args[kMaxArgs];
    for (int a = 0; a < nargin; ++a)
        args[a] = Arg{a, !(selector == 'c' && a == 0)};
    return run_by_parts(ctx, nargin, core_function_row(name), args, nargin, false);
}

int builtin_quaternion_subsref(EngineContext* ctx, int, int, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 1, &q)) return st;
    char type[4];
    if (int st = field_text(ctx, 0, sym_known(ctx, KnownSymbol::type), type, sizeof type))
        return st;
    if (std::strcmp(type, "()") == 0) {
        const Arg args[2] = {{0, true}, {1, false}};
        return run_by_parts(ctx, 2, core_function_row("subsref"), args, 2, false);
    }
    if (std::strcmp(type, ".") == 0) return read_field(ctx, 1);
    return index_error(ctx, ST_WRONG_VAR_TYPE);
}

int builtin_quaternion_subsasgn(EngineContext* ctx, int, int nargout, uintptr_t) {
    QuaternionView q;
    if (int st = quaternion_get(ctx, 2, &q)) return st;
    char type[4];
    if (int st = field_text(ctx, 1, sym_known(ctx, KnownSymbol::type), type, sizeof type))
        return st;
    if (std::strcmp(type, "()") == 0) return assign_parts(ctx, nargout);
    if (std::strcmp(type, ".") == 0) return assign_field(ctx);
    return index_error(ctx, ST_WRONG_VAR_TYPE);
}

int builtin_quaternion_bounds(EngineContext* ctx, int, int, uintptr_t selector) {
    if (selector == 'b') {
        if (int st = push_real(ctx, 1)) return st;
        return stack_drop_below(ctx, 1, 3);
    }
    if (selector != 'e') return ST_ILLEGAL;
    QuaternionView q;
    if (int st = quaternion_get(ctx, 2, &q)) return st;
    int32_t k, n;
    if (int st = arg_get_int_scalar(ctx, 1, false, &k)) return st;
    if (int st = arg_get_int_scalar(ctx, 0, false, &n)) return st;
    int64_t v;
    if (n == 1) {
        v = q.n;
    } else {
        if (k < 1) return ST_BAD_DIMENSION;
        v = k <= q.ndims ? q.dims[k - 1] : (q.n > 0 ? 1 : 0);
    }
    if (int st = push_real(ctx, double(v))) return st;
    return stack_drop_below(ctx, 1, 3);
}
