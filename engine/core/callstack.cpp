// The display of an uncaught error with its calling functions, and the
// local names of the nearest frame with locals.
//
// Frames are walked through their links with the checked walkers of
// frame_walk.h, so a damaged chain from a loaded image ends a walk instead
// of leading outside the descriptor stack; a walk lists at most a million
// frames.
#include "engine/core/callstack.h"

#include <algorithm>
#include <cstring>

#include "engine/core/context_fields.h"
#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/names.h"
#include "engine/core/numfmt.h"
#include "engine/core/stream.h"

namespace {

constexpr int64_t kMaxListedFrames = 1000000;
constexpr int32_t kInlineFunction = -2;
constexpr int kLineBytes = kFullNameBytes + 40;

bool has_caller(const int32_t* w) {
    return w[FRAME_CALLER_KIND] != 0 && w[FRAME_LINK] >= 0;
}

bool hides_implementation(EngineContext* ctx, int32_t function) {
    const int32_t* e = function_entry(ctx, function);
    return e != nullptr && e[0] < 0 && (uint32_t(e[1]) & kFunctionHidden) != 0;
}

// Shows the error as raised at the call of the outermost function that
// hides its implementation, and returns that function's frame (or b).
int32_t skip_hidden_frames(EngineContext* ctx, int32_t b) {
    if (!in_hidden_function(ctx)) return b;
    int32_t r = -1;
    for (int32_t f = b; const int32_t* w = frame_at(ctx, f); f = frame_previous(ctx, f)) {
        if (w[FRAME_CALLER_KIND] == 0) break;
        if (hides_implementation(ctx, w[FRAME_CUR_FUNCTION])) r = f;
    }
    if (r < 0) return b;
    const int32_t* rw = frame_at(ctx, r);
    if (const int32_t* caller = frame_at(ctx, frame_previous(ctx, r))) {
        ctx->err_function = caller[FRAME_CUR_FUNCTION];
        ctx->err_line = caller[FRAME_CUR_LINE];
    }
    const char* name = "";
    int len = 0;
    if (rw[FRAME_CUR_FUNCTION] == kInlineFunction) {
        name = "(inline)";
        len = 8;
    } else if (rw[FRAME_CUR_FUNCTION] >= 0) {
        function_name_by_index(ctx, rw[FRAME_CUR_FUNCTION], &len, &name);
    }
    len = std::min(len, kName32);
    std::memcpy(ctx->err_where, name, size_t(len));
    ctx->err_where[len] = 0;
    return r;
}

void write_line(EngineContext* ctx, const char* text, int n) {
    io_write(ctx, 2, text, n);
    io_write_newline(ctx, 2);
}

// "n recursive calls", n written exactly.
void write_recursion(EngineContext* ctx, int64_t n) {
    char text[48];
    int pos = 0;
    format_int64_decimal(text, &pos, uint64_t(n), true, {}, 1, int(sizeof text));
    const char suffix[] = " recursive calls";
    std::memcpy(text + pos, suffix, sizeof suffix - 1);
    write_line(ctx, text, pos + int(sizeof suffix) - 1);
}

// "-> " name ";" line, for frames that run a function or an inline function.
void write_frame(EngineContext* ctx, const int32_t* w) {
    const int32_t function = w[FRAME_CUR_FUNCTION];
    if (function < 0 && function != kInlineFunction) return;
    char text[kLineBytes];
    int pos = 3;
    std::memcpy(text, "-> ", 3);
    if (function == kInlineFunction) {
        std::memcpy(text + pos, "(inline)", 8);
        pos += 8;
    } else {
        function_qualified_name(ctx, function, text + pos, kFullNameBytes);
        drop_host_names(text + pos);
        pos += int(std::strlen(text + pos));
    }
    text[pos++] = ';';
    format_int64_decimal(text, &pos, uint64_t(int64_t(w[FRAME_CUR_LINE])), false, {}, 1,
                         kLineBytes);
    write_line(ctx, text, pos);
}

} // namespace

void frame_local_names(EngineContext* ctx, int32_t* count, const char** names) {
    *count = 0;
    *names = nullptr;
    const int32_t* w = frame_at(ctx, frame_with_locals(ctx));
    if (w == nullptr) return;
    const int32_t n = std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
    // The names follow each other; the walker checks that the first and the
    // last lie inside their area.
    const char* first = local_names_of_frame(0, ctx);
    if (n < 1 || first == nullptr || local_names_of_frame(n - 1, ctx) == nullptr) return;
    *count = n;
    *names = first;
}

void print_call_stack(EngineContext* ctx, int status) {
    int32_t b = ctx->frame;
    const int32_t* w = frame_at(ctx, b);
    if (w != nullptr && ctx->err_as_caller && has_caller(w)) b = frame_previous(ctx, b);
    b = skip_hidden_frames(ctx, b);
    w = frame_at(ctx, b);
    if (w == nullptr || !has_caller(w) || frame_at(ctx, frame_previous(ctx, b)) == nullptr) {
        err_display(ctx, status, false);
        return;
    }
    b = frame_previous(ctx, b);
    err_display(ctx, status, false);

    const int32_t* previous = nullptr;
    int64_t recursion = 0, listed = 0;
    for (int32_t f = b; (w = frame_at(ctx, f)) != nullptr && w[FRAME_CALLER_KIND] != 0 &&
                        listed < kMaxListedFrames;
         f = frame_previous(ctx, f), ++listed) {
        const bool same = previous != nullptr &&
                          w[FRAME_CUR_FUNCTION] == previous[FRAME_CUR_FUNCTION] &&
                          w[FRAME_CUR_LINE] == previous[FRAME_CUR_LINE];
        previous = w;
        if (same) {
            ++recursion;
            continue;
        }
        if (recursion > 0) write_recursion(ctx, recursion + 1);
        recursion = 0;
        write_frame(ctx, w);
    }
    if (recursion > 0) write_recursion(ctx, recursion + 1);
}
