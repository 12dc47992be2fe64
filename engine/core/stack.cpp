// The two stacks: descriptors (three words per value) and payloads (8-byte
// units), pushed, found and rearranged in place.
//
// Room rule: most pushes keep one descriptor word and one data unit free;
// push_value_record, push_null_value and stack_dup may fill either stack
// exactly, push_matrix the data stack. A failed push leaves both unchanged.
#include <algorithm>
#include <cstring>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/engine.h"

namespace {

// push_block rejects byte counts above this before rounding them to 8-byte units, so the unit
// count and the padding arithmetic stay within int32_t.
constexpr int64_t kMaxPayloadBytes = 0x7fffffff;

// KEEP_SPARE fails unless at least one word or unit stays free after the push; MAY_FILL lets the
// push reach the capacity exactly.
enum Room { KEEP_SPARE, MAY_FILL };

// Example: desc_top 27, desc_cap 30, words 3 gives top 30, which fails under KEEP_SPARE and passes
// under MAY_FILL. A failure records no growth request.
int check_desc(const EngineContext* ctx, int64_t words, Room room) {
    int64_t top = int64_t(ctx->desc_top) + words;
    bool full = room == KEEP_SPARE ? top >= ctx->desc_cap : top > ctx->desc_cap;
    return full ? ST_STACK_OVERFLOW : 0;
}

// Unlike check_desc, a failure goes through data_short_of, which stores in grow_bytes how much the
// host must add before a retry.
int check_data(EngineContext* ctx, int64_t units, Room room) {
    int64_t top = int64_t(ctx->data_top) + units;
    bool full = room == KEEP_SPARE ? top >= ctx->data_cap : top > ctx->data_cap;
    return full ? data_short_of(ctx, units) : 0;
}

// Writes a descriptor and claims the payload; room was checked by the caller.
uint64_t* commit(EngineContext* ctx, uint32_t flags, int32_t size, int32_t kind) {
    // The three descriptor words are flags, size in units, and kind. The payload starts at the old
    // data_top and is left unwritten for the caller to fill.
    int32_t* d = ctx->desc_base + ctx->desc_top;
    d[0] = int32_t(flags);
    d[1] = size;
    d[2] = kind;
    ctx->desc_top += 3;
    uint64_t* payload = ctx->data_base + ctx->data_top;
    ctx->data_top += size;
    return payload;
}

int push_value(EngineContext* ctx, uint32_t flags, int32_t size, int32_t kind, Room desc_room,
               Room data_room, uint64_t** payload) {
    // Both checks come before commit, so a failed push leaves both stacks and their tops
    // unchanged.
    if (int st = check_desc(ctx, 3, desc_room)) return st;
    if (int st = check_data(ctx, size, data_room)) return st;
    uint64_t* p = commit(ctx, flags, size, kind);
    if (payload) *payload = p;
    return 0;
}

// Units taken by the payloads of the values at positions first..first+n-1.
int64_t payload_units(EngineContext* ctx, int first, int n) {
    // Position 0 is the top value. Summing the sizes of the values above a position locates its
    // payload, because payloads are packed with no gaps.
    int64_t units = 0;
    for (int i = first; i < first + n; ++i)
        units += value_desc(ctx, i)->size;
    return units;
}

// The k deepest of the top n values come to the top, in order.
void rotate_top(EngineContext* ctx, int n, int k) {
    // Example: top A (1 unit), then B (2), then C (3), with n=3 and k=1. all is 6 and deep is 3,
    // and memory C B A becomes B A C. Data and descriptors are rotated by the same counts, so they
    // stay paired.
    int64_t all = payload_units(ctx, 0, n);
    int64_t deep = payload_units(ctx, n - k, k);
    uint64_t* first = ctx->data_base + ctx->data_top - all;
    std::rotate(first, first + deep, first + all);
    int32_t* d = ctx->desc_base + ctx->desc_top - 3 * n;
    std::rotate(d, d + 3 * k, d + 3 * n);
}

} // namespace

ValueDescriptor* value_descriptor(EngineContext* ctx, int position) {
    return value_desc(ctx, position);
}

uint64_t* value_payload(EngineContext* ctx, int position) {
    // Example: with sizes 1 and 2 at positions 0 and 1, position 1 starts 3 units below data_top.
    return ctx->data_base + ctx->data_top - payload_units(ctx, 0, position + 1);
}

int push_empty(EngineContext* ctx) {
    return push_value(ctx, 0, 0, 0, KEEP_SPARE, KEEP_SPARE, nullptr);
}

int push_null(EngineContext* ctx) {
    return push_value(ctx, VALUE_NONE, 0, 0, KEEP_SPARE, KEEP_SPARE, nullptr);
}

int push_null_value(EngineContext* ctx) {
    return push_value(ctx, VALUE_TYPED, 0, BLOCK_NULL, MAY_FILL, MAY_FILL, nullptr);
}

bool value_is_null(EngineContext* ctx, int position) {
    const ValueDescriptor* d = value_desc(ctx, position);
    return (d->flags & VALUE_TYPED) && d->kind == BLOCK_NULL;
}

int push_named_arg_marker(EngineContext* ctx, int32_t name) {
    return push_value(ctx, VALUE_NAMED_ARG, 0, name, KEEP_SPARE, KEEP_SPARE, nullptr);
}

int push_marker64(EngineContext* ctx, int32_t n) {
    return push_value(ctx, VALUE_MARKER64, 0, n, KEEP_SPARE, KEEP_SPARE, nullptr);
}

bool value_is_marker64(EngineContext* ctx, int position, int32_t* n) {
    const ValueDescriptor* d = value_desc(ctx, position);
    if (!(d->flags & VALUE_MARKER64)) return false;
    if (n) *n = d->kind;
    return true;
}

int push_real(EngineContext* ctx, double x) {
    uint64_t* p;
    // A real is flags 0, one unit, kind 1, holding the raw bits of the double.
    if (int st = push_value(ctx, 0, 1, 1, KEEP_SPARE, KEEP_SPARE, &p)) return st;
    std::memcpy(p, &x, 8);
    return 0;
}

int push_inf(EngineContext* ctx) {
    return push_real(ctx, __builtin_inf());
}

int push_nan(EngineContext* ctx) {
    const uint64_t bits = 0xfff8000000000000ull;
    double x;
    std::memcpy(&x, &bits, 8);
    return push_real(ctx, x);
}

int push_complex(EngineContext* ctx, double re, double im) {
    // Room is checked for the complex form before the zero test, so a zero imaginary part still
    // needs two free data units.
    if (int st = check_desc(ctx, 3, KEEP_SPARE)) return st;
    if (int st = check_data(ctx, 2, KEEP_SPARE)) return st;
    if (im == 0) return push_real(ctx, re);
    uint64_t* p = commit(ctx, VALUE_COMPLEX, 2, 1);
    std::memcpy(p, &re, 8);
    std::memcpy(p + 1, &im, 8);
    return 0;
}

int push_bool(EngineContext* ctx, bool b) {
    // A 1-by-1 logical array: header {0x81, 2, 1, 1}, then one byte.
    uint64_t* p;
    if (int st = push_value(ctx, VALUE_TYPED, 3, BLOCK_LOGICAL_ARRAY, KEEP_SPARE, KEEP_SPARE, &p))
        return st;
    // The 16-byte header takes units 0 and 1 of the payload, and the logical byte goes in unit 2.
    uint32_t* h = reinterpret_cast<uint32_t*>(p);
    h[0] = ELEM_UINT8;
    h[1] = 2;
    h[2] = 1;
    h[3] = 1;
    // Assigning the whole unit also zeroes its other seven bytes.
    p[2] = b ? 1 : 0;
    return 0;
}

int push_matrix(EngineContext* ctx, int32_t m, int32_t n, double** re, double** im) {
    // An empty size gives a zero-unit value. *re then points at the free data top and must not be
    // written.
    if (m < 1 || n < 1) {
        uint64_t* p;
        if (int st = push_value(ctx, 0, 0, 0, KEEP_SPARE, MAY_FILL, &p)) return st;
        if (re) *re = reinterpret_cast<double*>(p);
        if (im) *im = nullptr;
        return 0;
    }
    double parts = im ? 2.0 : 1.0;
    // The check is done in double so that m*n cannot overflow int32_t first. For example, 50000 by
    // 50000 gives 2.5e9 and is rejected.
    if (double(m) * double(n) * parts > 2147483647.0) return ST_TOO_LARGE;
    int32_t count = m * n;
    int32_t size = im ? 2 * count : count;
    uint64_t* p;
    if (int st =
            push_value(ctx, im ? uint32_t(VALUE_COMPLEX) : 0u, size, n, KEEP_SPARE, MAY_FILL, &p))
        return st;
    if (re) *re = reinterpret_cast<double*>(p);
    if (im) *im = reinterpret_cast<double*>(p) + count;
    return 0;
}

int push_zeros(EngineContext* ctx, bool complex, int32_t m, int32_t n) {
    double* re;
    double* im = nullptr;
    if (int st = push_matrix(ctx, m, n, &re, complex ? &im : nullptr)) return st;
    // The size counts both parts, so a complex matrix is cleared whole. An empty matrix clears
    // zero bytes.
    std::memset(re, 0, size_t(value_desc(ctx, 0)->size) * 8);
    return 0;
}

int push_block(EngineContext* ctx, int64_t bytes, int32_t kind, void** data) {
    if (bytes < 0 || bytes > kMaxPayloadBytes) return ST_TOO_LARGE;
    // Example: 13 bytes round up to 2 units, and the memset clears bytes 13 to 15.
    int32_t size = int32_t((bytes + 7) / 8);
    uint64_t* p;
    if (int st = push_value(ctx, VALUE_TYPED, size, kind, KEEP_SPARE, KEEP_SPARE, &p)) return st;
    // Only the padding is cleared: a value popped and pushed again over the
    // same place keeps its bytes.
    std::memset(reinterpret_cast<uint8_t*>(p) + bytes, 0, size_t(int64_t(size) * 8 - bytes));
    if (data) *data = p;
    return 0;
}

int arg_get_block(EngineContext* ctx, int64_t* bytes, int position, int32_t* kind, void** data) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // Only values whose class bits equal VALUE_TYPED pass, so a typed value that also carries
    // other class bits is refused.
    if ((d->flags & kClassBits) != VALUE_TYPED) return ST_WRONG_TYPE;
    // The byte count is the padded length, a multiple of 8, not the count given to push_block.
    if (bytes) *bytes = int64_t(d->size) * 8;
    if (kind) *kind = d->kind;
    if (data) *data = value_payload(ctx, position);
    return 0;
}

int value_record_size(EngineContext* ctx, int position, int32_t* units) {
    *units = value_desc(ctx, position)->size + 2;
    return 0;
}

int value_to_record(EngineContext* ctx, int position, void* record) {
    const ValueDescriptor* d = value_desc(ctx, position);
    // The fourth header field is always written as zero.
    ValueRecord r{d->flags, d->size, d->kind, 0};
    std::memcpy(record, &r, sizeof r);
    std::memcpy(static_cast<uint8_t*>(record) + sizeof r, value_payload(ctx, position),
                size_t(d->size) * 8);
    return 0;
}

int push_value_record(EngineContext* ctx, const void* record) {
    ValueRecord r;
    std::memcpy(&r, record, sizeof r);
    // A negative size is refused before any room check. memmove lets the record lie in the free
    // data area that the payload is copied into.
    if (r.size < 0) return ST_TOO_LARGE;
    if (int st = check_desc(ctx, 3, MAY_FILL)) return st;
    if (int st = check_data(ctx, r.size, MAY_FILL)) return st;
    uint64_t* p = commit(ctx, r.flags, r.size, r.kind);
    std::memmove(p, static_cast<const uint8_t*>(record) + sizeof r, size_t(r.size) * 8);
    return 0;
}

// Both marks are counts, descriptor words and data units, to be compared later with the current
// tops. stack_drop_to takes the descriptor mark.
int32_t stack_mark(const EngineContext* ctx) {
    return ctx->desc_top;
}

int32_t data_mark(const EngineContext* ctx) {
    return ctx->data_top;
}

int data_free_space(EngineContext* ctx, int64_t* bytes, void** start) {
    if (bytes) *bytes = (int64_t(ctx->data_cap) - ctx->data_top) * 8;
    if (start) *start = ctx->data_base + ctx->data_top;
    return 0;
}

int data_short_of(EngineContext* ctx, int64_t units) {
    // Example: data_top 90, data_cap 100, 12 units requested gives 8*(90+12+1-100) = 24 bytes. The
    // +1 keeps the spare unit, and at least 8 bytes are always asked for.
    ctx->grow_bytes = 8 * std::max<int64_t>(int64_t(ctx->data_top) + units + 1 - ctx->data_cap, 1);
    return ST_DATA_OVERFLOW;
}

int64_t engine_take_grow_bytes(EngineContext* ctx) {
    const int64_t bytes = ctx->grow_bytes;
    // Reading clears the request, so each overflow's growth amount is taken once.
    ctx->grow_bytes = 0;
    return bytes;
}

int stack_check_room(EngineContext* ctx, int64_t pushes, int64_t units) {
    if (pushes < 0 || units < 0) return ST_TOO_LARGE;
    // Each push costs three descriptor words, and both checks keep one spare.
    if (int st = check_desc(ctx, 3 * pushes, KEEP_SPARE)) return st;
    return check_data(ctx, units, KEEP_SPARE);
}

int data_reserve_top(EngineContext* ctx, int32_t units, void** address) {
    if (units < 0) return ST_DATA_OVERFLOW;
    if (int st = check_data(ctx, units, MAY_FILL)) return st;
    // The region is the upper end of the free area, and data_top does not move. Later pushes fill
    // free space from below and can reach it.
    if (address) *address = ctx->data_base + ctx->data_cap - units;
    return 0;
}

int stack_drop_below(EngineContext* ctx, int keep, int remove) {
    // keep counts the top values that stay, and remove counts the values under them that go.
    if (remove < 1) return 0;
    if (keep == 0) {
        // Dropping the top values moves nothing.
        ctx->data_top -= int32_t(payload_units(ctx, 0, remove));
        ctx->desc_top -= 3 * remove;
        return 0;
    }
    int64_t kept = payload_units(ctx, 0, keep);
    int64_t removed = payload_units(ctx, keep, remove);
    uint64_t* top = ctx->data_base + ctx->data_top;
    // Example: keep A (1 unit) over removed B (2 units). A's payload moves down 2 units, and its
    // descriptor moves down 3 words.
    std::memmove(top - kept - removed, top - kept, size_t(kept) * 8);
    ctx->data_top -= int32_t(removed);
    int32_t* d = ctx->desc_base + ctx->desc_top;
    std::memmove(d - 3 * (keep + remove), d - 3 * keep, size_t(3 * keep) * 4);
    ctx->desc_top -= 3 * remove;
    return 0;
}

void stack_drop_to(EngineContext* ctx, int32_t desc_mark) {
    // The mark is in descriptor words, so the difference divided by 3 is the number of values
    // dropped from the top.
    if (ctx->desc_top > desc_mark) stack_drop_below(ctx, 0, (ctx->desc_top - desc_mark) / 3);
}

int stack_roll(EngineContext* ctx, int n, int k) {
    // Counts outside 1..n-1 leave the stack unchanged.
    if (k < 1 || k >= n) return 0;
    rotate_top(ctx, n, k);
    return 0;
}

int stack_move_top_under(EngineContext* ctx, int n) {
    if (n < 2) return 0;
    rotate_top(ctx, n, n - 1);
    return 0;
}

int stack_reverse(EngineContext* ctx, int n) {
    // Each pass sends the top value under the next a-1 values. Example: C B A becomes A C B, then
    // A B C.
    for (int a = n; a >= 2; --a)
        rotate_top(ctx, a, a - 1);
    return 0;
}

int stack_dup(EngineContext* ctx, int depth, int n) {
    if (n < 1) return 0;
    // Values from depth to depth+n-1 are copied onto the top in the same order. The source lies
    // wholly below data_top and the copy starts at data_top, so the two ranges never overlap.
    if (int st = check_desc(ctx, 3 * int64_t(n), MAY_FILL)) return st;
    int64_t above = payload_units(ctx, 0, depth);
    int64_t units = payload_units(ctx, depth, n);
    if (int st = check_data(ctx, units, MAY_FILL)) return st;
    uint64_t* top = ctx->data_base + ctx->data_top;
    std::memcpy(top, top - above - units, size_t(units) * 8);
    ctx->data_top += int32_t(units);
    int32_t* d = ctx->desc_base + ctx->desc_top;
    std::memcpy(d, d - 3 * (depth + n), size_t(3 * n) * 4);
    ctx->desc_top += 3 * n;
    return 0;
}
