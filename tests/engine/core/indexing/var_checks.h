// Checks of the variable area for the tests of assignments: the block
// invariants (blocks tile the area, a variable's block holds its record and
// zeros behind it, every container's size is the sum of its records' lengths, and
// cells and struct arrays agree with their dims records), and the text of
// stored values.
#pragma once

#include <string>

#include "engine/core/errors.h"
#include "engine/core/indexing/varref.h"
#include "engine/core/varblock.h"
#include "tests/engine/core/frame_builder.h"
#include "tests/engine/value_text.h"

// The first fault of the records from `at` (n units), or "".
inline std::string record_run_fault(uint64_t* at, int64_t units, const std::string& where) {
    for (int64_t p = 0; p < units;) {
        auto* r = reinterpret_cast<ValueRecord*>(at + p);
        if (r->size < 0 || p + 2 + r->size > units)
            return where + ": record overruns its container";
        if (record_is_container(r)) {
            const std::string inner = where + "/" + std::to_string(p);
            if (std::string f = record_run_fault(at + p + 2, r->size, inner); !f.empty()) return f;
            ContainerShape s;
            if (r->kind >= CONTAINER_LIST && r->kind <= CONTAINER_STRUCT_ARRAY &&
                record_container_shape(r, &s) != 0)
                return inner + ": shape disagrees with its records";
        }
        p += 2 + r->size;
    }
    return "";
}

// The first fault of the whole area and of every variable of the base
// frame's locals, or "".
inline std::string variable_area_fault(EngineContext* ctx) {
    int64_t h = 0;
    while (h < ctx->var_cells) {
        const uint32_t word = *varblock_header(ctx, int32_t(h));
        h += int64_t(word & kVarSizeMask) + 1;
    }
    if (h != ctx->var_cells) return "blocks do not tile the area";
    for (int i = 0; i < kBaseFrameLocals; ++i) {
        const int32_t cell = ctx->desc_base[kFrameHeaderWords + i];
        if (cell == -1) continue;
        const std::string where = "local " + std::to_string(i);
        if (cell < 1 || cell >= ctx->var_cells) return where + ": bad cell";
        if (!(*varblock_header(ctx, cell - 1) & kVarInUse)) return where + ": block not in use";
        const int64_t cells = varblock_cells(ctx, cell);
        const int64_t length = 2 + int64_t(as_record(varblock_data(ctx, cell))->size);
        if (length > cells)
            return where + ": block of " + std::to_string(cells) + " cells holds a record of " +
                   std::to_string(length);
        for (int64_t k = length; k < cells; ++k)
            if (varblock_data(ctx, cell)[k] != 0) return where + ": spare cells are not zero";
        if (std::string f = record_run_fault(varblock_data(ctx, cell), length, where); !f.empty())
            return f;
    }
    return "";
}

// The text of a stored value, as value_text writes values on the stacks.
inline std::string record_text(EngineContext* ctx, ValueRecord* r) {
    return value_text_detail::value(ctx, r->flags, r->size, r->kind, record_payload(r));
}

// The text of local i of the base frame, "undefined" when it has no value.
inline std::string local_text(EngineContext* ctx, int i) {
    const int32_t cell = ctx->desc_base[kFrameHeaderWords + i];
    if (cell == -1) return "undefined";
    return record_text(ctx, as_record(varblock_data(ctx, cell)));
}

// The text of the current error record.
inline std::string current_error_text(EngineContext* ctx) {
    int code = 0;
    const char* t = error_record_text(ctx, ctx->current_error, &code);
    return t ? t : "<none>";
}
