// Command lines and evaluated text: the room for new variables in the frame
// that takes them, the compilation into the free data stack, and the code
// value that the frame running it keeps just above itself.
//
// Compilation writes the code at the free start of the data stack and the
// statement records behind half of the free room; the code stays where it
// was written when it is pushed as a value, since a value pushed over bytes
// keeps them. Every failure pops the frame it entered, so a failed text
// leaves nothing to run.
#include "engine/compiler/cmdline.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/compiler/compile_unit.h"
#include "engine/compiler/funtab_compile.h"
#include "engine/compiler/libsource.h"
#include "engine/core/callstack.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"

namespace {

constexpr int32_t kRoomStep = 16;          // free slots wanted per attempt
constexpr int64_t kKeptDescWords = 1024;   // a frame's room never takes these
constexpr int kNameCells = kName32 / 4;    // descriptor words of a 32-byte name
constexpr int kSlotWords = 1 + kNameCells; // a slot and its name
constexpr char kAns[] = "ans";

int32_t* frame_words_at(EngineContext* ctx, int32_t f) {
    return ctx->desc_base + f;
}

bool is_base_frame(const int32_t* w) {
    return w != nullptr && w[FRAME_CALLER_KIND] == FRAME_KIND_BASE;
}

int32_t slot_room(const int32_t* w) {
    return std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
}

char* inner_names(int32_t* w) {
    return reinterpret_cast<char*>(w + kFrameHeaderWords + slot_room(w));
}

// Removes the base frame's undefined locals; "ans" keeps slot 0.
void compact_locals(EngineContext* ctx, int32_t f) {
    int32_t* w = frame_words_at(ctx, f);
    if (w[FRAME_INNER_NAMES] < w[FRAME_LOCAL_COUNT]) return;
    int32_t* slots = w + kFrameHeaderWords;
    char* names = inner_names(w);
    const int32_t count = w[FRAME_LOCAL_COUNT];
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const bool ans = i == 0 && name32_equal(names, kAns);
        if (slots[i] == -1 && !ans) continue;
        if (kept != i) {
            slots[kept] = slots[i];
            std::memcpy(names + int64_t(kName32) * kept, names + int64_t(kName32) * i, kName32);
        }
        ++kept;
    }
    for (int32_t i = kept; i < count; ++i) {
        slots[i] = -1;
        std::memset(names + int64_t(kName32) * i, 0, kName32);
    }
    w[FRAME_LOCAL_COUNT] = kept;
}

// Gives the current frame f, which keeps its names inside, room for
// `wanted` free slots: the values above it move up. False when that would
// leave fewer than 1024 words of the descriptor stack free.
bool grow_slot_room(EngineContext* ctx, int32_t f, int32_t wanted) {
    int32_t* w = frame_words_at(ctx, f);
    const int32_t count = w[FRAME_LOCAL_COUNT];
    const int32_t room = slot_room(w);
    if (w[FRAME_INNER_NAMES] < count) return false; // its names lie elsewhere
    if (room - count >= wanted) return true;
    const int32_t grown = count + wanted;
    const int64_t extra = int64_t(grown - room) * kSlotWords;
    if (int64_t(ctx->desc_top) + extra + kKeptDescWords > ctx->desc_cap) return false;
    const int32_t above = f + frame_words(ctx, f);
    std::memmove(ctx->desc_base + above + extra, ctx->desc_base + above,
                 size_t(ctx->desc_top - above) * 4);
    int32_t* slots = w + kFrameHeaderWords;
    const int32_t old_names = w[FRAME_INNER_NAMES] > 0 ? room : 0;
    std::memmove(slots + grown, slots + room, size_t(old_names) * kName32);
    for (int32_t i = room; i < grown; ++i)
        slots[i] = -1;
    std::memset(reinterpret_cast<char*>(slots + grown) + int64_t(kName32) * old_names, 0,
                size_t(grown - old_names) * kName32);
    w[FRAME_INNER_NAMES] = grown;
    ctx->desc_top = int32_t(ctx->desc_top + extra);
    return true;
}

// A new frame that shows results names "ans" its local 0.
void ensure_ans(EngineContext* ctx, int32_t f) {
    int32_t* w = frame_words_at(ctx, f);
    char* names = inner_names(w);
    const int32_t count = w[FRAME_LOCAL_COUNT];
    if ((count > 0 && name32_equal(names, kAns)) || count >= w[FRAME_INNER_NAMES]) return;
    int32_t* slots = w + kFrameHeaderWords;
    std::memmove(slots + 1, slots, size_t(count) * 4);
    std::memmove(names + kName32, names, size_t(count) * kName32);
    slots[0] = -1;
    name32_store(names, kAns, 3);
    w[FRAME_LOCAL_COUNT] = count + 1;
}

// The locals a text sees: their table, count and how many it may add.
struct Locals {
    int32_t owner = -1; // the frame whose count grows, when names may be added
    char* names = nullptr;
    int32_t count = 0;
    int32_t may_add = 0;
};

// The nearest frame that has locals or runs a function: its locals are
// those the text sees, even none.
int32_t frame_with_names(const EngineContext* ctx) {
    for (int32_t f = ctx->frame; const int32_t* w = frame_at(ctx, f); f = frame_previous(ctx, f))
        if (w[FRAME_LOCAL_COUNT] >= 1 || is_base_frame(w) || w[FRAME_CUR_FUNCTION] >= 0) return f;
    return -1;
}

Locals text_locals(EngineContext* ctx, int32_t new_frame) {
    Locals l;
    const int32_t f = frame_with_names(ctx);
    const int32_t* found = frame_at(ctx, f);
    if (new_frame >= 0 && ctx->frame == new_frame && (found == nullptr || f < new_frame)) {
        // A new frame without locals yet is still the one that takes them.
        l.owner = new_frame;
    } else if (found != nullptr && (is_base_frame(found) || f == new_frame)) {
        l.owner = f;
    }
    if (l.owner >= 0) {
        int32_t* w = frame_words_at(ctx, l.owner);
        if (w[FRAME_INNER_NAMES] >= w[FRAME_LOCAL_COUNT]) {
            l.names = inner_names(w);
            l.count = w[FRAME_LOCAL_COUNT];
            l.may_add = slot_room(w) - l.count;
            return l;
        }
        l.owner = -1;
    }
    // A function without locals shows none to the text.
    if (found == nullptr || found[FRAME_LOCAL_COUNT] < 1) return l;
    const char* names = nullptr;
    frame_local_names(ctx, &l.count, &names);
    l.names = const_cast<char*>(names);
    return l;
}

// Pops the frame at word f and every frame above it.
void drop_frames_from(EngineContext* ctx, int32_t f) {
    if (f > 0 && ctx->frame >= f) leave_frames(ctx, f);
}

// Compiles text into the free data stack as a fragment: the code at the
// free start, the records behind half of the room. *code_at receives the
// code's place (data-stack units).
int compile_fragment(EngineContext* ctx, int32_t library, const char* text, int64_t length,
                     Locals* l, int values, int32_t* expr_count, UnitOptions options,
                     int64_t* written, int32_t* code_at) {
    const int32_t top = ctx->data_top;
    const int32_t half = (ctx->data_cap - top) / 2;
    *code_at = top;
    ctx->location = CodeLocation{3, 0, int32_t(int64_t(top) * 8)};
    ctx->err_function = -1;
    ctx->data_top = top + half;
    auto* dest = reinterpret_cast<CodeWord*>(ctx->data_base + top);
    int32_t count = l->count;
    options.values = values;
    options.expr_count = expr_count;
    options.names = l->names;
    options.name_count = &count;
    options.max_added = l->may_add;
    int st = compile_unit(dest, ctx, library, text, length, int64_t(half) * 4, written,
                          COMPILE_FRAGMENT, options);
    ctx->data_top = top;
    // The code's room is the data stack's: the host grows that.
    if (st == ST_CODE_OVERFLOW) st = ST_DATA_OVERFLOW;
    if (st == 0 && l->owner >= 0) frame_words_at(ctx, l->owner)[FRAME_LOCAL_COUNT] = count;
    return st;
}

// One attempt of eval_command_line with room for `wanted` new variables;
// *final is set when more room cannot help.
int eval_attempt(EngineContext* ctx, const char* text, int64_t length, int outputs, int32_t library,
                 int32_t new_frame, const EvalOptions& o, const CodeLocation* caller,
                 int32_t wanted, bool* final, int32_t* frame) {
    *final = true;
    int32_t* current = frame_at(ctx, ctx->frame) ? frame_words_at(ctx, ctx->frame) : nullptr;
    const bool base = is_base_frame(current);
    if (base) compact_locals(ctx, ctx->frame);
    if (base || (new_frame >= 0 && ctx->frame == new_frame))
        *final = !grow_slot_room(ctx, ctx->frame, wanted);
    if (new_frame >= 0 && o.ans) ensure_ans(ctx, new_frame);
    Locals l = text_locals(ctx, new_frame);

    if (int64_t(ctx->desc_top) + length + kFrameHeaderWords >= ctx->desc_cap)
        return ST_STACK_OVERFLOW;
    const int frame_outputs = o.variables_struct ? 1 : outputs;
    int32_t entered = new_frame;
    if (new_frame < 0) {
        if (int st = enter_function(ctx, caller, nullptr, library, 0, frame_outputs, 0)) return st;
        entered = ctx->frame;
        // Entering moved nothing below the new frame: the names stay valid.
    }
    *frame = entered;
    int64_t written = 0;
    int32_t code_at = 0;
    const UnitOptions unit{
        .ans = o.ans, .forward_refs = o.forward_refs, .skip_definitions = o.skip_definitions};
    int st = compile_fragment(ctx, library, text, length, &l, o.variables_struct ? 0 : outputs,
                              nullptr, unit, &written, &code_at);
    auto* code = reinterpret_cast<CodeWord*>(ctx->data_base + code_at);
    if (st == 0 && o.variables_struct) {
        // The text ends by giving the struct of its variables.
        if (written < 1 || code[written - 1] != OP_RETEXPR) {
            st = ST_ILLEGAL;
        } else if (written + 1 > 4 * ((int64_t(ctx->data_cap) - code_at) / 2)) {
            st = ST_DATA_OVERFLOW;
        } else {
            code[written - 1] = OP_VAR2STRUCT;
            code[written++] = OP_RETEXPR;
        }
    }
    if (st == 0) st = push_block(ctx, written * 2, BLOCK_CODE, nullptr);
    if (st) {
        if (new_frame < 0) drop_frames_from(ctx, entered);
        return st;
    }
    ctx->desc_base[ctx->frame + FRAME_VIA_VALUE] = 1;
    ctx->location = CodeLocation{3, 0, int32_t(int64_t(code_at) * 8)};
    return ST_OK;
}

} // namespace

int eval_command_line(EngineContext* ctx, const char* text, int64_t length, int outputs,
                      int32_t library, EvalOptions options) {
    if (length < 0) length = int64_t(std::strlen(text));
    if (length > INT32_MAX) return ST_TOO_LARGE;
    const CodeLocation caller = ctx->location;
    const CodeLocation* back = options.save_location ? &caller : nullptr;
    options.forward_refs = options.forward_refs || hook_exists(ctx, "+readfn");
    int32_t entered = -1; // the new frame
    int32_t running = -1; // the frame that runs the code
    int st = ST_OK;
    if (options.new_frame) {
        st = enter_function(ctx, back, nullptr, library, 0, options.variables_struct ? 1 : outputs,
                            0, {.variables = options.frame_variables});
        if (st == ST_OK) entered = ctx->frame;
    }
    // The room doubles per attempt: each attempt compiles the whole text, so
    // a text with many new variables compiles a logarithmic number of times.
    for (int32_t wanted = kRoomStep; st == ST_OK;
         wanted = wanted > INT32_MAX / 2 ? INT32_MAX : 2 * wanted) {
        bool final = true;
        st = eval_attempt(ctx, text, length, outputs, library, entered, options, back, wanted,
                          &final, &running);
        if (st != ST_VAR_TABLE_OVERFLOW || final) break;
        st = ST_OK;
    }
    if (st == ST_OK) {
        // Functions the code refers to; one that cannot be found fails only
        // when it is called.
        st = load_pending_functions(ctx);
        if (st == ST_FUNCTION_NOT_FOUND) st = ST_OK;
    }
    if (st == ST_OK) return ST_OK;

    if (!status_asks_growth(st)) {
        // An error without a message gets the table's, located where the
        // failure located it.
        if (ctx->current_error <= 0) {
            const int32_t function = ctx->err_function, line = ctx->err_line;
            err_set_message(ctx, st, nullptr, -1, false);
            ctx->err_function = function;
            ctx->err_line = line;
        }
        // While a run is in progress, its error path commits the error.
        if (!ctx->running) err_commit(ctx);
    }
    drop_frames_from(ctx, entered >= 0 ? entered : running);
    ctx->location.kind = 0;
    return st;
}

int compile_text_to_stack(EngineContext* ctx, const char* text, int64_t length, int32_t* count) {
    if (length < 0) length = int64_t(std::strlen(text));
    if (length > INT32_MAX) return ST_TOO_LARGE;
    // The frame's names are read only: no variable may be added.
    Locals l;
    const char* names = nullptr;
    frame_local_names(ctx, &l.count, &names);
    l.names = const_cast<char*>(names);
    if (int64_t(ctx->desc_top) + length + kFrameHeaderWords >= ctx->desc_cap)
        return ST_STACK_OVERFLOW;
    if (int st = enter_function(ctx, nullptr, nullptr, 0, 0, 0, 0)) return st;
    int64_t written = 0;
    int32_t code_at = 0;
    *count = 0;
    int st = compile_fragment(ctx, 0, text, length, &l, 1, count,
                              {.forward_refs = hook_exists(ctx, "+readfn")}, &written, &code_at);
    double* row = nullptr;
    if (st == ST_OK) st = push_matrix(ctx, 1, int32_t((written + 3) / 4), &row, nullptr);
    if (st) {
        err_clear_location(ctx);
        abandon_text_code(ctx);
        return st;
    }
    ctx->desc_base[ctx->frame + FRAME_WANT_OUT] = *count;
    return ST_OK;
}

int run_command_line(EngineContext* ctx, const char* text, int64_t length) {
    if (length < 0) length = int64_t(std::strlen(text));
    int32_t cli = 0;
    int st = declare_library(kCommandLineLibrary, -1, ctx, true, &cli);
    if (st == ST_OK) {
        st = load_library_source(ctx, cli, text, length, 1, false, true);
        if (st == ST_FUNCTION_HEADER_EXPECTED || st == ST_FUNCTION_NOT_FOUND) st = ST_OK;
    }
    if (st == ST_OK) st = add_library_uses(ctx, 0, text, length, 1, false, false);
    if (st == ST_OK && !library_uses_library(ctx, 0, cli)) {
        static const char kUseCli[] = "use _cli";
        st = add_library_uses(ctx, 0, kUseCli, int64_t(sizeof kUseCli) - 1, 1, false, false);
    }
    if (st == ST_OK)
        st = eval_command_line(ctx, text, length, 0, 0,
                               {.forward_refs = true, .ans = true, .skip_definitions = true});
    if (st == ST_OK) {
        ctx->err_code = 0;
        return ST_SUSPENDED;
    }
    if (ctx->err_function < 0 && ctx->err_line <= 0) err_set_location(ctx, st, 0);
    leave_frames(ctx, 0);
    if (st == ST_SUSPENDED) {
        ctx->err_code = 0;
        return st;
    }
    // A growth status asks the host to grow the block and call again: it is
    // no error of the text.
    if (st == ST_DEBUGGING || status_asks_growth(st)) return st;
    err_display(ctx, st, ctx->current_error > 0);
    return st;
}
