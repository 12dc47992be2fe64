// The callbacks through which old-style extension functions reach their
// arguments and push their results.
//
// Every callback runs with the data stack's capacity lowered to the end of
// the free scratch: a push that would cover scratch the library took fails
// with 3 before anything is written, and engine functions that work in the
// free data stack stay clear of it too. A value that reaches into the free
// scratch shrinks it. While a string buffer is pending, everything that
// changes the stack but finishing the buffer fails with 12.
#include <algorithm>
#include <cstring>

#include "engine/core/containers.h"
#include "engine/core/context_fields.h"
#include "engine/core/errors.h"
#include "engine/core/interp.h"
#include "engine/core/names.h"
#include "engine/core/numeric.h"
#include "engine/core/stream.h"
#include "engine/core/strings.h"
#include "engine/ext/extensions.h"

namespace {

// The record's engine field holds the EngineContext itself, as init_extension_callbacks stores it,
// so casting it back gives the interpreter state.
EngineContext* engine_of(const ExtensionCallbacks* cb) {
    return reinterpret_cast<EngineContext*>(cb->engine);
}

// Stores the code in last_error and returns 0, the failure value of every int callback, so callers
// can write `return fail(cb, code)`.
int fail(ExtensionCallbacks* cb, int code) {
    cb->last_error = code;
    return 0;
}

// Maps an engine status to the callback convention: status 0 gives 1, any other status is stored
// in last_error and gives 0.
int result(ExtensionCallbacks* cb, int st) {
    return st ? fail(cb, st) : 1;
}

// The data stack as a callback sees it: its capacity ends where the scratch
// taken begins; a named block made meanwhile moves the stack up.
class Scope {
public:
    // While a Scope lives, the engine's data_cap is lowered so that engine pushes stop at the
    // scratch the library has taken. The real capacity and base are saved first so the destructor
    // can restore them.
    explicit Scope(ExtensionCallbacks* cb) : cb_(cb), ctx_(engine_of(cb)) {
        cap_ = ctx_->data_cap;
        base_ = ctx_->data_base;
        // A record made for installing has no scratch and no room.
        int64_t end = ctx_->data_top;
        if (cb->scratch != nullptr)
            end = (cb->scratch + cb->scratch_bytes - reinterpret_cast<uint8_t*>(base_)) / 8;
        // The clamp keeps the capacity no lower than the current top, so values already on the
        // stack stay legal, and no higher than the real capacity. With top 90 and capacity 500,
        // the example end of 125 becomes the cap.
        ctx_->data_cap = int32_t(std::clamp<int64_t>(end, ctx_->data_top, cap_));
    }
    // If a named block moved data_base up by k units, the restored capacity is k smaller, because
    // capacity counts units from the new base.
    ~Scope() {
        ctx_->data_cap = cap_ - int32_t(ctx_->data_base - base_);
        // What the stack now covers is scratch no longer.
        auto* top = reinterpret_cast<uint8_t*>(ctx_->data_base + ctx_->data_top);
        // For example, scratch at byte 800 with 200 bytes and a new top at byte 840 leaves 160
        // scratch bytes starting at 840. The max keeps the count from going negative when the top
        // passes the whole scratch.
        if (cb_->scratch != nullptr && top > cb_->scratch) {
            cb_->scratch_bytes = std::max<int64_t>(cb_->scratch_bytes - (top - cb_->scratch), 0);
            cb_->scratch = top;
        }
    }
    // A copy would restore the capacity and trim the scratch a second time in its own destructor.
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    EngineContext* ctx() const { return ctx_; }

private:
    ExtensionCallbacks* cb_;
    EngineContext* ctx_;
    // The data stack capacity in force before the Scope lowered it.
    int32_t cap_;
    // data_base at entry, compared in the destructor to find how far a named block moved the
    // stack.
    uint64_t* base_;
};

// Position of argument i; -1 outside 1..nargin.
int arg_position(const ExtensionCallbacks* cb, int i) {
    // Arguments lie below the outputs pushed so far, and position 0 is the top. With nargin 3 and
    // nothing pushed, argument 3 is at position 0 and argument 1 at 2. After one push, argument 1
    // is at 3.
    if (i < 1 || i > cb->nargin) return -1;
    return cb->pushed + cb->nargin - i;
}

// Counts a push that succeeded.
int pushed(ExtensionCallbacks* cb, int st) {
    // Only a push that succeeded raises the count. On failure the code goes to last_error and
    // pushed is unchanged.
    if (st) return fail(cb, st);
    cb->pushed += 1;
    return 1;
}

// One output pushed by push(ctx): refused while a string buffer is pending.
template <class Fn> int push_output(ExtensionCallbacks* cb, Fn push) {
    // The pending check comes before the Scope, so a refused push leaves the capacity untouched.
    // The Scope then lives through the push, so the push cannot cover taken scratch.
    if (cb->pending >= 0) return fail(cb, ST_ILLEGAL);
    Scope s(cb);
    return pushed(cb, push(s.ctx()));
}

// Element size and class of an array view.
void view_class(const ArrayView& v, int* elem_size, int* cls) {
    // Char and logical kinds are tested before the element code. Otherwise a float code gives real
    // or complex, an unsigned code gives unsigned, and anything else stays signed.
    const int size = elem_bytes(v.code);
    int c = EXT_SIGNED;
    if (v.kind == BLOCK_CHAR_ARRAY)
        c = EXT_CHAR;
    else if (v.kind == BLOCK_LOGICAL_ARRAY)
        c = EXT_LOGICAL;
    else if (elem_is_float(v.code))
        c = elem_is_complex(v.code) ? EXT_COMPLEX : EXT_REAL;
    else if (v.code & ELEM_UNSIGNED)
        c = EXT_UNSIGNED;
    if (elem_size) *elem_size = size;
    if (cls) *cls = c;
}

// Writes only the outputs whose pointers are non-null. dims must have room for the value's ndims
// 4-byte extents. Values with no array view fail with ST_WRONG_TYPE.
int describe(ExtensionCallbacks* cb, const ValueDescriptor* d, uint64_t* payload, int* ndims,
             int32_t* dims, int* elem_size, int* cls, void** data) {
    // A typed null reports ndims 0, element size 0, class EXT_NULL and no data. dims is left
    // unwritten.
    if ((d->flags & kClassBits) == VALUE_TYPED && d->kind == BLOCK_NULL) {
        if (ndims) *ndims = 0;
        if (elem_size) *elem_size = 0;
        if (cls) *cls = EXT_NULL;
        if (data) *data = nullptr;
        return 1;
    }
    ArrayView v;
    if (!array_view_of(d, payload, &v)) return fail(cb, ST_WRONG_TYPE);
    if (ndims) *ndims = v.ndims;
    if (dims) std::memcpy(dims, v.dims, size_t(v.ndims) * 4);
    view_class(v, elem_size, cls);
    if (data) *data = v.data;
    return 1;
}

// List, struct and struct-array containers get their own reference kinds. Other container kinds,
// and values with no array view, become EXT_REF_NONE. Even so, descriptor and payload are kept in
// the reference.
ExtValueRef make_ref(const ValueDescriptor* d, uint64_t* payload) {
    ArrayView v;
    int32_t kind = EXT_REF_NONE;
    if ((d->flags & kClassBits) == VALUE_CONTAINER) {
        if (d->kind == CONTAINER_LIST) kind = EXT_REF_LIST;
        if (d->kind == CONTAINER_STRUCT) kind = EXT_REF_STRUCT;
        if (d->kind == CONTAINER_STRUCT_ARRAY) kind = EXT_REF_STRUCT_ARRAY;
    } else if (array_view_of(d, payload, &v)) {
        kind = EXT_REF_ARRAY;
    }
    return ExtValueRef{kind, d, payload};
}

ExtValueRef record_ref(uint64_t* record) {
    // A stored record begins with two 64-bit words laid out as a value descriptor, flags, size,
    // kind and name, followed by its payload.
    return make_ref(reinterpret_cast<const ValueDescriptor*>(record), record + 2);
}

const ValueDescriptor* ref_descriptor(const ExtValueRef* ref) {
    return static_cast<const ValueDescriptor*>(ref->descriptor);
}

// The records of a container reference: their number (fields of a struct,
// elements otherwise), fields per element and the first.
int ref_records(ExtensionCallbacks* cb, const ExtValueRef* ref, int32_t want, int64_t* count,
                int32_t* fields, uint64_t** first) {
    // The reference kind must equal `want` exactly. A struct's records are its fields, so its
    // count is replaced by the field count. A list's or struct array's count stays the element
    // count.
    if (ref == nullptr || ref->kind != want) return fail(cb, ST_WRONG_TYPE);
    auto* payload = static_cast<uint64_t*>(ref->data);
    if (int st = container_info(payload, fields, ref_descriptor(ref), '?', nullptr, nullptr, count,
                                first))
        return fail(cb, st);
    if (want == EXT_REF_STRUCT) *count = *fields;
    return 1;
}

uint64_t* skip(uint64_t* r, int64_t n) {
    // Walks record by record, so reaching record n costs n steps.
    for (; n > 0; --n)
        r = record_next(r);
    return r;
}

// Record i (1-based) of a list or of the fields of a struct; null, with the
// code in the callback record, when there is none.
uint64_t* ref_record(ExtensionCallbacks* cb, const ExtValueRef* ref, int32_t kind, int64_t i) {
    int64_t count;
    int32_t fields;
    uint64_t* first;
    if (!ref_records(cb, ref, kind, &count, &fields, &first)) return nullptr;
    // i is 1-based: i = 1 gives the first record unskipped. Zero, negative or too-large indices
    // give ST_INDEX_OUT_OF_RANGE; a wrong kind fails earlier with ST_WRONG_TYPE.
    if (i >= 1 && i <= count) return skip(first, i - 1);
    fail(cb, ST_INDEX_OUT_OF_RANGE);
    return nullptr;
}

// The record named `name` among n records from r; null when none.
uint64_t* find_named(EngineContext* ctx, uint64_t* r, int64_t n, const char* name) {
    // The name is only looked up, never interned. A name with no symbol id cannot label any
    // record, so the search ends at once. At most kName32 bytes of the name are read.
    const int32_t id = sym_find(ctx, name, int(strnlen(name, kName32)));
    if (id == 0) return nullptr;
    for (int64_t i = 0; i < n; ++i, r = record_next(r))
        if (reinterpret_cast<const ValueRecord*>(r)->name == id) return r;
    return nullptr;
}

// Replaces the value of the field record `field` of the struct on top by
// the value at `position`, in place: the records behind it move by the
// difference in size.
int replace_field(EngineContext* ctx, uint64_t* field, int position) {
    // Example: a field holding 3 units replaced by a 5-unit value gives delta 2. The records
    // behind the field move up 2 units, the struct's size grows by 2 and data_top by 2.
    const ValueDescriptor* v = value_desc(ctx, position);
    const uint64_t* from = value_payload(ctx, position);
    auto* r = reinterpret_cast<ValueRecord*>(field);
    const int64_t delta = int64_t(v->size) - r->size;
    uint64_t* end = ctx->data_base + ctx->data_top;
    uint64_t* tail = field + 2 + r->size;
    // Growth is checked against data_cap, which the Scope has lowered, so a larger value cannot
    // spread into taken scratch. A shrinking value needs no check.
    if (delta > 0 && int64_t(ctx->data_top) + delta >= ctx->data_cap) return ST_DATA_OVERFLOW;
    // The tail moves first so a larger value has room. Both callers keep the source value below
    // the struct on top, so this move does not disturb it.
    std::memmove(tail + delta, tail, size_t(end - tail) * 8);
    std::memmove(field + 2, from, size_t(v->size) * 8);
    *r = ValueRecord{v->flags, v->size, v->kind, r->name};
    // Position 0 must be the struct that holds the field, since its size absorbs the change.
    value_desc(ctx, 0)->size += int32_t(delta);
    ctx->data_top += int32_t(delta);
    return 0;
}

// Sets field `name` of the struct under the top value to the top value,
// replacing the field's value when it exists; the top value goes.
int set_field(EngineContext* ctx, const char* name) {
    int32_t id;
    // The field name is interned here, so a new name gets an id that struct_set_field can use.
    if (int st = sym_intern(ctx, name, int(strnlen(name, kName32 + 1)), kName32, &id)) return st;
    if (!value_is_struct(ctx, 1)) return ST_WRONG_TYPE;
    // Brings the struct to the top, leaving the new value at position 1, so its fields can be
    // searched and resized in place.
    roll_to_top(ctx, 1);
    int64_t count;
    int32_t fields;
    uint64_t* first;
    int st = arg_get_container(ctx, 0, 's', nullptr, nullptr, &count, &fields, &first);
    uint64_t* r = first;
    int64_t k = 0;
    while (st == 0 && k < fields && reinterpret_cast<const ValueRecord*>(r)->name != id) {
        r = record_next(r);
        ++k;
    }
    if (st == 0 && k < fields) st = replace_field(ctx, r, 1);
    // On any failure the stack is rolled back to its order at entry, with the value on top of the
    // struct.
    if (st) {
        roll_back_to(ctx, 1);
        return st;
    }
    // An existing field was overwritten in place, so only the value copy at position 1 is removed.
    if (k < fields) return stack_drop_below(ctx, 1, 1);
    roll_back_to(ctx, 1);
    // For a field the struct lacks, the original order is restored and the engine adds the field
    // from the top value.
    return struct_set_field(ctx, id);
}

// The callbacks, in record order.

int cb_get_matrix(ExtensionCallbacks* cb, int i, int32_t* rows, int32_t* cols, double** re,
                  double** im) {
    // An index outside 1..nargin reports ST_TOO_FEW_INPUTS. The engine's own status for a wrong
    // type passes through result.
    const int p = arg_position(cb, i);
    if (p < 0) return fail(cb, ST_TOO_FEW_INPUTS);
    return result(cb, arg_get_matrix(engine_of(cb), p, rows, cols, re, im));
}

int cb_get_string(ExtensionCallbacks* cb, int i, char** text, int32_t* len) {
    const int p = arg_position(cb, i);
    if (p < 0) return fail(cb, ST_TOO_FEW_INPUTS);
    return result(cb, arg_get_string8(engine_of(cb), p, text, len));
}

int cb_push_matrix(ExtensionCallbacks* cb, int32_t m, int32_t n, double** re, double** im) {
    return push_output(cb, [&](EngineContext* ctx) { return push_matrix(ctx, m, n, re, im); });
}

int cb_push_string_buffer(ExtensionCallbacks* cb, int32_t* n, char** buffer) {
    if (cb->pending >= 0) return fail(cb, ST_ILLEGAL);
    Scope s(cb);
    // Any negative request is passed as -1. The engine writes back the units it reserved, which
    // the library receives in *n.
    int32_t units = *n < 0 ? -1 : *n;
    uint16_t* data;
    if (!pushed(cb, push_string_buffer(s.ctx(), &units, &data))) return 0;
    // Each byte becomes one character: a buffer of n units takes n bytes.
    *n = units;
    *buffer = reinterpret_cast<char*>(data);
    // From here until cb_finish_string, every other stack-changing callback fails with ST_ILLEGAL.
    // The push is already counted as an output.
    cb->pending = units;
    return 1;
}

int cb_finish_string(ExtensionCallbacks* cb) {
    if (cb->pending < 0) return fail(cb, ST_ILLEGAL);
    Scope s(cb);
    // The length handed over is the one recorded at push time. If finishing fails, pending stays
    // set and the buffer remains open.
    if (int st = top_finish_string8(s.ctx(), cb->pending)) return fail(cb, st);
    cb->pending = -1;
    return 1;
}

void* cb_take_scratch(ExtensionCallbacks* cb, int64_t n) {
    // Requests round up to whole 8-byte units: 13 bytes take 16.
    const int64_t bytes = (n + 7) & ~int64_t(7);
    if (n < 0 || bytes > cb->scratch_bytes) {
        cb->last_error = ST_DATA_OVERFLOW;
        return nullptr;
    }
    cb->scratch_bytes -= bytes;
    // Blocks come from the end of the free scratch, so the free part keeps its start next to the
    // stack top. For example, 200 bytes less 16 leaves 184, and the block starts at scratch + 184.
    return cb->scratch + cb->scratch_bytes;
}

int cb_print_line(ExtensionCallbacks* cb, const char* text) {
    Scope s(cb);
    // Errors are returned as the write status rather than through fail, so last_error is not set.
    // The text goes to descriptor 1 followed by that descriptor's line end.
    if (int st = io_write(s.ctx(), 1, text, -1)) return st;
    return io_write_newline(s.ctx(), 1);
}

// Reads the argument without a Scope because it changes nothing on the stack.
int cb_arg_info(ExtensionCallbacks* cb, int i, int* ndims, int32_t* dims, int* elem_size, int* cls,
                void** data) {
    const int p = arg_position(cb, i);
    if (p < 0) return fail(cb, ST_TOO_FEW_INPUTS);
    EngineContext* ctx = engine_of(cb);
    return describe(cb, value_desc(ctx, p), value_payload(ctx, p), ndims, dims, elem_size, cls,
                    data);
}

// Elements of the dimension given as -1 that fit: the room up to the scratch
// taken, less the array's header and the unit that stays free, divided by
// the bytes per step of that dimension.
int fitting_count(ExtensionCallbacks* cb, int ndims, int32_t* dims, int at, int64_t element_bytes,
                  bool plain) {
    EngineContext* ctx = engine_of(cb);
    int32_t trial[kMaxDims];
    std::memcpy(trial, dims, size_t(ndims) * 4);
    trial[at] = 1;
    int64_t step;
    // step is the element count of one slice along the open dimension, the product of the other
    // extents. An empty or overflowing product fails with ST_BAD_SIZE.
    if (extents_product(trial, ndims, &step) || step == 0) return fail(cb, ST_BAD_SIZE);
    trial[at] = 2; // kept by the normalisation, as the count will be
    int32_t nd[kMaxDims];
    const int n = normalise_dims(ndims, trial, nd);
    // Plain doubles of at most two dimensions need no header units; other arrays need
    // array_header_units for their normalised rank.
    const int64_t header = plain && n <= 2 ? 0 : array_header_units(n);
    // The later push needs descriptor room. Checking it here keeps the count from promising an
    // array whose push would fail.
    if (int64_t(ctx->desc_top) + 4 > ctx->desc_cap) return fail(cb, ST_STACK_OVERFLOW);
    const int64_t room = (cb->scratch + cb->scratch_bytes -
                          reinterpret_cast<uint8_t*>(ctx->data_base + ctx->data_top)) /
                             8 -
                         1 - header;
    // Example: dims {3, -1} of 8-byte reals with the scratch end 1000 bytes above the top give
    // room 125 - 1 = 124 units and count 992 / 24 = 41. Nothing is pushed and the output count is
    // unchanged.
    const int64_t count = room <= 0 ? 0 : 8 * room / (step * element_bytes);
    dims[at] = int32_t(std::min<int64_t>(count, INT32_MAX));
    return 1;
}

int cb_push_typed_array(ExtensionCallbacks* cb, int ndims, int32_t* dims, int elem_size, int cls,
                        void** data) {
    if (cb->pending >= 0) return fail(cb, ST_ILLEGAL);
    Scope s(cb);
    EngineContext* ctx = s.ctx();
    // A null request ignores element size and dimensions.
    if (cls == EXT_NULL) return pushed(cb, push_null_value(ctx));
    const bool ints = (cls == EXT_SIGNED || cls == EXT_UNSIGNED) &&
                      (elem_size == 1 || elem_size == 2 || elem_size == 4 || elem_size == 8);
    const bool floats =
        (cls == EXT_REAL || cls == EXT_COMPLEX) && (elem_size == 8 || elem_size == 4);
    // Accepted pairs are integers of 1, 2, 4 or 8 bytes, reals and complexes of 4 or 8 bytes per
    // part, 2-byte chars and 1-byte logicals. Everything else fails with ST_ILLEGAL.
    if (!ints && !floats && !(cls == EXT_CHAR && elem_size == 2) &&
        !(cls == EXT_LOGICAL && elem_size == 1))
        return fail(cb, ST_ILLEGAL);
    if (ndims < 0 || ndims > kMaxDims || (ndims > 0 && dims == nullptr))
        return fail(cb, ST_TOO_LARGE);
    int open = -1;
    // A single extent of -1 turns the call into a size query answered by fitting_count. A second
    // -1 fails with ST_BAD_SIZE.
    for (int k = 0; k < ndims; ++k) {
        if (dims[k] != -1) continue;
        if (open >= 0) return fail(cb, ST_BAD_SIZE);
        open = k;
    }
    // A complex element holds two parts, so a 4-byte complex counts 8 bytes per element.
    const int64_t element_bytes = int64_t(elem_size) * (cls == EXT_COMPLEX ? 2 : 1);
    if (open >= 0)
        return fitting_count(cb, ndims, dims, open, element_bytes, floats && elem_size == 8);
    void* im = nullptr;
    void** want_im = cls == EXT_COMPLEX ? &im : nullptr;
    int st;
    if (floats && elem_size == 8)
        st = push_ndarray(ctx, ndims, dims, reinterpret_cast<double**>(data),
                          reinterpret_cast<double**>(want_im));
    else if (floats)
        st = push_single_ndarray(ctx, ndims, dims, reinterpret_cast<float**>(data),
                                 reinterpret_cast<float**>(want_im));
    else if (ints)
        st = push_int_array(ctx, ndims, dims, elem_size, cls == EXT_UNSIGNED, data);
    else if (cls == EXT_CHAR)
        st = push_char_array(ctx, ndims, dims, reinterpret_cast<uint16_t**>(data));
    else
        st = push_logical_array(ctx, ndims, dims, reinterpret_cast<uint8_t**>(data));
    return pushed(cb, st);
}

// The reference points into the stack and stays valid only until the next callback that changes
// it. A value of no supported kind still succeeds, with kind EXT_REF_NONE.
int cb_get_value_ref(ExtensionCallbacks* cb, int i, ExtValueRef* ref) {
    const int p = arg_position(cb, i);
    if (p < 0) return fail(cb, ST_TOO_FEW_INPUTS);
    EngineContext* ctx = engine_of(cb);
    *ref = make_ref(value_desc(ctx, p), value_payload(ctx, p));
    return 1;
}

int cb_ref_matrix(ExtensionCallbacks* cb, const ExtValueRef* ref, int* ndims, int32_t* dims,
                  int* elem_size, int* cls, void** data) {
    if (ref == nullptr || ref->kind != EXT_REF_ARRAY) return fail(cb, ST_WRONG_TYPE);
    return describe(cb, ref_descriptor(ref), static_cast<uint64_t*>(ref->data), ndims, dims,
                    elem_size, cls, data);
}

int cb_ref_count(ExtensionCallbacks* cb, const ExtValueRef* ref, int64_t* n) {
    int32_t fields;
    uint64_t* first;
    // Kinds from EXT_REF_LIST upward are containers. Passing the reference's own kind as `want`
    // makes the kind check pass, and a struct reports its field count.
    if (ref == nullptr || ref->kind < EXT_REF_LIST) return fail(cb, ST_WRONG_TYPE);
    return ref_records(cb, ref, ref->kind, n, &fields, &first);
}

int cb_ref_list_item(ExtensionCallbacks* cb, const ExtValueRef* ref, int64_t i, ExtValueRef* item) {
    uint64_t* r = ref_record(cb, ref, EXT_REF_LIST, i);
    if (r == nullptr) return 0;
    *item = record_ref(r);
    return 1;
}

// i is the 1-based field index. The name is cut to kName32 - 1 bytes and NUL-terminated, so the
// buffer needs kName32 bytes. An id of 0 or a failed lookup yields an empty name.
int cb_ref_field_name(ExtensionCallbacks* cb, const ExtValueRef* ref, int i, char* buffer32) {
    const uint64_t* r = ref_record(cb, ref, EXT_REF_STRUCT, i);
    if (r == nullptr) return 0;
    const char* text = "";
    int len = 0;
    const int32_t id = reinterpret_cast<const ValueRecord*>(r)->name;
    if (id != 0 && sym_name(engine_of(cb), id, &text, &len) != 0) len = 0;
    len = std::min(len, kName32 - 1);
    std::memcpy(buffer32, text, size_t(len));
    buffer32[len] = 0;
    return 1;
}

int cb_ref_field(ExtensionCallbacks* cb, const ExtValueRef* ref, const char* name,
                 ExtValueRef* item) {
    int64_t count;
    int32_t fields;
    uint64_t* first;
    if (!ref_records(cb, ref, EXT_REF_STRUCT, &count, &fields, &first)) return 0;
    // Both an unknown name and a name never interned give ST_UNDEFINED_FIELD.
    uint64_t* r = find_named(engine_of(cb), first, count, name);
    if (r == nullptr) return fail(cb, ST_UNDEFINED_FIELD);
    *item = record_ref(r);
    return 1;
}

int cb_ref_array_field(ExtensionCallbacks* cb, const ExtValueRef* ref, int64_t i, const char* name,
                       ExtValueRef* item) {
    int64_t count;
    int32_t fields;
    uint64_t* first;
    if (!ref_records(cb, ref, EXT_REF_STRUCT_ARRAY, &count, &fields, &first)) return 0;
    if (i < 1 || i > count) return fail(cb, ST_INDEX_OUT_OF_RANGE);
    // Elements store their fields one after another. With 3 fields, element 2 starts after
    // skipping 3 records.
    uint64_t* r = find_named(engine_of(cb), skip(first, (i - 1) * fields), fields, name);
    if (r == nullptr) return fail(cb, ST_UNDEFINED_FIELD);
    *item = record_ref(r);
    return 1;
}

int cb_push_null(ExtensionCallbacks* cb) {
    return push_output(cb, push_null_value);
}

int cb_push_empty_list(ExtensionCallbacks* cb) {
    return push_output(cb, push_empty_list);
}

// A change of the outputs pushed: the top `needed` values must be outputs.
int outputs_change(ExtensionCallbacks* cb, int needed) {
    // Requiring `needed` values pushed by this call keeps these operations from consuming the
    // call's arguments.
    if (cb->pending >= 0 || cb->pushed < needed) return fail(cb, ST_ILLEGAL);
    return 1;
}

int cb_list_append(ExtensionCallbacks* cb) {
    if (!outputs_change(cb, 2)) return 0;
    Scope s(cb);
    if (int st = list_append_top(s.ctx())) return fail(cb, st);
    // The top two outputs became one list, so one output fewer is counted.
    cb->pushed -= 1;
    return 1;
}

int cb_push_empty_struct(ExtensionCallbacks* cb) {
    return push_output(cb, push_empty_struct);
}

int cb_struct_set_field(ExtensionCallbacks* cb, const char* name) {
    if (!outputs_change(cb, 2)) return 0;
    Scope s(cb);
    if (int st = set_field(s.ctx(), name)) return fail(cb, st);
    // The value merged into the struct below it, leaving one output.
    cb->pushed -= 1;
    return 1;
}

int cb_struct_array_from_list(ExtensionCallbacks* cb, int ndims, const int32_t* dims) {
    if (!outputs_change(cb, 1)) return 0;
    Scope s(cb);
    if (int st = top_struct_list_to_array(s.ctx())) return fail(cb, st);
    // Reshaping is optional and happens only with at least one extent given. If the reshape fails,
    // the converted value stays on the stack and is still counted.
    if (ndims >= 1 && dims != nullptr)
        return result(cb, top_reshape_container(s.ctx(), ndims, dims));
    return 1;
}

int cb_write_text(ExtensionCallbacks* cb, int fd, const char* text, int len, int by_lines) {
    Scope s(cb);
    EngineContext* ctx = s.ctx();
    if (len < 0) len = int(std::strlen(text));
    // With by_lines 0, or for descriptors 4 and 5, the text is written in one piece, newline bytes
    // included.
    if (!by_lines || fd == 4 || fd == 5) return result(cb, io_write(ctx, fd, text, len));
    // Each line separately, with the line end of the descriptor's back-end.
    for (int at = 0; at < len;) {
        const auto* nl = static_cast<const char*>(std::memchr(text + at, '\n', size_t(len - at)));
        const int end = nl ? int(nl - text) : len;
        if (int st = io_write(ctx, fd, text + at, end - at)) return fail(cb, st);
        if (nl)
            if (int st = io_write_newline(ctx, fd)) return fail(cb, st);
        at = end + 1;
    }
    return 1;
}

int cb_raise_error(ExtensionCallbacks* cb, const char* identifier, const char* message) {
    Scope s(cb);
    // Always returns 0, storing whatever err_raise_id returns in last_error.
    return fail(cb, err_raise_id(s.ctx(), identifier, -1, message, -1));
}

int cb_get_scalar(ExtensionCallbacks* cb, int i, double* re, double* im) {
    const int p = arg_position(cb, i);
    if (p < 0) return fail(cb, ST_TOO_FEW_INPUTS);
    ArrayView v;
    // Only numeric arrays qualify; char and logical arrays fail with ST_WRONG_ARG_TYPE even with
    // one element.
    if (!array_view(engine_of(cb), p, &v) || v.kind == BLOCK_CHAR_ARRAY ||
        v.kind == BLOCK_LOGICAL_ARRAY)
        return fail(cb, ST_WRONG_ARG_TYPE);
    if (v.count != 1) return fail(cb, ST_NON_SCALAR);
    double x = 0, y = 0;
    // Integers convert through int_elem_double with imaginary part 0. Otherwise the element size
    // chooses double or single reading, and a complex value's imaginary part follows its real
    // part.
    if (elem_is_int(v.code)) {
        x = int_elem_double(v.data, v.code);
    } else if (elem_bytes(v.code) == 8) {
        std::memcpy(&x, v.data, 8);
        if (elem_is_complex(v.code)) std::memcpy(&y, v.data + 8, 8);
    } else {
        float f = 0, g = 0;
        std::memcpy(&f, v.data, 4);
        if (elem_is_complex(v.code)) std::memcpy(&g, v.data + 4, 4);
        x = f;
        y = g;
    }
    if (re) *re = x;
    if (im) *im = y;
    return 1;
}

int cb_push_block(ExtensionCallbacks* cb, int32_t n, void** data) {
    if (cb->pending >= 0) return fail(cb, ST_ILLEGAL);
    if (n < 0) return fail(cb, ST_TOO_LARGE);
    Scope s(cb);
    void* p;
    // The block is n + 4 bytes with the length in its first 4 bytes. For n = 10 it takes 14 bytes,
    // and the library writes at offset 4.
    if (!pushed(cb, push_object_block(s.ctx(), int64_t(n) + 4, &p))) return 0;
    std::memcpy(p, &n, 4);
    if (data) *data = static_cast<uint8_t*>(p) + 4;
    return 1;
}

int cb_get_block(ExtensionCallbacks* cb, int i, int32_t* n, void** data) {
    const int p = arg_position(cb, i);
    if (p < 0) return fail(cb, ST_TOO_FEW_INPUTS);
    int64_t bytes;
    void* payload;
    if (int st = arg_get_own_object(engine_of(cb), p, &bytes, &payload)) return fail(cb, st);
    int32_t size;
    std::memcpy(&size, payload, 4);
    // The stored length must fit the block after its 4-byte prefix; otherwise the block is not of
    // this layout and fails with ST_WRONG_TYPE.
    if (bytes < 4 || size < 0 || size > bytes - 4) return fail(cb, ST_WRONG_TYPE);
    if (n) *n = size;
    if (data) *data = static_cast<uint8_t*>(payload) + 4;
    return 1;
}

// Name/value pairs under the struct on top (each name deeper than its
// value) update existing fields; with n odd the struct lies under the n
// values, comes to the top and the value that was on top goes.
int cb_struct_update(ExtensionCallbacks* cb, int n) {
    // The struct and all n values must be outputs of this call.
    if (n < 0 || !outputs_change(cb, n + 1)) return 0;
    Scope s(cb);
    EngineContext* ctx = s.ctx();
    if (n % 2) {
        if (!value_is_struct(ctx, n)) return fail(cb, ST_WRONG_TYPE);
        // Example n = 3: struct under x (top), a, b becomes struct, a, b once x goes. One output
        // fewer is counted, and one pair remains.
        roll_to_top(ctx, n);
        stack_drop_below(ctx, 1, 1);
        cb->pushed -= 1;
        n -= 1;
    }
    if (!value_is_struct(ctx, 0)) return fail(cb, ST_WRONG_TYPE);
    for (int pair = 0; pair < n / 2; ++pair) {
        // Pair k has its name at n - 2k and its value just above at n - 2k - 1. With n = 4, the
        // names are at 4 and 2 and the values at 3 and 1.
        const int name_at = n - 2 * pair;
        char name[kName32 + 1];
        int32_t len;
        if (int st = arg_get_string8_copy(ctx, name_at, name, sizeof name, &len))
            return fail(cb, st == ST_TOO_LARGE ? ST_NAME_TOO_LONG : st);
        name[len] = 0;
        int64_t count;
        int32_t fields;
        uint64_t* first;
        if (int st = arg_get_container(ctx, 0, 's', nullptr, nullptr, &count, &fields, &first))
            return fail(cb, st);
        uint64_t* r = find_named(ctx, first, fields, name);
        // Only existing fields are updated; an unknown name fails with ST_UNKNOWN_OPTION. Pairs
        // applied before the failure keep their values.
        if (r == nullptr) return fail(cb, ST_UNKNOWN_OPTION);
        if (int st = replace_field(ctx, r, name_at - 1)) return fail(cb, st);
    }
    return 1;
}

int cb_push_complex(ExtensionCallbacks* cb, double re, double im) {
    return push_output(cb, [&](EngineContext* ctx) { return push_complex(ctx, re, im); });
}

int cb_push_logical(ExtensionCallbacks* cb, int b) {
    return push_output(cb, [&](EngineContext* ctx) {
        const int32_t dims[2] = {1, 1};
        uint8_t* data;
        if (int st = push_logical_array(ctx, 2, dims, &data)) return st;
        *data = uint8_t(b);
        return 0;
    });
}

int cb_poll_break(ExtensionCallbacks* cb) {
    // A pending break gives 0 with ST_HALTED; otherwise 1. The stack is untouched.
    return poll_break(engine_of(cb)) ? fail(cb, ST_HALTED) : 1;
}

// Positions of arguments i and j + 1 to nargin, counted before any output.
bool export_range(ExtensionCallbacks* cb, int i, int j, int* position, int* count) {
    // Exporting works only before any output is pushed. Pushed outputs give ST_ILLEGAL; bad bounds
    // give ST_TOO_FEW_INPUTS.
    if (cb->pushed != 0 || i < 1 || i > cb->nargin || j < i || j > cb->nargin) {
        fail(cb, cb->pushed != 0 ? ST_ILLEGAL : ST_TOO_FEW_INPUTS);
        return false;
    }
    *position = cb->nargin - i;
    *count = cb->nargin - j;
    return true;
}

int cb_arg_sizes(ExtensionCallbacks* cb, int i, int j, int64_t* bytes) {
    int position, count;
    if (!export_range(cb, i, j, &position, &count)) return 0;
    if (int st = ext_args_size(engine_of(cb), position, count, bytes)) return fail(cb, st);
    *bytes += int64_t(sizeof(DeferApi));
    return 1;
}

int cb_arg_refs(ExtensionCallbacks* cb, int i, int j, void* out) {
    int position, count;
    if (!export_range(cb, i, j, &position, &count)) return 0;
    auto* api = static_cast<DeferApi*>(out);
    // out must hold the bytes cb_arg_sizes reported. The DeferApi comes first and the records
    // start right after it.
    return result(cb, ext_export_args(engine_of(cb), position, count, api, api + 1));
}

int cb_reverse_outputs(ExtensionCallbacks* cb) {
    if (cb->pending >= 0) return fail(cb, ST_ILLEGAL);
    // Reverses the order of all outputs pushed so far; the count is unchanged.
    return result(cb, stack_reverse(engine_of(cb), cb->pushed));
}

int cb_named_block(ExtensionCallbacks* cb, const char* name, int32_t size, void** data) {
    // The Scope matters because a named block can move data_base up, and its destructor shrinks
    // the capacity by that move.
    Scope s(cb);
    return result(cb, engine_named_block(s.ctx(), name, size, data));
}

} // namespace

// Fills the callbacks in the header's order with tags 62 and 63 and the engine pointer. Counts
// start at 0, pending at -1 for no open buffer, and scratch empty, so until scratch is set a Scope
// leaves no room above the current top.
void init_extension_callbacks(ExtensionCallbacks* record, EngineContext* ctx) {
    *record = ExtensionCallbacks{62,
                                 63,
                                 cb_get_matrix,
                                 cb_get_string,
                                 cb_push_matrix,
                                 cb_push_string_buffer,
                                 cb_finish_string,
                                 cb_take_scratch,
                                 cb_print_line,
                                 cb_arg_info,
                                 cb_push_typed_array,
                                 cb_get_value_ref,
                                 cb_ref_matrix,
                                 cb_ref_count,
                                 cb_ref_list_item,
                                 cb_ref_field_name,
                                 cb_ref_field,
                                 cb_ref_array_field,
                                 cb_push_null,
                                 cb_push_empty_list,
                                 cb_list_append,
                                 cb_push_empty_struct,
                                 cb_struct_set_field,
                                 cb_struct_array_from_list,
                                 cb_write_text,
                                 cb_raise_error,
                                 cb_get_scalar,
                                 cb_push_block,
                                 cb_get_block,
                                 cb_struct_update,
                                 cb_push_complex,
                                 cb_push_logical,
                                 cb_poll_break,
                                 cb_arg_sizes,
                                 cb_arg_refs,
                                 cb_reverse_outputs,
                                 cb_named_block,
                                 reinterpret_cast<OzmEngine*>(ctx),
                                 0,
                                 0,
                                 0,
                                 0,
                                 -1,
                                 0,
                                 nullptr,
                                 0};
}
