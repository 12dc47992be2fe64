// Checks of the variable area for the tests of assignments: the block
// invariants (blocks tile the area, a variable's block holds exactly its
// record, every container's size is the sum of its records' lengths, and
// cells and struct arrays agree with their dims records), and a short text
// of a stored value that tables can compare.
#pragma once

#include <cstdio>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/varblock.h"
#include "engine/core/varref.h"
#include "tests/engine/core/frame_builder.h"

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
        if (length != cells)
            return where + ": block of " + std::to_string(cells) + " cells holds a record of " +
                   std::to_string(length);
        if (std::string f = record_run_fault(varblock_data(ctx, cell), cells, where); !f.empty())
            return f;
    }
    return "";
}

// A number as the tables write it.
inline std::string number_text(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", x);
    return buf;
}

inline std::string field_name_text(EngineContext* ctx, int32_t id) {
    const char* text;
    int len;
    if (sym_name(ctx, id, &text, &len)) return "?";
    return std::string(text, size_t(len));
}

// A short text of a stored value: [1 2;3 4], 3+4i, int8[1 -56], 'ab',
// char[0 0 120], logical[1 0], single(2x2x2)[...], {1, 'x'}, cell(2x2){...},
// struct(f: 1), structarray(1x2){f: 1; f: []}. Arrays of more than two
// dimensions list their elements in storage order.
inline std::string record_text(EngineContext* ctx, ValueRecord* r) {
    ArrayView v;
    if (record_array_view(r, &v)) {
        std::string cls;
        if (v.kind == BLOCK_CHAR_ARRAY)
            cls = "char";
        else if (v.kind == BLOCK_LOGICAL_ARRAY)
            cls = "logical";
        else if (elem_is_float(v.code))
            cls = elem_bytes(v.code) == 8 ? "" : "single";
        else
            cls = std::string(v.code & ELEM_UNSIGNED ? "uint" : "int") +
                  std::to_string(8 * elem_bytes(v.code));
        std::string shape;
        if (v.ndims > 2) {
            shape = "(";
            for (int k = 0; k < v.ndims; ++k)
                shape += (k ? "x" : "") + std::to_string(v.dims[k]);
            shape += ")";
        }
        const bool complex = elem_is_complex(v.code);
        ArrayView im = v;
        im.data = complex ? array_imag(v) : nullptr;
        im.code = v.code & ~1u;
        auto element = [&](int64_t i) {
            std::string s = number_text(array_elem_real(v, i));
            if (complex) {
                const double y = array_elem_real(im, i);
                s += (y < 0 ? "" : "+") + number_text(y) + "i";
            }
            return s;
        };
        if (cls.empty() && shape.empty() && v.count == 1) return element(0);
        if (cls == "char" && v.ndims == 2 && v.dims[0] == 1) {
            std::string text;
            for (int64_t i = 0; i < v.count; ++i) {
                const double c = array_elem_real(v, i);
                if (c < 32 || c > 126) break;
                text += char(c);
            }
            if (int64_t(text.size()) == v.count) return "'" + text + "'";
        }
        if (v.count == 0 && cls.empty()) return "[]";
        std::string s = cls + shape + "[";
        for (int64_t i = 0; i < v.count; ++i) {
            const bool row_end = v.ndims == 2 && i > 0 && i % v.dims[1] == 0;
            s += i == 0 ? "" : row_end ? ";" : " ";
            s += element(i);
        }
        return s + "]";
    }
    if (!record_is_container(r)) return "<value " + std::to_string(r->flags) + ">";
    ContainerShape s;
    if (record_container_shape(r, &s)) return "<bad container>";
    std::string shape;
    for (int k = 0; k < s.ndims; ++k)
        shape += (k ? "x" : "") + std::to_string(s.dims[k]);
    std::string out;
    uint64_t* e = s.first;
    for (int64_t i = 0; i < s.count; ++i) {
        out += i == 0 ? "" : s.fields >= 0 ? "; " : ", ";
        for (int64_t j = 0; j < s.per; ++j, e = record_next(e)) {
            ValueRecord* f = as_record(e);
            out += j == 0 ? "" : ", ";
            if (s.fields >= 0) out += field_name_text(ctx, f->name) + ": ";
            out += record_text(ctx, f);
        }
    }
    switch (r->kind) {
    case CONTAINER_LIST:
        return "{" + out + "}";
    case CONTAINER_STRUCT:
        return "struct(" + out + ")";
    case CONTAINER_CELL:
        return "cell(" + shape + "){" + out + "}";
    default:
        return "structarray(" + shape + "){" + out + "}";
    }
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
