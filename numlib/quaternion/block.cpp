// The quaternion block: allocation and reading, and the room check that
// every builtin of the class makes before it changes the stacks.
#include <cstring>

#include "numlib/quaternion/quaternion.h"

namespace {

// Lays out quaternion blocks on the stack and reads them back. quaternion_alloc pushes a block,
// writes its header and dimensions, and returns a view whose w, x, y and z point at four
// consecutive runs of n doubles. quaternion_get and quaternion_get_dumped find a block and pass it
// through view_of, which rebuilds the same view only after checking the header against the payload
// size. quaternion_operand falls back to a double array's parts when the value is not a block.
// quaternion_check_room lets a builtin test a push before it changes anything.
constexpr int64_t kMaxPayloadBytes = 0x7fffffff;
// Room for a value's header besides its payload: an N-d array's header.
constexpr int64_t kHeaderSlack = 16;

struct Header {
    int32_t ndims, n, h;
};

} // namespace

// Each push gets kHeaderSlack extra units for its header, so 3 pushes of 10 units in all ask for
// 10 + 3 * 16 = 58.
int quaternion_check_room(EngineContext* ctx, int pushes, int64_t units) {
    if (units < 0 || units > kMaxPayloadBytes / 8) return ST_TOO_LARGE;
    return stack_check_room(ctx, pushes, units + kHeaderSlack * pushes);
}

int quaternion_alloc(EngineContext* ctx, int ndims, const int32_t* dims, QuaternionView* q) {
    int32_t d[kMaxDims] = {1, 1};
    int nd = 2;
    if (dims != nullptr) {
        if (ndims < 0 || ndims > kMaxDims) return ST_TOO_LARGE;
        for (int k = 0; k < ndims; ++k) {
            if (dims[k] < 0) return ST_TOO_LARGE;
            d[k] = dims[k];
        }
        // Fewer than two dimensions keep the 1s that d starts with, and trailing 1s past the
        // second are dropped, so 1x3x1x1 is stored as 1x3 with nd 2.
        nd = ndims < 2 ? 2 : ndims;
        while (nd > 2 && d[nd - 1] == 1)
            --nd;
    }
    // For nd 2 this is 3 units (24 bytes), enough for the 12 header bytes and the 8 dimension
    // bytes.
    const int h = quaternion_header_units(nd);
    int64_t n;
    // Caps n so that the header plus four runs stay within kMaxPayloadBytes.
    if (int st = extents_product(d, nd, (kMaxPayloadBytes / 8 - h) / 4, &n)) return st;
    void* data;
    if (int st = push_object_block(ctx, 8 * (h + 4 * n), &data)) return st;
    auto* bytes = static_cast<uint8_t*>(data);
    // Only the header words are cleared; the four runs are left for the caller to fill.
    std::memset(bytes, 0, size_t(8 * h));
    const Header head{nd, int32_t(n), h};
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + sizeof head, d, size_t(nd) * 4);
    q->ndims = nd;
    std::memcpy(q->dims, d, sizeof d);
    q->n = n;
    auto* w = reinterpret_cast<double*>(bytes + 8 * h);
    q->w = w;
    q->x = w + n;
    q->y = w + 2 * n;
    q->z = w + 3 * n;
    return 0;
}

namespace {

// The block may come from a saved image: every count is checked against
// the payload before it is trusted.
int view_of(void* data, int64_t bytes, QuaternionView* q) {
    auto* p = static_cast<uint8_t*>(data);
    Header head;
    if (bytes < int64_t(sizeof head)) return ST_WRONG_TYPE;
    std::memcpy(&head, p, sizeof head);
    // An h that disagrees with the one computed from ndims is rejected, as are fewer than 2
    // dimensions, which quaternion_alloc never writes.
    if (head.ndims < 2 || head.ndims > kMaxDims || head.h != quaternion_header_units(head.ndims))
        return ST_WRONG_TYPE;
    int32_t d[kMaxDims] = {};
    std::memcpy(d, p + sizeof head, size_t(head.ndims) * 4);
    int64_t n;
    // The stored n must equal the product of the stored dimensions.
    if (extents_product(d, head.ndims, &n) != 0 || n != head.n) return ST_WRONG_TYPE;
    for (int k = 0; k < head.ndims; ++k)
        if (d[k] < 0) return ST_WRONG_TYPE;
    // The payload must hold the header and all four runs before any pointer into it is formed.
    if (8 * (head.h + 4 * n) > bytes) return ST_WRONG_TYPE;
    q->ndims = head.ndims;
    std::memcpy(q->dims, d, sizeof d);
    q->n = n;
    auto* w = reinterpret_cast<double*>(p + 8 * head.h);
    q->w = w;
    q->x = w + n;
    q->y = w + 2 * n;
    q->z = w + 3 * n;
    return 0;
}

} // namespace

int quaternion_get(EngineContext* ctx, int position, QuaternionView* q) {
    int64_t bytes;
    void* data;
    if (int st = arg_get_own_object(ctx, position, &bytes, &data)) return st;
    return view_of(data, bytes, q);
}

int quaternion_get_dumped(EngineContext* ctx, QuaternionView* q) {
    int64_t bytes;
    void* data;
    if (int st = dump_get_own_object(ctx, &bytes, &data)) return st;
    return view_of(data, bytes, q);
}

int quaternion_operand(EngineContext* ctx, int position, QuaternionView* q, bool* is_quaternion) {
    *is_quaternion = quaternion_get(ctx, position, q) == 0;
    if (*is_quaternion) return 0;
    double *re, *im;
    if (int st = arg_get_ndarray(ctx, position, &q->ndims, q->dims, &q->n, &re, &im)) return st;
    q->w = re;
    // x is the imaginary run or null for a real array; y and z are null, and callers must treat
    // null parts as zeros.
    q->x = im;
    q->y = q->z = nullptr;
    return 0;
}
