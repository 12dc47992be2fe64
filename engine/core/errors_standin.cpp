// Until the error records exist: a current and a last error record with the
// code and a table-less text, and a location taken from the current frame.
// Nothing is shown. Replaced by engine/core/errors.cpp.
#include <cstring>

#include "engine/core/errors_standin.h"
#include "engine/core/frame.h"
#include "engine/core/varblock.h"

// The location comes straight from the current frame, with no skipping of frames and no reporting
// at the caller.
void err_set_location(EngineContext* ctx, int code, int line) {
    ctx->err_code = code;
    ctx->err_function = -1;
    ctx->err_line = line;
    // With no frame, the function is -1 and the given line stays.
    if (ctx->frame < 0) return;
    const int32_t* w = ctx->desc_base + ctx->frame;
    ctx->err_function = w[FRAME_CUR_FUNCTION];
    if (line < 1) ctx->err_line = w[FRAME_CUR_LINE];
}

// There is no table, so a null text becomes "Error"; the location flag is ignored.
int err_set_message(EngineContext* ctx, int code, const char* text, int len, bool) {
    varblock_release(ctx, ctx->current_error);
    ctx->current_error = -1;
    if (text == nullptr) text = "Error";
    if (len < 0) len = int(std::strlen(text));
    err_set_location(ctx, code, 0);
    int32_t cell;
    // Two cells more than the text needs: cell 0 for the code, plus the terminator's room.
    if (int st = alloc_variable(ctx, ((len + 11) >> 3) + 2, &cell)) return st;
    double c = code;
    uint8_t* p = reinterpret_cast<uint8_t*>(varblock_data(ctx, cell));
    std::memcpy(p, &c, 8);
    std::memcpy(p + 8, text, size_t(len));
    p[8 + len] = 0;
    ctx->current_error = cell;
    return 0;
}

void err_commit(EngineContext* ctx) {
    varblock_release(ctx, ctx->last_error);
    ctx->last_error = -1;
    if (ctx->current_error > 0) ctx->last_error = ctx->current_error;
    ctx->current_error = -1;
}

// The placeholder arguments are ignored; the record gets "Error".
int err_format(EngineContext* ctx, int code, int, int32_t, int, const char*) {
    err_set_message(ctx, code, nullptr, -1, false);
    return code;
}

const char* error_record_text(EngineContext* ctx, int32_t cell, int*) {
    // Only cells up to 0 count as empty; the stored code is not read back.
    if (cell <= 0) return nullptr;
    return reinterpret_cast<const char*>(varblock_data(ctx, cell) + 1);
}

int err_get_text(EngineContext* ctx, int code, char* dst, bool commit, int cap, int* len) {
    if (commit && code > 0 && ctx->current_error > 0) err_commit(ctx);
    const char* text = error_record_text(ctx, ctx->last_error, nullptr);
    // Committing a positive code other than 10 shows "Error" instead of the record's text.
    if (text == nullptr || (commit && code > 0 && code != 10)) text = code == 0 ? "" : "Error";
    // At most cap - 1 bytes are copied, and the terminator follows them.
    int n = int(strnlen(text, size_t(cap - 1)));
    std::memcpy(dst, text, size_t(n));
    dst[n] = 0;
    if (len) *len = n;
    return n;
}

int err_display(EngineContext* ctx, int code, bool commit) {
    // Only records and commits the text; nothing is written to any stream.
    if (commit) {
        char text[124];
        int len;
        err_get_text(ctx, code, text, true, sizeof text, &len);
        err_set_message(ctx, code, text, len, false);
        err_commit(ctx);
    }
    return 0;
}
