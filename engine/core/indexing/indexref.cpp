// Index references: the reading side of indexing.
//
// Arrays are gathered by the subscript machinery (subscripts.cpp); lists,
// structs, cells and struct arrays are gathered through a table of their
// element offsets, which is indexed like an int32 array, so containers take
// exactly the shapes arrays take. Reads through a variable reference copy
// only what they select: the referenced record is read where it lies in the
// variable area, which no push moves.
#include "engine/core/indexing/indexref.h"

#include <algorithm>
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/core/calls.h"
#include "engine/core/containers.h"
#include "engine/core/errors.h"
#include "engine/core/fields.h"
#include "engine/core/frame.h"
#include "engine/core/indexing/subscripts.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/interp_ops.h"
#include "engine/core/names.h"
#include "engine/core/strings.h"
#include "engine/core/upcalls.h"
#include "engine/core/varblock.h"

namespace {

const ValueDescriptor* as_desc(const ValueRecord* r) {
    return reinterpret_cast<const ValueDescriptor*>(r);
}

// A list, struct, cell or struct array: not a value sequence, not an object.
bool plain_container(const ValueDescriptor* d) {
    return desc_class(d) == VALUE_CONTAINER && d->kind >= CONTAINER_LIST &&
           d->kind <= CONTAINER_STRUCT_ARRAY;
}

bool list_or_cell(const ValueDescriptor* d) {
    return desc_class(d) == VALUE_CONTAINER &&
           (d->kind == CONTAINER_LIST || d->kind == CONTAINER_CELL);
}

bool function_value(const ValueDescriptor* d) {
    return desc_class(d) == VALUE_TYPED &&
           (d->kind == BLOCK_INLINE_FUNCTION || d->kind == BLOCK_FUNCTION_REF);
}

bool names_function(const ValueDescriptor* d) {
    return desc_class(d) == VALUE_TYPED && d->kind == BLOCK_FUNCTION_NAME;
}

bool is_varref(const ValueDescriptor* d) {
    return desc_class(d) == VALUE_VARREF;
}

bool one_output(int nargout) {
    return nargout == 1 || nargout == -1;
}

int output_count_error(int nargout) {
    return nargout >= 2 ? ST_TOO_MANY_OUTPUTS : ST_TOO_FEW_ARGOUT;
}

int32_t frame_word(EngineContext* ctx, int word) {
    return ctx->frame >= 0 ? ctx->desc_base[ctx->frame + word] : 0;
}

// Reading a variable fails with its name in the message.
int variable_error(EngineContext* ctx, int st, int32_t local) {
    switch (st) {
    case ST_BAD_INDEX_TYPE:
    case ST_NON_INTEGER_INDEX:
    case ST_INDEX_OUT_OF_RANGE:
    case ST_BAD_LIST_INDEX:
    case ST_WRONG_INDEX_COUNT:
    case ST_WRONG_VAR_TYPE:
        return err_format(ctx, st, local, 0, -1, nullptr);
    default:
        return st;
    }
}

int undefined_field(EngineContext* ctx, int32_t field) {
    return err_format(ctx, ST_UNDEFINED_FIELD, -1, field, -1, nullptr);
}

// The field name given as the text at a position, interned (at most 32
// characters): 47 when it is no text.
int field_symbol(EngineContext* ctx, int position, int32_t* id) {
    char name[kName32 + 1];
    int32_t len;
    const int st = arg_get_string8_copy(ctx, position, name, sizeof name, &len);
    if (st == ST_WRONG_TYPE) return ST_WRONG_ARG_TYPE;
    if (st == ST_TOO_LARGE) return ST_NAME_TOO_LONG;
    if (st) return st;
    return sym_intern(ctx, name, len, kName32, id);
}

// The shape of a container as indexing sees it: at least two dimensions (a
// list of n is 1-by-n, a struct 1-by-1).
int container_shape(uint64_t* payload, const ValueDescriptor* d, int* nd, int32_t* dims,
                    int64_t* count, int32_t* fields, uint64_t** first) {
    if (int st = container_info(payload, fields, d, '?', nd, dims, count, first)) return st;
    *nd = std::max(*nd, 2);
    return 0;
}

// ---------------------------------------------------------------------------
// Gathering containers.

// Replaces the checked subscripts on top by the container of the selected
// elements of the container at `base` (below them), which stays: its offset
// table is indexed like an array and the table's selection names the
// elements to copy.
int select_elements(EngineContext* ctx, int t, uint32_t mask, int base) {
    if (!plain_container(value_desc(ctx, base))) return ST_WRONG_ARG_TYPE;
    const int pushed = subscripts_pushed(t, mask);
    if (int st = container_offset_table(ctx, base, false)) return st;
    stack_move_top_under(ctx, pushed + 1);
    ArrayView table;
    array_view(ctx, pushed, &table);
    if (int st = gather_array(ctx, table, t, mask)) {
        stack_drop_below(ctx, pushed, 1);
        return st;
    }
    // The selection on top, the table under it, then the base.
    if (int st = container_gather(ctx, base + 2 - pushed, -1)) return st;
    return stack_drop_below(ctx, 1, 1);
}

// Whether one subscript of a list or cell makes the selection a list: a
// colon, a mask or an index with at most one row.
bool selects_list(EngineContext* ctx, int t, int pushed) {
    if (t != 1) return false;
    if (pushed == 0 || value_is_logical(ctx, 0)) return true;
    ArrayView ix;
    return array_view(ctx, 0, &ix) && ix.dims[0] <= 1;
}

// The fields of every element of the struct array on top, as a value
// sequence. Every element names its fields in one order, so one position
// serves all.
int push_struct_array_field(EngineContext* ctx, int32_t field) {
    int64_t count;
    int32_t f;
    uint64_t* first;
    if (int st = arg_get_container(ctx, 0, 's', nullptr, nullptr, &count, &f, &first)) return st;
    int32_t at = -1;
    uint64_t* r = first;
    for (int32_t i = 0; i < f && count > 0 && at < 0; ++i, r = record_next(r))
        if (field != 0 && reinterpret_cast<ValueRecord*>(r)->name == field) at = i;
    if (at < 0) return undefined_field(ctx, field);
    int64_t units = 0;
    r = first;
    for (int64_t e = 0; e < count; ++e)
        for (int32_t i = 0; i < f; ++i, r = record_next(r))
            if (i == at) units += 2 + reinterpret_cast<ValueRecord*>(r)->size;
    uint64_t* out;
    if (int st = push_raw_value(ctx, VALUE_CONTAINER, units, CONTAINER_FREE_LIST, &out)) return st;
    arg_get_container(ctx, 1, 's', nullptr, nullptr, nullptr, nullptr, &r);
    for (int64_t e = 0; e < count; ++e) {
        for (int32_t i = 0; i < f; ++i, r = record_next(r)) {
            if (i != at) continue;
            const int64_t n = 2 + reinterpret_cast<ValueRecord*>(r)->size;
            std::memcpy(out, r, size_t(n) * 8);
            reinterpret_cast<ValueRecord*>(out)->name = 0;
            out += n;
        }
    }
    return 0;
}

// A field of an object: only a method of its class, or of a class it
// derives from, reads it.
int push_object_field(EngineContext* ctx, int32_t field, int32_t method_class) {
    if (method_class == 0) return ST_INVALID_FIELD_ACCESS;
    const ValueDescriptor* d = value_desc(ctx, 0);
    int64_t offset, units;
    const int st = container_find_field(ctx, d->kind, value_payload(ctx, 0), d->size, method_class,
                                        &offset, &units);
    if (st == ST_UNDEFINED_FIELD || st == ST_WRONG_TYPE) return ST_INVALID_FIELD_ACCESS;
    if (st) return st;
    uint64_t* part = value_payload(ctx, 0) + offset;
    for (uint64_t* r = part; r < part + units; r = record_next(r))
        if (field != 0 && reinterpret_cast<ValueRecord*>(r)->name == field)
            return push_value_record(ctx, r);
    return undefined_field(ctx, field);
}

// Element (subs) of the container on top, found by its storage position, in
// place of the container; a struct is its own only element.
int push_element_at(EngineContext* ctx, int t, const int64_t* subs) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    if (int st = container_shape(value_payload(ctx, 0), d, &nd, dims, &count, nullptr, nullptr))
        return st;
    int64_t position = subs[0];
    if (t == 1) {
        if (position >= count) return ST_INDEX_OUT_OF_RANGE;
    } else {
        if (t < nd) return ST_WRONG_INDEX_COUNT;
        for (int k = 0; k < t; ++k)
            if (subs[k] >= dim_extent(nd, dims, k)) return ST_INDEX_OUT_OF_RANGE;
        position = array_linear_index(t, subs, nd, dims);
    }
    if (d->kind == CONTAINER_STRUCT) return 0;
    if (int st = arg_push_element(ctx, 0, position + 1)) return st;
    return stack_drop_below(ctx, 1, 1);
}

// Calls the function that the value at position `nargs` names (typed kind
// 8: records of values to pass first, then a marker holding the name's
// symbol), with the nargs values above it as the last arguments. An unknown
// function is a missing field of that name.
int call_named_value(EngineContext* ctx, int nargs, int32_t call_param, int nargout) {
    char name[kName32 + 1];
    int32_t sym = 0;
    int k;
    if (int st = value_function_name(nargs, ctx, name, &sym, &k)) return st;
    const int st = call_by_name(ctx, name, call_param, nargs + k, nargout, false, false, true);
    return st == ST_UNDEFINED_FUNCTION ? undefined_field(ctx, sym) : st;
}

// ---------------------------------------------------------------------------
// Through references.

// Replaces the reference under `pushed` subscripts by a copy of its target.
int replace_reference(EngineContext* ctx, int pushed, ValueRecord* r) {
    if (int st = push_value_record(ctx, r)) return st;
    stack_move_top_under(ctx, pushed + 1);
    return stack_drop_below(ctx, pushed + 1, 1);
}

// Calls the function value that the reference under the t arguments
// targets. A call short of room puts the reference back in its place, so
// that the instruction finds its stacks as it left them and runs again once
// the block has grown.
int call_through_reference(EngineContext* ctx, int t, ValueRecord* r, int32_t call_param,
                           int nargout) {
    constexpr int kRefUnits = 8;
    uint64_t ref[2 + kRefUnits];
    const ValueDescriptor* d = value_desc(ctx, t);
    const bool keep = d->size <= kRefUnits;
    if (keep) {
        const ValueRecord head{d->flags, d->size, d->kind, 0};
        std::memcpy(ref, &head, sizeof head);
        std::memcpy(ref + 2, value_payload(ctx, t), size_t(d->size) * 8);
    }
    if (int st = replace_reference(ctx, t, r)) return st;
    const int32_t desc_top = ctx->desc_top, data_top = ctx->data_top;
    const auto at = ctx->location;
    const int st = call_function_argument(ctx, t + 1, call_param, nargout);
    if (!status_asks_growth(st) || !keep || ctx->desc_top != desc_top || ctx->data_top != data_top)
        return st;
    // The failed call forgot where the instruction stands.
    ctx->location = at;
    stack_drop_below(ctx, t, 1);
    if (push_value_record(ctx, ref) == 0) stack_move_top_under(ctx, t + 1);
    return st;
}

// A list or cell in a variable indexed by one subscript that is no mask:
// the selected element records are copied straight out. An index of more
// than one row gives a cell shaped as the same selection of a value would
// be: a row base keeps a row, any other takes the index's shape.
int gather_referenced_list(EngineContext* ctx, ValueRecord* r, int pushed) {
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    uint64_t* first;
    if (int st = container_shape(record_payload(r), as_desc(r), &nd, dims, &count, nullptr, &first))
        return st;
    if (pushed == 0) return gather_records(ctx, first, count, true);
    ArrayView ix;
    array_view(ctx, 0, &ix);
    int shape_nd = ix.ndims;
    int32_t shape[kMaxDims];
    std::memcpy(shape, ix.dims, sizeof shape);
    const bool reshape = ix.dims[0] > 1;
    if (reshape && nd == 2 && dims[0] == 1 && ix.ndims == 2 && ix.dims[1] == 1) {
        shape_nd = 2;
        shape[0] = 1;
        shape[1] = ix.dims[0];
    }
    if (int st = gather_records(ctx, first, count, false)) return st;
    return reshape ? top_reshape_container(ctx, shape_nd, shape) : 0;
}

// A dimension record of a cell or struct array: a 1-by-k int32 array.
bool dims_record_ok(uint64_t* payload, int64_t size) {
    if (size < 4) return false;
    const auto* h = reinterpret_cast<const ValueRecord*>(payload);
    if (desc_class(as_desc(h)) != VALUE_TYPED || h->kind != BLOCK_NUMERIC_ARRAY || h->size < 2 ||
        2 + int64_t(h->size) > size)
        return false;
    const auto* a = reinterpret_cast<const uint32_t*>(payload + 2);
    return a[0] == ELEM_INT32 && a[1] == 2 && a[2] == 1 && a[3] <= uint32_t(kMaxDims + 1) &&
           h->size >= 2 + int64_t(a[3] + 1) / 2;
}

// The dimensions of a variable's record.
int record_dims(EngineContext* ctx, ValueRecord* r, int32_t local, int* nd, int32_t* dims) {
    ArrayView v;
    if (record_array_view(r, &v)) {
        *nd = v.ndims;
        std::memcpy(dims, v.dims, sizeof v.dims);
        return 0;
    }
    const ValueDescriptor* d = as_desc(r);
    if (!plain_container(d)) return err_format(ctx, ST_WRONG_VAR_TYPE, local, 0, -1, nullptr);
    const bool has_dims = d->kind == CONTAINER_CELL || d->kind == CONTAINER_STRUCT_ARRAY;
    if (has_dims && !dims_record_ok(record_payload(r), d->size)) return ST_ILLEGAL;
    if (container_shape(record_payload(r), d, nd, dims, nullptr, nullptr, nullptr))
        return ST_ILLEGAL;
    return 0;
}

// The dimensions that `end`, `matrixrow` and `matrixcol` see of the base at
// a position. Values without dimensions give 35, never nothing.
int base_dims(EngineContext* ctx, int position, int* nd, int32_t* dims) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (is_varref(d)) {
        int32_t local = -1;
        ValueRecord* r = varref_target(ctx, position, &local);
        if (r == nullptr) return ST_ILLEGAL;
        int64_t n;
        if (varref_list_count(ctx, position, r, &n)) {
            *nd = 2;
            dims[0] = n > 0 ? 1 : 0;
            dims[1] = int32_t(n);
            return 0;
        }
        return record_dims(ctx, r, local, nd, dims);
    }
    if (plain_container(d))
        return container_shape(value_payload(ctx, position), d, nd, dims, nullptr, nullptr,
                               nullptr);
    ArrayView v;
    if (!array_view(ctx, position, &v)) return ST_WRONG_VAR_TYPE;
    *nd = v.ndims;
    std::memcpy(dims, v.dims, sizeof v.dims);
    return 0;
}

// ---------------------------------------------------------------------------
// subsref.

// The text of the `type` of a subs struct: '(', '{' or '.'; 109 otherwise.
int subs_type(EngineContext* ctx, char* type) {
    if (int st = arg_push_struct_array_field(ctx, 0, 1, ctx->sym_type)) return st;
    uint16_t* units;
    int32_t n;
    const int st = arg_get_string16(ctx, 0, &units, &n);
    char c = 0;
    if (st == 0 && n == 2 && units[0] == '(' && units[1] == ')') c = '(';
    if (st == 0 && n == 2 && units[0] == '{' && units[1] == '}') c = '{';
    if (st == 0 && n == 1 && units[0] == '.') c = '.';
    pop_top(ctx);
    if (c == 0) return ST_UNKNOWN_OPTION;
    *type = c;
    return 0;
}

// The kind of indexing a value takes when subsref is given a bare subscript.
int default_subs_type(EngineContext* ctx, int position, char* type) {
    const ValueDescriptor* d = value_desc(ctx, position);
    ArrayView v;
    if (array_view(ctx, position, &v))
        *type = '(';
    else if (list_or_cell(d))
        *type = '{';
    else if (desc_class(d) == VALUE_CONTAINER && d->kind == CONTAINER_STRUCT)
        *type = '.';
    else
        return ST_WRONG_ARG_TYPE;
    return 0;
}

bool is_colon_text(EngineContext* ctx, int position) {
    uint16_t* units;
    int32_t n;
    return arg_get_string16(ctx, position, &units, &n) == 0 && n == 1 && units[0] == ':';
}

// Expands the subs value on top into its subscripts: ":" texts become colon
// bits, other texts give 27.
int expand_subscripts(EngineContext* ctx, int* t, uint32_t* mask) {
    int k = 1;
    if (value_is_list_or_cell(ctx, 0))
        if (int st = top_expand_list(ctx, &k)) return st;
    if (k > kMaxSubscripts) return ST_BAD_DIMENSION;
    *mask = 0;
    int position = 0;
    for (int j = k - 1; j >= 0; --j) {
        if (!value_is_char(ctx, position)) {
            ++position;
            continue;
        }
        if (!is_colon_text(ctx, position)) return ST_BAD_INDEX_TYPE;
        stack_drop_below(ctx, position, 1);
        *mask |= 1u << j;
    }
    *t = k;
    return 0;
}

// Operands come from compiled code, which a loaded image may carry: the
// values they name must lie on the stack, and at most 16 subscripts.
int operands_on_stack(EngineContext* ctx, int opcode, const CodeWord* o) {
    int64_t values;
    switch (opcode) {
    case OP_EXTRACTFIELD:
    case OP_GETVARFROMREF:
        values = 1;
        break;
    case OP_SUBSREF:
    case OP_EXTRACTINDFIELD:
        values = 2;
        break;
    case OP_GETEXPRBEG:
    case OP_GETEXPREND:
    case OP_MATRIXROW:
    case OP_MATRIXCOL:
        values = int64_t(o[0]) + 1;
        break;
    default: // t, colon mask, ...
        if (o[0] < 0) return ST_ILLEGAL;
        if (o[0] > kMaxSubscripts) return ST_BAD_DIMENSION;
        values = subscripts_pushed(o[0], uint16_t(o[1])) + 1;
        if (opcode == OP_EXTRACTSTRUCTARRAYELIND) ++values;
        break;
    }
    return values >= 1 && 3 * values <= ctx->desc_top ? 0 : ST_ILLEGAL;
}

} // namespace

// ---------------------------------------------------------------------------
// Values.

int index_select(EngineContext* ctx, int t, uint32_t mask, int base) {
    ArrayView v;
    if (array_view(ctx, base, &v)) return gather_array(ctx, v, t, mask);
    return select_elements(ctx, t, mask, base);
}

int index_array(EngineContext* ctx, int t, uint32_t mask, bool call, int32_t call_param,
                int nargout) {
    const int pushed = subscripts_pushed(t, mask);
    if (int st = subscripts_check(ctx, t, mask, value_desc(ctx, pushed), nullptr)) return st;
    ArrayView v;
    if (array_view(ctx, pushed, &v)) {
        if (int st = gather_array(ctx, v, t, mask)) return st;
        return stack_drop_below(ctx, 1, 1);
    }
    const ValueDescriptor* d = value_desc(ctx, pushed);
    if (call && pushed == t && function_value(d))
        return call_function_argument(ctx, t + 1, call_param, nargout);
    if (!one_output(nargout)) return output_count_error(nargout);
    if (!plain_container(d)) return ST_WRONG_ARG_TYPE;
    const bool to_list = list_or_cell(d) && selects_list(ctx, t, pushed);
    if (int st = select_elements(ctx, t, mask, pushed)) return st;
    stack_drop_below(ctx, 1, 1);
    return to_list ? top_reshape_container(ctx, 0, nullptr) : 0;
}

int list_subscripts(EngineContext* ctx, int t, int64_t* subs) {
    if (t > kMaxSubscripts) return ST_BAD_DIMENSION;
    for (int j = 0; j < t; ++j) {
        ArrayView v;
        if (!array_view(ctx, t - 1 - j, &v) || v.kind == BLOCK_LOGICAL_ARRAY ||
            v.kind == BLOCK_CHAR_ARRAY || v.count != 1 || elem_is_complex(v.code))
            return ST_BAD_LIST_INDEX;
        int64_t n = 0;
        if (elem_is_int(v.code)) {
            const uint64_t bits = int_elem_bits(v.data, v.code);
            const bool too_big = (v.code & ELEM_UNSIGNED) && bits > uint64_t(INT64_MAX);
            n = too_big ? INT64_MAX : int64_t(bits);
        } else {
            const double x = array_elem_real(v, 0);
            if (x != x || !double_to_i64(x, &n) || double(n) != x)
                return x >= 1 ? ST_NON_INTEGER_INDEX : ST_INDEX_OUT_OF_RANGE;
        }
        if (n < 1) return ST_INDEX_OUT_OF_RANGE;
        subs[j] = n - 1;
    }
    return stack_drop_below(ctx, 0, t);
}

int index_reference(EngineContext* ctx, int t, bool structs, uint32_t mask, int32_t field) {
    const int pushed = subscripts_pushed(t, mask);
    const ValueDescriptor* d = value_desc(ctx, pushed);
    if (is_varref(d)) return ref_index_reference(ctx, t, structs, mask, field);
    const bool fits = structs ? d->kind == CONTAINER_STRUCT || d->kind == CONTAINER_STRUCT_ARRAY
                              : d->kind == CONTAINER_LIST || d->kind == CONTAINER_CELL;
    if (desc_class(d) != VALUE_CONTAINER || !fits) return ST_WRONG_ARG_TYPE;

    int64_t subs[kMaxSubscripts];
    if (pushed == t && t >= 1 && list_subscripts(ctx, t, subs) == 0) {
        if (int st = push_element_at(ctx, t, subs)) return st;
        return field != 0 ? extract_field(ctx, field, 0) : 0;
    }

    if (int st = index_array(ctx, t, mask, false, 0, 1)) return st;
    ValueDescriptor* r = value_desc(ctx, 0);
    if (r->kind == CONTAINER_CELL) {
        if (int st = top_reshape_container(ctx, 0, nullptr)) return st;
        r = value_desc(ctx, 0);
    }
    if (r->kind == CONTAINER_LIST) {
        r->kind = CONTAINER_FREE_LIST;
        return 0;
    }
    return field != 0 ? extract_field(ctx, field, 0) : 0;
}

int index_reference_by_name(EngineContext* ctx, int t, uint32_t mask) {
    int32_t field;
    if (int st = field_symbol(ctx, 0, &field)) return st;
    // A reference step keeps the name until it succeeds.
    if (is_varref(value_desc(ctx, 1 + subscripts_pushed(t, mask))))
        return ref_index_reference(ctx, t, true, mask, field, 1);
    pop_top(ctx);
    return index_reference(ctx, t, true, mask, field);
}

int extract_field(EngineContext* ctx, int32_t field, int32_t method_class) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (is_varref(d)) return ref_extract_field(ctx, field, method_class);
    if (desc_class(d) != VALUE_CONTAINER) return ST_WRONG_ARG_TYPE;
    int st;
    switch (d->kind) {
    case CONTAINER_STRUCT:
        st = arg_push_field(ctx, 0, field);
        if (st == ST_UNDEFINED_FIELD) return undefined_field(ctx, field);
        break;
    case CONTAINER_STRUCT_ARRAY:
        st = push_struct_array_field(ctx, field);
        break;
    case CONTAINER_LIST:
    case CONTAINER_CELL:
    case CONTAINER_FREE_LIST:
        return ST_WRONG_ARG_TYPE;
    default:
        st = push_object_field(ctx, field, method_class);
        break;
    }
    if (st) return st;
    return stack_drop_below(ctx, 1, 1);
}

int extract_field_by_name(EngineContext* ctx, int32_t method_class) {
    int32_t field;
    if (int st = field_symbol(ctx, 0, &field)) return st;
    stack_roll(ctx, 2, 1);
    if (int st = extract_field(ctx, field, method_class)) {
        stack_roll(ctx, 2, 1);
        return st;
    }
    return stack_drop_below(ctx, 1, 1);
}

// ---------------------------------------------------------------------------
// end, beginning, matrixrow and matrixcol.

int push_end_value(EngineContext* ctx, int k, int ndims, const int32_t* dims, int t) {
    double n = 1;
    if (k >= t) {
        for (int j = std::max(k - 1, 0); j < ndims; ++j)
            n *= dims[j];
    } else if (k >= 1 && k - 1 < ndims) {
        n = dims[k - 1];
    }
    return push_real(ctx, n);
}

int push_index_bound(EngineContext* ctx, int depth, int k, int t, bool beginning) {
    if (beginning) return push_real(ctx, 1);
    int nd;
    int32_t dims[kMaxDims];
    if (int st = base_dims(ctx, depth, &nd, dims)) return st;
    return push_end_value(ctx, k, nd, dims, t);
}

int push_matrix_position(EngineContext* ctx, int depth, int t, bool row) {
    int nd;
    int32_t dims[kMaxDims];
    if (int st = base_dims(ctx, depth, &nd, dims)) return st;
    const int64_t rows = dim_extent(nd, dims, 0), cols = dim_extent(nd, dims, 1);
    double* x;
    if (t != 1) {
        const int64_t n = row ? rows : cols;
        if (int st = push_matrix(ctx, 1, int32_t(n), &x, nullptr)) return st;
        for (int64_t i = 0; i < n; ++i)
            x[i] = double(i + 1);
        return 0;
    }
    int64_t count;
    if (int st = extents_product(dims, nd, &count)) return st;
    if (int st = push_ndarray(ctx, nd, dims, &x, nullptr)) return st;
    for (int64_t e = 0; e < count; ++e)
        x[e] = double(row ? (e / cols) % rows + 1 : e % cols + 1);
    return 0;
}

// ---------------------------------------------------------------------------
// subsref.

int core_subsref(EngineContext* ctx) {
    // An object of a native class is indexed by its class's subsref, which
    // the retry calls with both arguments as they were given.
    const ValueDescriptor* a = value_desc(ctx, 1);
    if (desc_class(a) == VALUE_TYPED && a->kind >= BLOCK_FIRST_NATIVE_CLASS)
        return ST_WRONG_ARG_TYPE;
    char type;
    if (value_is_struct(ctx, 0)) {
        if (int st = subs_type(ctx, &type)) return st;
        if (int st = arg_push_struct_array_field(ctx, 0, 1, ctx->sym_subs)) return st;
        stack_drop_below(ctx, 1, 1);
    } else if (int st = default_subs_type(ctx, 1, &type)) {
        return st;
    }
    if (type == '.') return run_data_opcode(ctx, OP_GETFIELD, nullptr);
    int t;
    uint32_t mask;
    if (int st = expand_subscripts(ctx, &t, &mask)) return st;
    if (type == '(') return index_array(ctx, t, mask, false, 0, 1);
    return index_reference(ctx, t, false, mask, 0);
}

// ---------------------------------------------------------------------------
// Reading through references.

ValueRecord* varref_target(EngineContext* ctx, int position, int32_t* local) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!is_varref(d) || d->size < 4) return nullptr;
    int32_t w[8];
    std::memcpy(w, value_payload(ctx, position), sizeof w);
    if (local) *local = w[VARREF_LOCAL];
    const int32_t cell = w[VARREF_CELL], offset = w[VARREF_OFFSET];
    if (cell < 1 || cell >= ctx->var_cells || offset < 0) return nullptr;
    const int64_t cells = varblock_cells(ctx, cell);
    if (int64_t(cell) + cells > ctx->var_cells || int64_t(offset) + 2 > cells) return nullptr;
    auto* r = reinterpret_cast<ValueRecord*>(varblock_data(ctx, cell) + offset);
    if (r->size < 0 || int64_t(offset) + 2 + r->size > cells) return nullptr;
    return r;
}

bool record_array_view(ValueRecord* r, ArrayView* v) {
    return array_view_of(as_desc(r), record_payload(r), v);
}

int deref_variable(EngineContext* ctx, int32_t call_param) {
    const ValueDescriptor* d = value_desc(ctx, 0);
    if (names_function(d)) return call_named_value(ctx, 0, call_param, 1);
    if (!is_varref(d)) return 0;
    ValueRecord* r = varref_target(ctx, 0, nullptr);
    if (r == nullptr) return ST_ILLEGAL;
    if (int st = push_value_record(ctx, r)) return st;
    return stack_drop_below(ctx, 1, 1);
}

double* vector_element_at(EngineContext* ctx, ValueRecord* r, int position) {
    ArrayView v;
    if (!record_array_view(r, &v) || v.kind != 0 || v.code != ELEM_DOUBLE || v.ndims != 2 ||
        (v.dims[0] != 1 && v.dims[1] != 1))
        return nullptr;
    const ValueDescriptor* d = value_desc(ctx, position);
    if (d->flags != 0 || d->size != 1 || d->kind != 1) return nullptr;
    double x;
    std::memcpy(&x, value_payload(ctx, position), 8);
    int32_t k;
    if (!double_is_i32(x, &k) || k < 1 || k > v.count) return nullptr;
    return reinterpret_cast<double*>(v.data) + (k - 1);
}

int index_through_reference(EngineContext* ctx, int32_t call_param, int t, uint32_t mask,
                            int nargout) {
    const int pushed = subscripts_pushed(t, mask);
    const ValueDescriptor* d = value_desc(ctx, pushed);
    // A named function takes the subscripts as its arguments, as given.
    if (names_function(d) && pushed == t) return call_named_value(ctx, t, call_param, 1);
    if (!is_varref(d)) return index_array(ctx, t, mask, true, call_param, nargout);
    int32_t local = -1;
    ValueRecord* r = varref_target(ctx, pushed, &local);
    if (r == nullptr) return ST_ILLEGAL;
    if (t == 1 && pushed == 1 && one_output(nargout)) {
        // v(k) of a vector: the reference and the subscript give way to the
        // element, as the gather below would leave it.
        if (const double* e = vector_element_at(ctx, r, 0)) {
            double x;
            std::memcpy(&x, e, 8);
            stack_drop_below(ctx, 0, 2);
            return push_real(ctx, x);
        }
    }
    ArrayView v;
    if (int st = subscripts_check(ctx, t, mask, as_desc(r), nullptr))
        return variable_error(ctx, st, local);

    int st;
    if (record_array_view(r, &v)) {
        st = gather_array(ctx, v, t, mask);
    } else if (list_or_cell(as_desc(r)) && t == 1 && (pushed == 0 || !value_is_logical(ctx, 0))) {
        st = gather_referenced_list(ctx, r, pushed);
    } else if (plain_container(as_desc(r))) {
        if (!one_output(nargout)) return output_count_error(nargout);
        if (int st2 = replace_reference(ctx, pushed, r)) return st2;
        return variable_error(ctx, index_array(ctx, t, mask, false, 0, 1), local);
    } else if (function_value(as_desc(r)) && pushed == t) {
        return call_through_reference(ctx, t, r, call_param, nargout);
    } else {
        return err_format(ctx, ST_WRONG_VAR_TYPE, local, 0, -1, nullptr);
    }
    if (st) return variable_error(ctx, st, local);
    if (one_output(nargout)) return stack_drop_below(ctx, 1, 1);
    if (nargout == 0) return stack_drop_below(ctx, 0, 2);
    return output_count_error(nargout);
}

// ---------------------------------------------------------------------------
// The interpreter's instructions.

int run_index_op(Interp& r, const CodeWord* operands) {
    EngineContext* ctx = r.ctx;
    if (int st = operands_on_stack(ctx, r.opcode, operands)) return st;
    const int32_t method_class = frame_word(ctx, FRAME_METHOD_CLASS);
    // The colon mask is the second operand of the instructions that have one.
    auto mask = [operands] { return uint32_t(uint16_t(operands[1])); };
    switch (r.opcode) {
    case OP_SUBSREF:
        return core_subsref(ctx);
    case OP_EXTRACTFIELD:
        return extract_field(ctx, operands[0], method_class);
    case OP_EXTRACTINDFIELD:
        return extract_field_by_name(ctx, method_class);
    case OP_EXTRACTLISTEL:
        return index_reference(ctx, operands[0], false, mask(), 0);
    case OP_EXTRACTSTRUCTARRAYEL:
        return index_reference(ctx, operands[0], true, mask(), operands[2]);
    case OP_EXTRACTSTRUCTARRAYELIND:
        return index_reference_by_name(ctx, operands[0], mask());
    case OP_GETEXPRBEG:
    case OP_GETEXPREND:
        return push_index_bound(ctx, operands[0], operands[1], operands[2],
                                r.opcode == OP_GETEXPRBEG);
    case OP_MATRIXROW:
    case OP_MATRIXCOL:
        return push_matrix_position(ctx, operands[0], operands[2], r.opcode == OP_MATRIXROW);
    default:
        break;
    }
    // These may call a function: the call returns to the next instruction.
    const int32_t call_param = frame_word(ctx, FRAME_CALL_PARAM);
    code_offset(ctx, r.ip);
    int st;
    switch (r.opcode) {
    case OP_EXTRACTMAT:
        st = index_array(ctx, operands[0], mask(), true, call_param, operands[2]);
        break;
    case OP_GETVARFROMREF:
        st = deref_variable(ctx, call_param);
        break;
    case OP_GETVARINDFROMREF:
        st = index_through_reference(ctx, call_param, operands[0], mask(), operands[2]);
        break;
    default:
        return ST_NOT_SUPPORTED;
    }
    if (st == 0) r.ip = code_pointer(ctx);
    return st;
}
