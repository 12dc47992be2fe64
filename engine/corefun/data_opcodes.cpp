// Data instructions that call bodies: what the interpreter passes to each
// (counts from the operand words, selectors fixed per opcode), the changes
// of 46 into 47 that give objects a method retry, and the bodies of the
// instructions on locals: global and persistent declarations, clear,
// var2struct and the displays of assignments.
//
// Operand words come from compiled code, which may come from a loaded
// image: slots are checked by the local-variable functions they reach.
#include "engine/corefun/data_opcodes.h"

#include <algorithm>
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/cmdline.h"
#include "engine/compiler/inline_fun.h"
#include "engine/core/callstack.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "engine/core/stream.h"
#include "engine/core/varblock.h"
#include "engine/core/variables.h"
#include "engine/corefun/arith.h"
#include "engine/corefun/classes.h"
#include "engine/corefun/compare.h"
#include "engine/corefun/corefun.h"
#include "engine/corefun/error_functions.h"
#include "engine/corefun/funvalues.h"
#include "engine/corefun/matops.h"
#include "engine/corefun/ranges.h"
#include "engine/corefun/reduce.h"
#include "engine/corefun/reshape.h"
#include "engine/corefun/strfuns.h"
#include "engine/corefun/structs.h"
#include "engine/textio/display.h"
#include "engine/textio/printf.h"

namespace {

// Marks the function-table entries that hold global or persistent variables; find_global_entry
// matches it against the first word of each entry.
constexpr int32_t kGlobalEntryKind = 1;
// Written as the second word of the reference record in a global link, next to the index of the
// table entry it points to.
constexpr int32_t kLinkKindEntry = 1;
// Cells of the value block a global gets the first time it is declared; declare_global zeros them
// so the variable starts as [].
constexpr int kGlobalValueCells = 2;
// Request codes passed to io_control by fflush and clc through flush_or_clear.
constexpr int32_t kIocFlush = 5;
constexpr int32_t kIocClear = 6;

// The nearest frame with locals and its number of slots; null when none.
int32_t* locals_frame(EngineContext* ctx, int32_t* slots) {
    // frame_at yields null when frame_with_locals finds no frame, and that null is passed on to
    // the caller.
    const int32_t f = frame_with_locals(ctx);
    if (frame_at(ctx, f) == nullptr) return nullptr;
    int32_t* w = ctx->desc_base + f;
    *slots = std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
    // The header and every slot must lie below desc_top; otherwise null is returned, so callers
    // never index a slot past the descriptor stack.
    if (int64_t(f) + kFrameHeaderWords + *slots > ctx->desc_top) return nullptr;
    return w;
}

// The global or persistent entry of a name and owner; 0 when none.
int32_t find_global_entry(EngineContext* ctx, int32_t name, int32_t owner) {
    // Scans from entry 1 up to the smaller of fun_count and fun_max. Entry 0 is never tested,
    // which lets 0 mean that no entry was found.
    for (int32_t i = 1; i < ctx->fun_count && i < ctx->fun_max; ++i) {
        const int32_t* e = function_entry(ctx, i);
        if (e[0] == kGlobalEntryKind && e[1] == name && e[3] == owner) return i;
    }
    return 0;
}

// Cell 0 and cells at or past var_cells are rejected; callers test the "no value" word -1
// separately before calling this.
bool valid_cell(const EngineContext* ctx, int32_t cell) {
    return cell >= 1 && cell < ctx->var_cells;
}

// A name given as text, narrowed for comparison with 32-byte names: false
// when it holds a unit that no name has.
bool text_as_name(EngineContext* ctx, int position, char name[kName32 + 1], int32_t* len, int* st) {
    // *st is non-zero only when the argument is not text. A false return with *st at 0 means the
    // text holds a zero or non-ASCII unit, which callers treat as naming no local.
    uint16_t* units;
    int32_t n;
    if ((*st = arg_get_string16(ctx, position, &units, &n)) != 0) return false;
    *len = n;
    // Only the first kName32 units are copied and checked, but *len keeps the full length. For
    // example, 40 units give a 32-character name and a len of 40.
    const int32_t kept = std::min<int32_t>(n, kName32);
    for (int32_t k = 0; k < kept; ++k) {
        if (units[k] == 0 || units[k] > 0x7f) return false;
        name[k] = char(units[k]);
    }
    name[kept] = 0;
    return true;
}

// Compares the name with each 32-byte local name in turn and clears only the first match.
int clear_named(EngineContext* ctx, const char* name) {
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    for (int32_t i = 0; i < count; ++i)
        if (name32_equal(names + int64_t(kName32) * i, name)) return clear_local(ctx, i);
    return 0; // unknown names are ignored
}

// Pushes a copy of the slot's value, then lets display_name_header show it under the slot's name;
// a failed push returns before anything is displayed.
int show_local(EngineContext* ctx, int32_t slot) {
    if (int st = push_local_copy(ctx, slot)) return st;
    return display_name_header(ctx, slot);
}

// The value of an assignment without semicolon: nothing for no value; of a
// value sequence, all values but the last are shown and the last assigned.
int set_and_show(EngineContext* ctx, int32_t slot) {
    // The right-hand side is on top of the stack. When it has no value, it is popped and nothing
    // is assigned or shown.
    const ValueDescriptor* d = value_descriptor(ctx, 0);
    if (desc_class(d) == VALUE_NONE) {
        pop_top(ctx);
        return 0;
    }
    if (desc_class(d) == VALUE_CONTAINER && d->kind == CONTAINER_FREE_LIST) {
        int n;
        // A free list is expanded into its n values. An empty sequence leaves the local untouched
        // and shows nothing.
        if (int st = top_expand_list(ctx, &n)) return st;
        if (n == 0) return 0;
        // The n values are reversed, and the n−1 display calls at position 1 leave exactly one
        // value on top for set_local. For three values, two are displayed without a name and the
        // third is assigned and shown with it.
        stack_reverse(ctx, n);
        for (int k = 0; k < n - 1; ++k)
            if (int st = display_value(ctx, 1)) return st;
    }
    if (int st = set_local(ctx, slot)) return st;
    return show_local(ctx, slot);
}

int flush_or_clear(EngineContext* ctx, int nargin, int32_t request) {
    // Descriptor 1 is used when no argument is given. Otherwise the popped integer scalar is used,
    // and a failure to read it becomes as_overload's status so objects get a method retry.
    int32_t fd = 1;
    if (nargin > 0) {
        if (int st = pop_int_scalar(ctx, false, &fd)) return as_overload(st);
    }
    return io_control(ctx, fd, request, 0, nullptr, nullptr);
}

// ctranspose: the transpose, then the conjugate of complex doubles and of
// numeric arrays.
int conjugate_transpose(EngineContext* ctx) {
    // Transposes first; the conjugate is then taken only for complex plain values and typed
    // numeric arrays, so every other value comes back just transposed.
    if (int st = core_transpose(ctx)) return st;
    const ValueDescriptor* d = value_descriptor(ctx, 0);
    const bool complex_plain = desc_is_plain(d) && (d->flags & VALUE_COMPLEX);
    const bool numeric = desc_class(d) == VALUE_TYPED && d->kind == BLOCK_NUMERIC_ARRAY;
    return complex_plain || numeric ? core_conj(ctx) : 0;
}

int to_int_class(EngineContext* ctx, int opcode) {
    static const struct {
        int size;
        bool is_unsigned;
    } kClasses[] = {{1, false}, {2, false}, {4, false}, {1, true},
                    {2, true},  {4, true},  {8, false}, {8, true}};
    // The table is indexed by opcode minus OP_INT8, which requires the eight opcodes to be
    // consecutive in the order of their case labels. For example, OP_UINT8 is offset 3, giving 1
    // byte, unsigned.
    const auto& c = kClasses[opcode - OP_INT8];
    return as_overload(convert_to_int_class(ctx, 0, c.size, c.is_unsigned, false));
}

// The selector of each element-wise operator.
int elementwise_selector(int opcode) {
    // A result of 0 means the opcode is not an element-wise operator; run_core_function's default
    // branch relies on every ARITH_ selector being non-zero.
    switch (opcode) {
    case OP_PLUS:
        return ARITH_PLUS;
    case OP_MINUS:
        return ARITH_MINUS;
    case OP_TIMES:
        return ARITH_TIMES;
    case OP_RDIVIDE:
        return ARITH_RDIVIDE;
    case OP_LDIVIDE:
        return ARITH_LDIVIDE;
    case OP_REM:
        return ARITH_REM;
    case OP_MOD:
        return ARITH_MOD;
    case OP_POWER:
        return ARITH_POWER;
    case OP_REALPOW:
        return ARITH_REALPOW;
    default:
        return 0;
    }
}

// The core functions (opcodes 127 to 332) with the counts and selectors of
// their instructions.
int run_core_function(EngineContext* ctx, int opcode, const CodeWord* operands) {
    // Reads the first operand word as a count only when called, so cases without operands never
    // read it.
    auto n = [operands] { return int(operands[0]); };
    switch (opcode) {
    case OP_UMINUS:
        return core_uminus(ctx);
    case OP_CONJ:
        return core_conj(ctx);
    case OP_COMPLEX:
        return core_complex(ctx);
    case OP_REAL:
        return as_overload(top_make_real(ctx));
    case OP_IMAG:
        return core_imag(ctx);
    case OP_CTRANSPOSE:
        return conjugate_transpose(ctx);
    case OP_TRANSPOSE:
        return core_transpose(ctx);
    case OP_DOUBLE:
    case OP_SINGLE:
        return as_overload(convert_to_float_class(ctx, 0, opcode == OP_SINGLE, nullptr));
    case OP_INT8:
    case OP_INT16:
    case OP_INT32:
    case OP_UINT8:
    case OP_UINT16:
    case OP_UINT32:
    case OP_INT64:
    case OP_UINT64:
        return to_int_class(ctx, opcode);
    case OP_LOGICAL:
        return as_overload(value_to_logical(ctx, 0));
    case OP_NUM2LIST:
        return core_num2list(ctx, n());
    case OP_NUM2CELL:
        return core_num2cell(ctx, n());
    case OP_LIST2NUM:
        return core_list2num(ctx);
    case OP_ISLIST:
    case OP_ISCELL:
        return core_islist_iscell(ctx, opcode == OP_ISCELL ? 1 : 0);
    case OP_REPLIST:
        return core_replist(ctx);
    case OP_STRUCT:
        return core_struct(ctx, n());
    case OP_STRUCTARRAY:
        return core_structarray(ctx, n());
    case OP_STRUCT2CELL:
        return core_struct2cell(ctx);
    case OP_CELL2STRUCT:
        return core_cell2struct(ctx, n());
    case OP_ISSTRUCT:
        return core_isstruct(ctx);
    case OP_ISFIELD:
        return core_isfield(ctx);
    case OP_GETFIELD:
        return core_getfield(ctx);
    case OP_SETFIELD:
        return core_setfield(ctx);
    case OP_RMFIELD:
        return core_rmfield(ctx);
    case OP_FIELDNAME:
        return core_fieldnames(ctx);
    case OP_ORDERFIELDS:
        return core_orderfields(ctx, n(), operands[1]);
    case OP_CLASS:
        return core_class(ctx, n());
    case OP_ISOBJECT:
        return core_isobject(ctx);
    case OP_ISA:
        return core_isa(ctx);
    case OP_METHODS:
        return core_methods(ctx, n());
    case OP_SUPERCLASSES:
        return core_superclasses(ctx);
    case OP_INFERIORTO:
    case OP_SUPERIORTO:
        return core_precedence(ctx, opcode == OP_SUPERIORTO ? 1 : 0, n());
    case OP_ISNULL:
        return core_isnull(ctx);
    case OP_MTIMES:
        return core_mtimes(ctx);
    case OP_MRDIVIDE:
        return core_mrdivide(ctx);
    case OP_MLDIVIDE:
        return core_mldivide(ctx);
    case OP_MPOWER:
        return core_mpower(ctx);
    case OP_INV:
        return core_inv(ctx);
    case OP_DET:
        return core_det(ctx);
    case OP_UPLUS:
        return core_uplus(ctx);
    case OP_ABS:
        return core_abs(ctx);
    case OP_ANGLE:
        return core_angle(ctx);
    case OP_SIGN:
        return core_sign(ctx);
    case OP_SUM:
    case OP_PROD:
    case OP_MEAN:
    case OP_MEDIAN:
    case OP_VAR:
    case OP_STD:
    case OP_MOMENT:
    case OP_SKEWNESS:
    case OP_KURTOSIS:
        // The selector letter is taken by offset from OP_SUM, which requires the nine opcodes to
        // be consecutive in this order. For example, OP_MEDIAN is offset 3, giving 'd', and
        // OP_MOMENT is offset 6, giving 'M'.
        return core_reduce(ctx, n(), "spmdvtMek"[opcode - OP_SUM]);
    case OP_COV:
        return core_cov(ctx, n());
    case OP_CUMSUM:
    case OP_CUMPROD:
    case OP_CUMMAX:
    case OP_CUMMIN:
        // The selector passed is the offset from OP_CUMSUM, 0 to 3 in the order of the case
        // labels.
        return core_cumulative(ctx, n(), opcode - OP_CUMSUM);
    case OP_TRACE:
        return core_trace(ctx);
    case OP_ISCHAR:
        return core_ischar(ctx);
    case OP_SETSTR:
        return core_char(ctx, 1);
    case OP_CHAR:
        return core_char(ctx, n());
    case OP_ISNUMERIC:
        return core_isnumeric(ctx);
    case OP_ISFLOAT:
        return core_isfloat(ctx);
    case OP_ISINTEGER:
        return core_isinteger(ctx);
    case OP_ISSCALAR:
        return core_isscalar(ctx);
    case OP_ISVECTOR:
    case OP_ISCOLUMN:
    case OP_ISROW:
    case OP_ISMATRIX:
        // The letters v, c, r and m follow vector, column, row and matrix, offset from
        // OP_ISVECTOR.
        return core_is_shape(ctx, "vcrm"[opcode - OP_ISVECTOR]);
    case OP_SWAPBYTES:
        return core_swapbytes(ctx);
    case OP_CAST:
    case OP_TYPECAST:
        return core_cast(ctx, opcode == OP_TYPECAST ? 1 : 0);
    case OP_ISLETTER:
        return core_char_class(ctx, 'l');
    case OP_ISDIGIT:
        return core_char_class(ctx, 'd');
    case OP_ISSPACE:
        return core_char_class(ctx, 's');
    case OP_UPPER:
    case OP_LOWER:
        return core_case_convert(ctx, opcode == OP_UPPER ? 'u' : 'l');
    case OP_STRCMP:
    case OP_STRCMPI:
        return core_strcmp(ctx, n(), opcode == OP_STRCMPI ? 1 : 0);
    case OP_STRFIND:
        return core_strfind(ctx);
    case OP_STRMATCH:
        return core_strmatch(ctx, n());
    case OP_STRREP:
        return core_strrep(ctx);
    case OP_DEBLANK:
    case OP_STRTRIM:
        return core_trim(ctx, opcode == OP_STRTRIM ? 1 : 0);
    case OP_STRTOK:
        return core_strtok(ctx, n(), operands[1]);
    case OP_EQ:
        return core_compare(ctx, '=');
    case OP_NE:
        return core_compare(ctx, '~');
    case OP_LT:
        return core_compare(ctx, '<');
    case OP_GT:
        return core_compare(ctx, '>');
    case OP_LE:
        return core_compare(ctx, 'L');
    case OP_GE:
        return core_compare(ctx, 'G');
    case OP_SAME:
    case OP_UNSAME:
        return core_same(ctx, opcode == OP_UNSAME ? 1 : 0);
    case OP_ISEQUAL:
        return core_isequal(ctx, n());
    case OP_AND:
        return core_logical_op(ctx, '&');
    case OP_OR:
        return core_logical_op(ctx, '|');
    case OP_XOR:
        return core_logical_op(ctx, '^');
    case OP_NOT:
        return core_not(ctx);
    case OP_ANY:
    case OP_ALL:
        return core_any_all(ctx, n(), opcode == OP_ALL ? 1 : 0);
    case OP_MIN:
    case OP_MAX:
        return core_min_max(ctx, n(), operands[1], opcode == OP_MAX ? 1 : 0);
    case OP_FIND:
        return core_find(ctx, n(), operands[1]);
    case OP_NNZ:
        return core_nnz(ctx);
    case OP_ISLOGICAL:
        return core_islogical(ctx);
    case OP_ISFINITE:
    case OP_ISINF:
    case OP_ISNAN:
        // The letters f, i and n follow isfinite, isinf and isnan, offset from OP_ISFINITE.
        return core_float_predicate(ctx, "fin"[opcode - OP_ISFINITE]);
    case OP_DEAL:
        return core_deal(ctx, n(), operands[1]);
    case OP_STR2FUN: {
        const int32_t* w = frame_at(ctx, ctx->frame);
        // Plain str2fun takes its context from the current frame's call parameter, or 0 when no
        // frame exists. The in-context form below takes it from the operand word instead.
        return as_overload(core_str2fun(ctx, w ? w[FRAME_CALL_PARAM] : 0));
    }
    case OP_STR2FUNINCONTEXT:
        return as_overload(core_str2fun(ctx, operands[0]));
    case OP_FUN2STR:
        return core_fun2str(ctx);
    case OP_ISFUN:
        return core_isfun(ctx);
    case OP_ERROR:
    case OP_WARNING:
        return core_error_warning(ctx, n(), opcode == OP_WARNING);
    case OP_RETHROW:
        return core_rethrow(ctx, n());
    case OP_LASTERR:
        return core_lasterr(ctx, n(), 'l');
    case OP_LASTERROR:
    case OP_CATCHERROR:
        // lasterror and catcherror always pass one argument and differ only in the selector
        // letter.
        return core_lasterr(ctx, 1, opcode == OP_LASTERROR ? 'L' : 'M');
    default:
        // Opcodes not listed above fall through to the element-wise binary operators; anything
        // else is ST_NOT_SUPPORTED.
        if (int sel = elementwise_selector(opcode)) return core_elementwise_binary(ctx, sel);
        return ST_NOT_SUPPORTED;
    }
}

} // namespace

int declare_global(EngineContext* ctx, int32_t slot, int32_t owner) {
    // Everything that can fail is done before the local lets its value go.
    int32_t slots;
    int32_t* frame = locals_frame(ctx, &slots);
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    // The slot must be below both the frame's slot count and its count of names, since its name is
    // read at that index.
    if (frame == nullptr || slot < 0 || slot >= slots || slot >= count) return ST_ILLEGAL;
    int32_t* slot_word = frame + kFrameHeaderWords + slot;
    // The local's word must be -1 (no value) or a valid cell before it is released below.
    if (*slot_word != -1 && !valid_cell(ctx, *slot_word)) return ST_ILLEGAL;
    const char* name = names + int64_t(kName32) * slot;
    int32_t symbol;
    // Interns the local's 32-byte name to get the symbol that the table entries store as their
    // second word.
    if (int st = sym_intern(ctx, name, name32_length(name), kName32, &symbol)) return st;
    const int32_t entry = find_global_entry(ctx, symbol, owner);
    // A declaration whose name and owner have no table entry is refused with ST_ILLEGAL.
    if (entry == 0) return ST_ILLEGAL;
    // Each table entry lies in the code area at 8 bytes per entry index; its third word is the
    // variable's value cell, -1 until the first declaration.
    auto* e = reinterpret_cast<int32_t*>(ctx->code_base + 8 * int64_t(entry));
    if (e[2] != -1 && !valid_cell(ctx, e[2])) return ST_ILLEGAL;

    int32_t link;
    // The link is allocated before the value cell. If the value cell cannot be allocated, the link
    // is released, so a failure leaves both the entry and the local unchanged.
    if (int st = alloc_variable(ctx, kGlobalLinkCells, &link)) return st;
    if (e[2] == -1) {
        int32_t cell;
        if (int st = alloc_variable(ctx, kGlobalValueCells, &cell)) {
            varblock_release(ctx, link);
            return st;
        }
        // The variable starts as [].
        std::memset(varblock_data(ctx, cell), 0, 8 * kGlobalValueCells);
        // The entry now holds the value cell. A later declaration with the same name and owner
        // finds e[2] set and links to the same cell instead of making a new one.
        e[2] = cell;
    }
    // Names and indices were read before the allocations; the slot word lies
    // in the descriptor stack, which they do not touch.
    varblock_release(ctx, *slot_word);
    uint64_t* data = varblock_data(ctx, link);
    // The head marks the block as a variable reference whose payload is the link's cells less the
    // two of the head itself.
    const ValueRecord head{VALUE_VARREF, kGlobalLinkCells - 2, 0, 0};
    std::memcpy(data, &head, sizeof head);
    // The reference record holds the link kind, the table entry index and the declaring slot, at
    // words 1, 2 and 6.
    const int32_t reference[8] = {0, kLinkKindEntry, entry, 0, 0, 0, slot, 0};
    std::memcpy(data + 2, reference, sizeof reference);
    *slot_word = link;
    return 0;
}

int clear_locals(EngineContext* ctx, int n) {
    // With no names, every slot of the nearest frame with locals is cleared; with no such frame,
    // nothing happens. The first failure stops the loop.
    if (n <= 0) {
        int32_t slots;
        if (locals_frame(ctx, &slots) == nullptr) return 0;
        for (int32_t i = 0; i < slots; ++i)
            if (int st = clear_local(ctx, i)) return st;
        return 0;
    }
    for (int position = 0; position < n; ++position) {
        char name[kName32 + 1];
        int32_t len;
        int st;
        if (!text_as_name(ctx, position, name, &len, &st)) {
            if (st) return st;
            // Text that no local name can match is skipped without an error.
            continue; // no local has such a name
        }
        // Only a single argument starting with "-f" clears function code, so '-f' and '-functions'
        // both match. It is refused inside a function frame with ST_BAD_CONTEXT.
        if (n == 1 && len >= 2 && name[0] == '-' && name[1] == 'f') {
            if (in_function_frame(ctx)) return ST_BAD_CONTEXT;
            // Every function loses its code; it compiles again when called.
            for (int32_t index = 1; index < ctx->fun_count; ++index) {
                const UserFunctionEntry* e = funtab_entry(ctx, index);
                // Only entries that are functions and currently hold code (code > 0) are released;
                // the first failing release stops the loop.
                if (funtab_is_function(e) && e->code > 0)
                    if (int status = release_function_code(index, ctx)) return status;
            }
            stack_drop_below(ctx, 0, n);
            return 0;
        }
        if ((st = clear_named(ctx, name))) return st;
    }
    // The name arguments are dropped only after every name has been cleared.
    return stack_drop_below(ctx, 0, n);
}

int variables(EngineContext* ctx) {
    // The empty struct is pushed first, so it is the result even when no frame qualifies.
    if (int st = push_empty_struct(ctx)) return st;
    // The nearest frame with locals or running a function.
    const int32_t* w = nullptr;
    for (int32_t f = ctx->frame; (w = frame_at(ctx, f)) != nullptr; f = frame_previous(ctx, f)) {
        if (w[FRAME_LOCAL_COUNT] >= 1 || w[FRAME_CALLER_KIND] == FRAME_KIND_BASE ||
            w[FRAME_CUR_FUNCTION] >= 0) {
            break;
        }
    }
    // The walk can stop at a frame only because it runs a function; that frame still gives the
    // empty struct unless it has locals or is the base frame.
    if (w == nullptr || (w[FRAME_LOCAL_COUNT] < 1 && w[FRAME_CALLER_KIND] != FRAME_KIND_BASE))
        return 0;
    int32_t count;
    const char* names;
    frame_local_names(ctx, &count, &names);
    for (int32_t i = 0; i < count; ++i) {
        int32_t *slot, *home;
        // Slots with no value are left out of the struct.
        if (local_find(ctx, i, &slot, &home) != 0 || *home == -1) continue;
        // The names lie in the block: the offset survives the pushes.
        const char* name = names + int64_t(kName32) * i;
        char copy[kName32 + 1];
        // The name is copied before the pushes, and a name of length 0 adds no field.
        name32_copy(copy, name);
        const int len = name32_length(copy);
        if (len == 0) continue;
        if (int st = push_local_copy(ctx, i)) return st;
        // Adds the pushed copy to the struct under the copied name.
        if (int st = push_list_or_struct(ctx, 1, true, copy, len)) return st;
        // The count and names pointer are fetched again after each field, so the next name is read
        // through a current pointer.
        frame_local_names(ctx, &count, &names);
    }
    return 0;
}

int run_data_opcode(EngineContext* ctx, int opcode, const CodeWord* operands) {
    // The first operand word: a count, a slot or a length, for the
    // instructions that have one.
    auto n = [operands] { return int(operands[0]); };
    switch (opcode) {
    case OP_PUSHINF:
        return core_special_constant(ctx, n(), 'i');
    case OP_PUSHNAN:
        return core_special_constant(ctx, n(), 'n');
    case OP_REALMIN:
        return core_special_constant(ctx, n(), 'm');
    case OP_REALMAX:
        return core_special_constant(ctx, n(), 'M');
    case OP_FLINTMAX:
        return core_special_constant(ctx, n(), 'f');
    case OP_EPS:
        return core_eps(ctx, n());
    case OP_PUSHTRUE:
    case OP_PUSHFALSE:
        return core_true_false(ctx, n(), opcode == OP_PUSHTRUE ? 't' : 'f');
    case OP_DISPSTRING:
        // The first operand word holds the byte length, read as 16 bits; the bytes follow in the
        // next code words.
        return io_write(ctx, 1, reinterpret_cast<const char*>(code_bytes(operands + 1)),
                        uint16_t(operands[0]));
    case OP_DISPWSTRING:
        // Through the output character set, as all 16-bit text is written.
        return io_write_value(ctx, 1, reinterpret_cast<const uint16_t*>(operands + 1),
                              uint16_t(operands[0]));
    case OP_SHOW:
        return core_disp(ctx, n());
    case OP_RAT:
        return core_rat(ctx, n(), operands[1]);
    case OP_FORMAT:
        return core_format(ctx, n());
    case OP_SPRINTF:
        return core_sprintf(ctx, n());
    case OP_FPRINTF:
        return core_fprintf(ctx, n(), operands[1]);
    case OP_FFLUSH:
        // fflush always pops one descriptor argument; clc passes its count, so with none it uses
        // descriptor 1.
        return flush_or_clear(ctx, 1, kIocFlush);
    case OP_CLC:
        return flush_or_clear(ctx, n(), kIocClear);
    case OP_HORZCAT:
        return core_horzcat(ctx, n());
    case OP_VERTCAT:
        // vertcat joins along dimension 1; cat passes -1 and takes its dimension from the
        // arguments.
        return core_concat(ctx, n(), 1);
    case OP_CAT:
        return core_concat(ctx, n(), -1);
    case OP_STRUCTMERGE:
        return core_structmerge(ctx);
    case OP_MAKELIST:
        return core_makelist(ctx, n());
    case OP_ADDTOLIST:
        // Appends the top value to the list below it without a field name.
        return push_list_or_struct(ctx, 1, true, nullptr, 0);
    case OP_PREPENDTOLIST:
        return core_join_pair(ctx, n());
    case OP_JOIN:
        return core_join(ctx, n());
    case OP_CELL:
        return core_cell(ctx, n());
    case OP_NDIMS:
        return core_ndims(ctx);
    case OP_SIZE:
        return core_size(ctx, n(), operands[1]);
    case OP_LENGTH:
    case OP_NUMEL:
        return core_length_numel(ctx, opcode == OP_NUMEL ? 1 : 0);
    case OP_RESHAPE:
        return core_reshape(ctx, n());
    case OP_SQUEEZE:
        // squeeze shares core_reshape and is told apart by the count -1.
        return core_reshape(ctx, -1);
    case OP_PERMUTE:
    case OP_IPERMUTE:
        return core_permute(ctx, opcode == OP_IPERMUTE ? 1 : 0);
    case OP_ZEROS:
        return core_filled_array(ctx, n(), 'z');
    case OP_ONES:
        return core_filled_array(ctx, n(), 'o');
    case OP_EYE:
        return core_filled_array(ctx, n(), 'e');
    case OP_SUB2IND:
        return core_sub2ind(ctx, n());
    case OP_PUSHINTRANGE:
        // The three operand words are passed straight to core_range as the range's parts.
        return core_range(ctx, false, operands[0], operands[1], operands[2]);
    case OP_MAGIC:
        return core_magic(ctx);
    case OP_COLON:
        return core_colon(ctx, n());
    case OP_CROSS:
        return core_cross(ctx, n());
    case OP_DOT:
        return core_dot(ctx, n());
    case OP_ISEMPTY:
        return core_isempty(ctx);
    case OP_EVAL:
        return core_eval(ctx, n());
    case OP_IND2SUB:
        return core_ind2sub(ctx, n());

    case OP_GLOBAL: {
        const int32_t* w = frame_at(ctx, ctx->frame);
        // A sandboxed current frame refuses the declaration before any state changes.
        if (w != nullptr && w[FRAME_SANDBOXED]) return ST_SECURITY_GLOBAL;
        const int32_t* owner_frame = frame_at(ctx, frame_with_locals(ctx));
        // A non-zero second operand word makes the owner the function running in the frame with
        // locals. A zero word, or no such frame, gives owner -1, which must match the entry's
        // fourth word.
        const int32_t owner =
            operands[1] && owner_frame != nullptr ? owner_frame[FRAME_CUR_FUNCTION] : -1;
        return declare_global(ctx, operands[0], owner);
    }
    case OP_CLEAR:
        return clear_locals(ctx, n());
    case OP_SHOWVAR:
        return show_local(ctx, operands[0]);
    case OP_SETSHOWVAR:
        return set_and_show(ctx, operands[0]);
    case OP_SHOWWITHVARNAME:
        return display_name_header(ctx, operands[0]);
    case OP_INC:
    case OP_DEC:
        // Adds +1 or −1 in place to the local whose slot is the operand word.
        return local_add_in_place(ctx, opcode == OP_INC ? 1.0 : -1.0, operands[0]);
    case OP_CLEAROP:
        return clear_local(ctx, operands[0]);
    case OP_VAR2STRUCT:
        return variables(ctx);
    case OP_ISDEFINED:
        return local_is_defined(ctx, operands[0]);
    case OP_INLINE:
        return core_inline(ctx, running_library(ctx), n());
    case OP_EXIST:
        // core_exist takes the count before the context, unlike the other bodies.
        return core_exist(n(), ctx, running_library(ctx));

    default:
        // Every opcode not handled here goes to the core-function table, which ends in
        // ST_NOT_SUPPORTED.
        return run_core_function(ctx, opcode, operands);
    }
}
