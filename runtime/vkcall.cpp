// vkcall: a public handler of another instance, run in two halves. The
// first stores the data as the target's _xdata, makes the target the
// calling instance and posts the call of the handler's function; the
// second, entered when it returns, stores the outputs in the target. As in
// a handler call, the make handlers that compute the handler's missing
// inputs run first, each posted in the same way, their outputs stored when
// they return. Every call is guarded: when one fails, the builtin is called
// once more to make the caller the calling instance again. Either way the
// _xdata it stored is cleared, so that the target's later imports read
// their own text.
//
// While a call runs, the stacks hold, above the arguments, the state row
// [caller, target, handler position in region 2, nargin, position of the
// running make handler or -1] and the function.
#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/instance_builtins.h"

namespace {

constexpr int32_t kXdataCode = 38;
constexpr int32_t kMaxNameBytes = 256;

struct VkcallState {
    int32_t caller;
    int32_t target;
    int32_t position;
    int32_t nargin;
    int32_t make;
};
constexpr int32_t kStateWords = 5;

// The handler at `position` (words from the start of region 2), checked
// against the records in use: its output count and codes, and its function.
bool handler_at(InstanceBlockHeader* block, int32_t position, int32_t* n_out,
                const int32_t** outputs, const int32_t** function) {
    const int32_t* w = record_words(block);
    const int64_t fill = block->record_fill;
    if (position < 0 || int64_t(position) + 2 > fill) return false;
    const int32_t n_in = w[position], n = w[position + 1];
    if (n_in < 0 || n < 0 || int64_t(position) + 2 + n_in + n + 4 > fill) return false;
    *n_out = n;
    *outputs = w + position + 2;
    *function = w + position + 2 + n + n_in;
    return true;
}

int store_xdata(InstanceBlockHeader* block, int32_t target, int position) {
    EngineContext* ctx = block_engine(block);
    int32_t units = 0;
    if (int st = value_record_size(ctx, position, &units)) return st;
    uint8_t* data = nullptr;
    if (int st = var_store_set(block_region(block, 4), target, 0, kXdataCode, units, &data))
        return st;
    return data ? value_to_record(ctx, position, data) : 0;
}

// The caller is the calling instance again and the target's _xdata empty.
void end_call(InstanceBlockHeader* block, const VkcallState& s) {
    block->environment.instance_id = s.caller;
    uint8_t* none = nullptr;
    var_store_set(block_region(block, 4), s.target, 0, kXdataCode, 0, &none);
}

VkcallState read_state(EngineContext* ctx, int position) {
    const auto* row = reinterpret_cast<const double*>(value_payload(ctx, position));
    return VkcallState{int32_t(row[0]), int32_t(row[1]), int32_t(row[2]), int32_t(row[3]),
                       int32_t(row[4])};
}

bool is_routed_output(int32_t code) {
    return code == 32 || (code >= kXdataCode && code <= 43);
}

// The target's header with its engine library, else 10045.
int target_library(InstanceBlockHeader* block, int32_t id, int32_t* library) {
    int32_t header;
    if (find_instance_record(block, id) == nullptr || find_instance_header(block, id, &header) != 0)
        return ST_VK_INVALID_FIGURE;
    const int32_t* w = record_words(block);
    if (w[header + 1] < 4 || w[header + 3] == 0) return ST_VK_INVALID_FIGURE;
    *library = w[header + 3];
    return 0;
}

// With the state row on top: posts the next make handler the public
// handler needs, else the public handler, and notes which in the row.
int post_next(EngineContext* ctx, InstanceBlockHeader* block, VkcallState* s) {
    int32_t library = 0, header = 0;
    if (int st = target_library(block, s->target, &library)) return st;
    find_instance_header(block, s->target, &header);
    const int32_t make = next_ready_make(block, s->target, s->position - header, false);
    s->make = make >= 0 ? header + make : -1;
    reinterpret_cast<double*>(value_payload(ctx, 0))[4] = s->make;
    int32_t n_out;
    const int32_t *outputs, *function;
    if (!handler_at(block, s->make >= 0 ? s->make : s->position, &n_out, &outputs, &function))
        return ST_VK_UNDEFINED_ELEMENT;
    if (int st = push_value_record(ctx, function)) return st;
    const int st = call_function_value_guarded(ctx, 0, 0, n_out, library);
    // A sandboxed instance's handler runs sandboxed wherever it is called from.
    const InstanceRecord* r = find_instance_record(block, s->target);
    if (st == 0 && r != nullptr && r->sandboxed) frame_set_sandboxed(ctx);
    return st;
}

int first_half(EngineContext* ctx, int nargin, InstanceBlockHeader* block) {
    for (int p = 0; p < nargin; ++p)
        if (value_is_object(ctx, p)) return ST_WRONG_ARG_TYPE;
    int32_t target;
    if (int st = arg_get_int_scalar(ctx, nargin - 1, false, &target)) return as_overload(st);
    int32_t library = 0;
    if (int st = target_library(block, target, &library)) return st;
    char name[kMaxNameBytes];
    int32_t n = 0;
    const int got = arg_get_string8_copy(ctx, nargin - 2, name, kMaxNameBytes, &n);
    if (got == ST_TOO_LARGE) return ST_VK_UNDEFINED_ELEMENT;
    if (got != 0) return as_overload(got);
    int32_t position;
    if (int st = find_public_handler(block, target, name, n, &position)) return st;
    int32_t n_out;
    const int32_t *outputs, *function;
    if (!handler_at(block, position, &n_out, &outputs, &function)) return ST_VK_UNDEFINED_ELEMENT;

    const int32_t mark = stack_mark(ctx);
    if (nargin < 3) {
        if (int st = push_empty(ctx)) return st;
    }
    int st = store_xdata(block, target, 0);
    if (nargin < 3) pop_top(ctx);
    if (st) return st;
    VkcallState s{block->environment.instance_id, target, position, nargin, -1};
    double* row;
    st = push_matrix(ctx, 1, kStateWords, &row, nullptr);
    if (st == 0) {
        row[0] = s.caller;
        row[1] = s.target;
        row[2] = s.position;
        row[3] = s.nargin;
        block->environment.instance_id = target;
        st = post_next(ctx, block, &s);
    }
    if (st != 0) {
        end_call(block, s);
        stack_drop_to(ctx, mark);
    }
    return st;
}

// A make handler returned: its outputs become the target's variables, as a
// nested handler call stores them, and the next call is posted.
int make_returned(EngineContext* ctx, int results, InstanceBlockHeader* block, VkcallState s) {
    int32_t n_out = 0;
    const int32_t *outputs = nullptr, *function = nullptr;
    if (!handler_at(block, s.make, &n_out, &outputs, &function)) return ST_VK_NO_INSTANCE;
    if (results < n_out) return ST_TOO_FEW_ARGOUT;
    for (int32_t j = 0; j < n_out; ++j)
        if (!is_routed_output(outputs[j]))
            if (int st = store_handler_output(block, s.target, 0, outputs[j], j)) return st;
    if (int st = stack_drop_below(ctx, 0, results + 1)) return st;
    return post_next(ctx, block, &s);
}

int second_half(EngineContext* ctx, int results, int nargout, InstanceBlockHeader* block) {
    const VkcallState s = read_state(ctx, results + 1);
    if (s.make >= 0) {
        const int st = make_returned(ctx, results, block, s);
        if (st != 0) end_call(block, s);
        return st;
    }
    end_call(block, s);
    int32_t n_out = 0;
    const int32_t *outputs = nullptr, *function = nullptr;
    if (!handler_at(block, s.position, &n_out, &outputs, &function)) return ST_VK_NO_INSTANCE;
    if (results < n_out) return ST_TOO_FEW_ARGOUT;
    int xdata_at = -1;
    for (int32_t j = 0; j < n_out; ++j) {
        const int32_t code = outputs[j];
        if (code == kXdataCode) {
            if (xdata_at < 0) xdata_at = j;
            continue;
        }
        if (int st = store_handler_output(block, s.target, 0, code, j)) return st;
    }
    if (n_out > 0) {
        if (uint32_t* flags = instance_flags(block, s.target)) *flags |= REDRAW;
        // What the make handlers derived from the outputs is made again
        // when next needed.
        int32_t header = 0;
        find_instance_header(block, s.target, &header);
        if (int st = invalidate_make_outputs(block, s.target, s.position - header)) return st;
    }
    const int below = results + 2 + s.nargin;
    if (nargout == 0 || (nargout < 0 && xdata_at < 0)) {
        if (nargout < 0) {
            if (int st = push_null(ctx)) return st;
            return stack_drop_below(ctx, 1, below);
        }
        return stack_drop_below(ctx, 0, below);
    }
    int st = xdata_at >= 0 ? stack_dup(ctx, xdata_at, 1) : push_empty(ctx);
    if (st) return st;
    return stack_drop_below(ctx, 1, below);
}

} // namespace

int find_public_handler(InstanceBlockHeader* block, int32_t instance, const char* name,
                        int32_t length, int32_t* payload) {
    const int32_t* w = record_words(block);
    for (int32_t p = -1; find_record(block, instance, &p, kPublicHandlerKind) == 0;) {
        const int64_t end = int64_t(p) + w[p + 1];
        if (w[p + 1] < 4 || w[p + 2] != length) continue;
        const int64_t handler = int64_t(p) + 3 + (int64_t(length) + 4) / 4;
        if (handler + 2 > end || std::memcmp(w + p + 3, name, size_t(length)) != 0) continue;
        *payload = int32_t(handler);
        return 0;
    }
    return ST_VK_UNDEFINED_ELEMENT;
}

int builtin_vkcall(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    const auto* host = reinterpret_cast<const BuiltinEnvironment*>(selector);
    if (host == nullptr || host->block == nullptr) return ST_BAD_CONTEXT;
    InstanceBlockHeader* block = host->block;
    if (nargin == kUnwoundCall) {
        // The state row lies under the function.
        end_call(block, read_state(ctx, 1));
        return 0;
    }
    if (nargin < 0) return second_half(ctx, ~nargin, nargout, block);
    return first_half(ctx, nargin, block);
}
