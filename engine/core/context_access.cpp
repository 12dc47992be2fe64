// The context's fields that areas outside the engine read and set, each
// through a function of the face that serves them: the host's settings and
// callbacks (engine/engine.h), the engine's own state for builtins
// (engine/builtin.h) and the state of a run for the application runtime
// (engine/runtime_face.h). None of them lies on a hot path; the engine's own
// areas read the fields directly.
#include <cstdint>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "engine/core/names.h"
#include "engine/engine.h"
#include "engine/runtime_face.h"

// ---------------------------------------------------------------------------
// The host's settings and callbacks.

void engine_set_host_word(EngineContext* ctx, uintptr_t word) {
    ctx->host_word = word;
}

uintptr_t engine_host_word(const EngineContext* ctx) {
    return ctx->host_word;
}

void engine_copy_tables(EngineContext* ctx, bool copy) {
    ctx->copy_tables = copy ? 1 : 0;
}

void engine_set_optimization(EngineContext* ctx, int32_t level) {
    ctx->optimization = level;
}

void engine_allow_extensions(EngineContext* ctx, bool allow) {
    ctx->lang_extensions = allow ? 1 : 0;
}

void engine_discard_assertions(EngineContext* ctx, bool discard) {
    ctx->discard_assert = discard ? 1 : 0;
}

void engine_set_growth_offer(EngineContext* ctx, uint8_t offer) {
    ctx->grow_in_run = offer;
}

uint8_t engine_growth_offer(const EngineContext* ctx) {
    return ctx->grow_in_run;
}

void engine_set_clock(EngineContext* ctx, ClockFn fn, uint8_t* slots, int32_t slot_offset,
                      uintptr_t arg) {
    ctx->clock_fn = fn;
    ctx->clock_slots = slots;
    ctx->clock_slot_offset = slot_offset;
    ctx->clock_arg = arg;
}

void engine_set_break_poll(EngineContext* ctx, BreakFn fn, uintptr_t arg) {
    ctx->break_fn = fn;
    ctx->break_arg = arg;
}

void engine_set_resolver(EngineContext* ctx, ResolverFn fn, uintptr_t handle) {
    ctx->resolver_fn = fn;
    ctx->resolver_handle = handle;
}

void engine_set_charsets(EngineContext* ctx, BomLengthFn bom_length, CharsetDecodeFn decode,
                         CharsetEncodeFn encode) {
    ctx->bom_length_fn = bom_length;
    ctx->charset_decode_fn = decode;
    ctx->charset_encode_fn = encode;
}

NumberFormat engine_number_format(const EngineContext* ctx) {
    return ctx->io.format;
}

void engine_set_number_format(EngineContext* ctx, NumberFormat format) {
    ctx->io.format = format;
    ctx->io.format_words[0] = 24;
    ctx->io.format_words[1] = -1;
}

// ---------------------------------------------------------------------------
// The engine's own state, for builtins.

RandState* rand_state(EngineContext* ctx) {
    return &ctx->rand;
}

uint32_t engine_identity(const EngineContext* ctx) {
    return ctx->engine_id;
}

// ---------------------------------------------------------------------------
// The state of a run, for the application runtime.

CodeLocation code_location(const EngineContext* ctx) {
    return ctx->location;
}

void restore_code_location(EngineContext* ctx, const CodeLocation& location) {
    ctx->location = location;
}

bool engine_running(const EngineContext* ctx) {
    return ctx->running != 0;
}

bool engine_work_pending(const EngineContext* ctx) {
    return ctx->location.kind != 0 || ctx->deferred_count > 0 || ctx->task_list != 0;
}

int32_t funtab_count(const EngineContext* ctx) {
    return ctx->fun_count;
}

int32_t err_location_line(const EngineContext* ctx) {
    return ctx->err_line;
}

void err_forget_line(EngineContext* ctx) {
    ctx->err_line = -1;
}

void err_set_where(EngineContext* ctx, const char* name) {
    name32_store(ctx->err_where, name, -1);
    ctx->err_where[kName32] = 0;
}

int text_bom_length(const EngineContext* ctx, const char* text, int64_t length) {
    if (ctx->bom_length_fn == nullptr) return 0;
    return ctx->bom_length_fn(reinterpret_cast<const uint8_t*>(text),
                              length > INT32_MAX ? INT32_MAX : int(length));
}

CharsetEncodeFn charset_encoder(const EngineContext* ctx) {
    return ctx->charset_encode_fn != nullptr ? ctx->charset_encode_fn : utf8_encode_chars;
}
