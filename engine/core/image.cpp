// The loader of saved engine images and the chunk reader under it.
//
// The header is checked first, against the areas as they are: a refusal
// there (growth codes, impossible counts, a frame or location outside the
// areas) leaves the context untouched. Then the areas are read in place and
// every structure the engine will follow is checked: the symbol store, the
// tiling of the variable area, the function table and the compiled blocks
// it names, the builtin numbers in their code, the call frames and values of
// the stacks, and the task list. A failure at that stage resets the engine
// to an empty state, so an image is either loaded whole or not at all.
#include "engine/core/image.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/core/context.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"
#include "engine/core/numeric.h"
#include "engine/core/tasks.h"
#include "engine/core/varblock.h"
#include "engine/core/walk_stack.h"

static_assert(std::endian::native == std::endian::little, "images are read as little-endian");

namespace {

// ---------------------------------------------------------------------------
// Chunks.

// zlib's state lives in this arena on the stack: inflating needs its state
// and a 32 KiB window, and the engine allocates nothing.
struct InflateArena {
    alignas(16) uint8_t bytes[48 * 1024];
    size_t used = 0;
};

voidpf arena_alloc(voidpf opaque, uInt items, uInt size) {
    auto* a = static_cast<InflateArena*>(opaque);
    const size_t n = (size_t(items) * size + 15) & ~size_t(15);
    if (n > sizeof a->bytes - a->used) return Z_NULL;
    void* p = a->bytes + a->used;
    a->used += n;
    return p;
}

void arena_free(voidpf, voidpf) {}

bool read_exact(void* dest, size_t n, std::FILE* stream) {
    return n == 0 || std::fread(dest, 1, n, stream) == n;
}

// Inflates the z bytes that follow into n bytes at dest; the bytes of the
// chunk behind the end of the zlib stream are passed over.
bool inflate_chunk(uint8_t* dest, uint32_t n, uint64_t z, std::FILE* stream) {
    InflateArena arena;
    z_stream s{};
    s.zalloc = arena_alloc;
    s.zfree = arena_free;
    s.opaque = &arena;
    if (inflateInit(&s) != Z_OK) return false;
    s.next_out = dest;
    s.avail_out = n;
    uint8_t in[8192];
    bool ended = false;
    for (;;) {
        if (s.avail_in == 0) {
            if (z == 0) break;
            const size_t k = size_t(std::min<uint64_t>(z, sizeof in));
            if (!read_exact(in, k, stream)) break;
            z -= k;
            s.next_in = in;
            s.avail_in = uInt(k);
        }
        const int r = inflate(&s, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            ended = s.total_out == n;
            break;
        }
        if (r != Z_OK) break; // a bad stream, or more output than n bytes
    }
    inflateEnd(&s);
    while (ended && z > 0) {
        const size_t k = size_t(std::min<uint64_t>(z, sizeof in));
        ended = read_exact(in, k, stream);
        z -= k;
    }
    return ended;
}

// ---------------------------------------------------------------------------
// Checks of what was read.

constexpr int64_t kMaxImageSymbolBytes = 32767; // symbol ids fit 16-bit code words
constexpr int32_t kMaxFormatDigits = 99;

int refuse(const char** reason, int status, const char* why) {
    if (reason) *reason = why;
    return status;
}

// Where the areas of the loaded image lie.
struct Areas {
    EngineContext* ctx;
    const int16_t* code; // the code origin
    int64_t code_units;  // K
    int32_t functions;   // F
    int64_t var_bytes;   // 8 V
};

// A descriptor stack and the data stack under it: the main task's, or a
// task's inside variable blocks.
struct StackView {
    const int32_t* desc;
    int64_t desc_top;
    const uint64_t* data;
    int64_t data_top;
    int64_t frame;
};

bool location_ok(const Areas& a, int64_t kind, int64_t offset, int64_t data_bytes) {
    const int64_t code_bytes = 2 * a.code_units;
    switch (kind) {
    case 0:
        return true;
    case 1:
        return offset >= 0 && offset < code_bytes && offset % 2 == 0;
    case 3:
        return offset >= 0 && offset < data_bytes && offset % 2 == 0;
    case 4:
        return offset >= 0 && offset < a.var_bytes && offset % 2 == 0;
    default:
        return false; // kind 5 points into the program, which an image cannot name
    }
}

bool symbol_ok(EngineContext* ctx, int32_t id) {
    return sym_name(ctx, id, nullptr, nullptr) == 0;
}

// The symbol store: length-prefixed names ending exactly at the area's end.
bool symbols_ok(EngineContext* ctx) {
    const uint8_t* end = reinterpret_cast<const uint8_t*>(ctx->code_base) + 2 * ctx->code_units;
    for (const uint8_t* p = end + ctx->sym_bytes; p < end; p += 1 + *p)
        if (*p == 0 || end - p < 1 + *p) return false;
    return true;
}

// The blocks of the variable area tile the first `cells` cells exactly.
bool var_tiling_ok(EngineContext* ctx, int64_t cells) {
    int64_t h = 0;
    while (h < cells) {
        const int64_t next = h + int64_t(*varblock_header(ctx, int32_t(h)) & kVarSizeMask) + 1;
        if (next > cells) return false;
        h = next;
    }
    return true;
}

// A block in use whose data starts at cell and has at least min_cells cells.
bool var_block_ok(EngineContext* ctx, int64_t cell, int64_t min_cells) {
    if (cell < 1 || cell >= ctx->var_cells) return false;
    const uint32_t h = *varblock_header(ctx, int32_t(cell - 1));
    const int64_t size = h & kVarSizeMask;
    return (h & kVarInUse) && size >= min_cells && cell + size <= ctx->var_cells;
}

bool value_ok(uint32_t flags, int64_t size, int32_t kind, const uint64_t* payload);

bool array_ok(int32_t kind, int64_t size, const uint64_t* payload) {
    if (size < 1) return false;
    const auto* h = reinterpret_cast<const uint32_t*>(payload);
    const uint32_t code = h[0];
    const bool valid = kind == BLOCK_CHAR_ARRAY      ? code == ELEM_UINT16
                       : kind == BLOCK_LOGICAL_ARRAY ? code == ELEM_UINT8
                                                     : elem_is_int(code) || elem_is_float(code);
    if (!valid || h[1] > uint32_t(kMaxDims)) return false;
    const int nd = int(h[1]);
    const int64_t header = array_header_units(nd);
    if (header > size) return false;
    const int64_t element_bytes = int64_t(elem_bytes(code)) * (elem_is_complex(code) ? 2 : 1);
    int64_t count;
    return extents_product(reinterpret_cast<const int32_t*>(h + 2), nd,
                           8 * (size - header) / element_bytes, &count) == 0;
}

// A container being checked: its records from `at` on are still to come.
struct OpenContainer {
    const uint64_t* payload;
    int64_t size, at;
    int32_t kind;
};

bool container_kind_ok(int32_t kind) {
    return kind >= CONTAINER_LIST && kind <= CONTAINER_FREE_LIST;
}

// Records filling a container's payload exactly, each a valid value; cell
// and struct arrays begin with their dimension record. Nested containers
// wait as frames on an explicit stack, so no depth of nesting in an image
// strains the machine stack.
bool container_ok(int32_t kind, int64_t size, const uint64_t* payload) {
    WalkStack<OpenContainer> open;
    if (!container_kind_ok(kind) || open.push({payload, size, 0, kind})) return false;
    while (!open.empty()) {
        OpenContainer& c = open.top();
        const bool dims_first = c.kind == CONTAINER_CELL || c.kind == CONTAINER_STRUCT_ARRAY;
        if (c.at >= c.size) {
            if (c.size == 0 && dims_first) return false;
            open.pop();
            continue;
        }
        if (c.size - c.at < 2) return false;
        ValueRecord r;
        std::memcpy(&r, c.payload + c.at, sizeof r);
        if (r.size < 0 || r.size > c.size - c.at - 2) return false;
        const uint64_t* p = c.payload + c.at + 2;
        const bool dims = c.at == 0 && dims_first;
        c.at += 2 + r.size;
        if ((r.flags & kClassBits) == VALUE_CONTAINER) {
            if (dims || !container_kind_ok(r.kind) || open.push({p, r.size, 0, r.kind}))
                return false;
            continue;
        }
        if (!value_ok(r.flags, r.size, r.kind, p)) return false;
        if (dims) {
            const auto* h = reinterpret_cast<const int32_t*>(p);
            if (r.flags != VALUE_TYPED || r.kind != BLOCK_NUMERIC_ARRAY || h[0] != ELEM_INT32 ||
                h[1] != 2 || h[2] != 1 || h[3] < 1 || h[3] > kMaxDims + 1)
                return false;
        }
    }
    return true;
}

bool value_ok(uint32_t flags, int64_t size, int32_t kind, const uint64_t* payload) {
    if (size < 0) return false;
    const uint32_t cls = flags & kClassBits;
    switch (cls) {
    case VALUE_NAMED_ARG:
    case VALUE_MARKER64:
    case VALUE_NONE:
        return size == 0;
    case VALUE_VARREF:
        return true;
    case VALUE_CONTAINER:
        return container_ok(kind, size, payload);
    case VALUE_TYPED:
        if (kind == BLOCK_NUMERIC_ARRAY || kind == BLOCK_CHAR_ARRAY || kind == BLOCK_LOGICAL_ARRAY)
            return array_ok(kind, size, payload);
        return kind >= BLOCK_CODE;
    case 0:
    case VALUE_COMPLEX: {
        // A plain matrix: kind holds its columns.
        if (size == 0) return kind >= 0;
        const int64_t row = int64_t(kind) * (cls == VALUE_COMPLEX ? 2 : 1);
        return kind > 0 && size % row == 0;
    }
    default:
        return false;
    }
}

// A local's block: a value record that fits it.
bool local_block_ok(EngineContext* ctx, int64_t cell) {
    if (!var_block_ok(ctx, cell, 2)) return false;
    const uint64_t* p = varblock_data(ctx, int32_t(cell));
    ValueRecord r;
    std::memcpy(&r, p, sizeof r);
    return r.size >= 0 && r.size + 2 <= varblock_cells(ctx, int32_t(cell)) &&
           value_ok(r.flags, r.size, r.kind, p + 2);
}

// Words of a frame of a stack view, or -1 when its counts are impossible.
int64_t frame_words_of(const int32_t* w) {
    if (w[FRAME_LOCAL_COUNT] < 0 || w[FRAME_INNER_NAMES] < 0) return -1;
    const int64_t slots = std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
    return kFrameHeaderWords + slots + (w[FRAME_INNER_NAMES] > 0 ? 8 * slots : 0);
}

bool frame_ok(const Areas& a, const StackView& s, const int32_t* w, int64_t words) {
    const int64_t data_bytes = 8 * s.data_top;
    const int32_t caller = w[FRAME_CALLER_KIND];
    if (caller != FRAME_KIND_BASE && !location_ok(a, caller, w[FRAME_CALLER_OFFSET], data_bytes))
        return false;
    if (!location_ok(a, w[FRAME_TRY_KIND], w[FRAME_TRY_OFFSET], data_bytes)) return false;
    if (w[FRAME_VIA_VALUE] != 0 && w[FRAME_VIA_VALUE] != 1) return false;
    const int64_t slots = std::max(w[FRAME_LOCAL_COUNT], w[FRAME_INNER_NAMES]);
    const int64_t names_at = w[FRAME_NAMES_AT];
    if (names_at > 0 && 2 * names_at + kName32 * slots > 2 * a.code_units) return false;
    if (names_at < -1 && -names_at + kName32 * slots > data_bytes) return false;
    for (int64_t i = 0; i < words - kFrameHeaderWords && i < slots; ++i) {
        const int32_t cell = w[kFrameHeaderWords + i];
        if (cell != -1 && !local_block_ok(a.ctx, cell)) return false;
    }
    return true;
}

// The values between frames, top down, and their payloads, which must fill
// the data stack exactly.
bool values_ok(const StackView& s, int64_t from, int64_t to, int64_t* data_end) {
    if ((to - from) % 3 != 0) return false;
    for (int64_t at = to - 3; at >= from; at -= 3) {
        const int32_t* d = s.desc + at;
        const int64_t size = d[1];
        if (size < 0 || size > *data_end) return false;
        *data_end -= size;
        if (!value_ok(uint32_t(d[0]), size, d[2], s.data + *data_end)) return false;
    }
    return true;
}

// The frame chain from the current frame down, with the values around it.
bool stack_ok(const Areas& a, const StackView& s) {
    if (s.frame < -1 || (s.frame >= 0 && s.frame + kFrameHeaderWords > s.desc_top)) return false;
    int64_t end = s.desc_top;
    int64_t data_end = s.data_top;
    for (int64_t f = s.frame;;) {
        const int32_t* w = f >= 0 ? s.desc + f : nullptr;
        const int64_t words = w ? frame_words_of(w) : 0;
        if (words < 0 || f + words > end) return false;
        if (!values_ok(s, f < 0 ? 0 : f + words, end, &data_end)) return false;
        if (w == nullptr) break;
        if (!frame_ok(a, s, w, words)) return false;
        end = f;
        const int64_t link = w[FRAME_LINK];
        if (link <= 0) {
            f = -1;
            continue;
        }
        if (link > f || f - link + kFrameHeaderWords > end) return false;
        f -= link;
    }
    return data_end == 0;
}

// A compiled block at position pos: header, input slots and names within
// the code, and the position of its first instruction.
bool block_ok(const Areas& a, int64_t pos, int64_t* code_start) {
    if (pos < 0 || pos + kFunctionHeaderWords > a.code_units) return false;
    FunctionBlockHeader h;
    std::memcpy(&h, a.code + pos, sizeof h);
    if (h.locals < 0 || h.inputs < 0 || h.outputs < 0) return false;
    const int extra = ((h.flags & FB_VARARGIN) ? 1 : 0) + ((h.flags & FB_NAMEDARGIN) ? 1 : 0);
    if (h.inputs < extra) return false;
    int64_t at = pos + kFunctionHeaderWords;
    if (at + h.inputs > a.code_units) return false;
    for (int j = 0; j < h.inputs; ++j)
        if (a.code[at + j] < -1 || a.code[at + j] >= h.locals) return false;
    at += h.inputs + ((h.flags & FB_NO_NAMES) ? 0 : int64_t(kNameWords) * h.locals);
    *code_start = at;
    return at < a.code_units;
}

const int32_t* table_entry(const EngineContext* ctx, int64_t i) {
    return reinterpret_cast<const int32_t*>(ctx->code_base + 8 * i);
}

// Every entry by its kind: a function, a library, a global variable or a
// class-precedence list, each naming only what exists.
bool table_ok(const Areas& a) {
    EngineContext* ctx = a.ctx;
    // Entry 0 may keep the command line's use list.
    const int32_t* e0 = table_entry(ctx, 0);
    if (e0[0] != 0 || e0[1] != 0 || e0[2] < 0 || e0[2] > a.code_units || e0[3] != 0) return false;
    for (int64_t i = 1; i < a.functions; ++i) {
        const int32_t* e = table_entry(ctx, i);
        int64_t start;
        if (e[0] < 0) {
            const int64_t lib = uint32_t(e[1]) & kFunctionLibraryMask;
            if (!symbol_ok(ctx, e[0])) return false;
            if (lib != 0 && (lib >= a.functions || table_entry(ctx, lib)[0] != 0)) return false;
            if (e[2] > 0 && !block_ok(a, int64_t(e[2]) - 1, &start)) return false;
            if (e[2] < -1 || (e[3] != 0 && !symbol_ok(ctx, e[3]))) return false;
        } else if (e[0] == 0) {
            if (!symbol_ok(ctx, e[1]) || e[2] < -1 || e[2] > a.code_units) return false;
        } else if (e[0] == 1) {
            if (!symbol_ok(ctx, e[1])) return false;
            if (e[2] != -1 && !local_block_ok(ctx, e[2])) return false;
            if (e[3] != -1 && (e[3] < 1 || e[3] >= a.functions)) return false;
        } else if (e[0] == 2) {
            if (!symbol_ok(ctx, e[1]) || e[2] < 1 || e[2] > a.code_units) return false;
            const int64_t count = a.code[e[2] - 1];
            if (count < 0 || e[2] + count > a.code_units || (e[3] != 0 && e[3] != 1)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The first position of anything the table places in the code area at or
// after `from`; the code of a function runs up to there.
int64_t next_code_position(const Areas& a, int64_t from) {
    int64_t next = a.code_units;
    for (int64_t i = 0; i < a.functions; ++i) {
        const int32_t* e = table_entry(a.ctx, i);
        const int64_t pos = int64_t(e[2]) - 1;
        if (e[0] != 1 && e[2] > 0 && pos >= from && pos < next) next = pos;
    }
    return next;
}

// A builtin number that loaded code may call: a record with a handler that
// is no marker, feature or hook other than the generic function's.
bool builtin_callable(EngineContext* ctx, int32_t number) {
    const BuiltinRecord* rec = builtin_record_by_index(ctx, number);
    if (rec == nullptr || rec->handler == nullptr) return false;
    if (!builtin_record_is_special(rec)) return true;
    return name32_equal(rec->name, "+genericFun0") || name32_equal(rec->name, "+genericFun");
}

// The builtin numbers in the code of every compiled function. A function's
// code ends where the next thing of the table begins; an instruction cut by
// that end is padding and ends the walk.
bool builtin_numbers_ok(const Areas& a) {
    for (int64_t i = 1; i < a.functions; ++i) {
        const int32_t* e = table_entry(a.ctx, i);
        int64_t pos;
        if (e[0] >= 0 || e[2] <= 0 || !block_ok(a, int64_t(e[2]) - 1, &pos)) continue;
        const int64_t end = next_code_position(a, pos);
        while (pos < end) {
            const int64_t len = instruction_length_within(a.code + pos, end - pos);
            if (len == 0) break;
            const int op = a.code[pos];
            if (op >= kBuiltinOpcodeBase && !builtin_callable(a.ctx, op - kBuiltinOpcodeBase))
                return false;
            pos += len;
        }
    }
    return true;
}

// The block of an inline function: its code count, a compiled block whose
// builtin numbers the registry holds, its text and the record of bound
// values when one begins before the end.
bool inline_function_ok(EngineContext* ctx, const uint8_t* p, int64_t bytes) {
    int16_t m, len;
    if (bytes < 4) return false;
    std::memcpy(&m, p, 2);
    const int64_t text_at = 4 + 2 * int64_t(m);
    if (m < kFunctionHeaderWords || text_at > bytes) return false;
    std::memcpy(&len, p + text_at - 2, 2);
    if (len < 0 || text_at + len > bytes) return false;
    const Areas a{ctx, reinterpret_cast<const int16_t*>(p + 2), m, 0, 0};
    int64_t pos;
    if (!block_ok(a, 0, &pos)) return false;
    while (pos < m) {
        const int64_t n = instruction_length_within(a.code + pos, m - pos);
        if (n == 0) break;
        const int op = a.code[pos];
        if (op >= kBuiltinOpcodeBase && !builtin_callable(ctx, op - kBuiltinOpcodeBase))
            return false;
        pos += n;
    }
    const int64_t bound = (text_at + len + 7) & ~int64_t(7);
    if (bound + 16 > bytes) return true;
    ValueRecord r;
    std::memcpy(&r, p + bound, sizeof r);
    return r.size >= 0 && r.size <= (bytes - bound - 16) / 8 &&
           value_ok(r.flags, r.size, r.kind, reinterpret_cast<const uint64_t*>(p + bound + 16));
}

// A task's stack: a block in use that holds cap entries of `bytes` each.
bool stack_block_ok(EngineContext* ctx, int64_t base, int64_t cap, int64_t top, int64_t bytes) {
    if (base <= 0 || base % 8 != 0 || cap < 1 || top < 0 || top >= cap) return false;
    return var_block_ok(ctx, base / 8, (cap * bytes + 7) / 8);
}

bool task_ok(const Areas& a, int32_t cell) {
    EngineContext* ctx = a.ctx;
    if (!var_block_ok(ctx, cell, kTaskRecordCells)) return false;
    const TaskRecord* t = task_record(ctx, cell);
    const StackSnapshot& s = t->snap;
    if (!stack_block_ok(ctx, s.desc_base, s.desc_cap, s.desc_top, 4) ||
        !stack_block_ok(ctx, s.data_base, s.data_cap, s.data_top, 8))
        return false;
    if (s.rand.method < 1 || s.rand.method > 5) return false;
    if (t->clock_slot < 0 || t->clock_slot >= kTaskClockSlotBytes || t->clock_slot % 8 != 0)
        return false;
    if (!location_ok(a, s.location_kind, s.location_offset, 8 * int64_t(s.data_top))) return false;
    const auto* var = reinterpret_cast<const uint8_t*>(ctx->var_base);
    const StackView view{reinterpret_cast<const int32_t*>(var + s.desc_base), s.desc_top,
                         reinterpret_cast<const uint64_t*>(var + s.data_base), s.data_top, s.frame};
    return stack_ok(a, view);
}

// The list of tasks: each record checked, no record twice (a list longer
// than the records that fit has a cycle).
bool tasks_ok(const Areas& a, int32_t first) {
    int64_t room = int64_t(a.ctx->var_cells) / (kTaskRecordCells + 1);
    for (int32_t t = first; t != 0; t = task_record(a.ctx, t)->next)
        if (room-- <= 0 || !task_ok(a, t)) return false;
    return true;
}

// The context's symbol cells for fixed names: the ids change with the
// symbol store, the names do not.
constexpr int32_t EngineContext::*kFixedSymbols[] = {
    &EngineContext::sym_dim,
    &EngineContext::sym_fd,
    &EngineContext::sym_id,
    &EngineContext::sym_tol,
    &EngineContext::sym_type,
    &EngineContext::sym_subs,
    &EngineContext::sym_throw_as_caller,
};
constexpr int kFixedCount = int(sizeof kFixedSymbols / sizeof kFixedSymbols[0]);

struct FixedNames {
    char text[kFixedCount][33];
    int len[kFixedCount];
};

void save_fixed_names(EngineContext* ctx, FixedNames* out) {
    for (int i = 0; i < kFixedCount; ++i) {
        const char* text = "";
        int len = 0;
        if (sym_name(ctx, ctx->*kFixedSymbols[i], &text, &len) != 0 || len > 32) len = 0;
        std::memcpy(out->text[i], text, size_t(len));
        out->len[i] = len;
    }
}

int intern_fixed_names(EngineContext* ctx, const FixedNames& names) {
    for (int i = 0; i < kFixedCount; ++i) {
        if (names.len[i] == 0) continue;
        const int n = names.len[i];
        if (int st = sym_intern(ctx, names.text[i], n, n, &(ctx->*kFixedSymbols[i]))) return st;
    }
    return 0;
}

// After a failure past the header: an empty engine, registrations kept.
void reset_engine_state(EngineContext* ctx, const FixedNames& names) {
    std::memset(ctx->code_base, 0, size_t(ctx->fun_max) * 16);
    ctx->fun_count = 1;
    ctx->code_used = ctx->fun_max * 8;
    ctx->sym_bytes = 0;
    funtab_changed(ctx);
    varblock_write_free(ctx, 0, ctx->var_cells - 1);
    ctx->task_list = 0;
    ctx->current_task = 0;
    ctx->location = CodeLocation{0, 0, 0};
    intern_fixed_names(ctx, names);
    engine_reset(ctx);
}

int check_header(EngineContext* ctx, const int32_t* h, const char** reason) {
    const int64_t d = h[IMG_DESC_WORDS], a = h[IMG_DATA_UNITS], v = h[IMG_VAR_CELLS];
    const int64_t f = h[IMG_FUN_COUNT], k = h[IMG_CODE_UNITS], s = h[IMG_SYM_BYTES];
    if (d < 0 || a < 0 || v < 0 || f < 0 || k < 0 || s < 0)
        return refuse(reason, ST_INIT_FAILED, "negative count");
    if (f < 1) return refuse(reason, ST_INIT_FAILED, "function table without its empty entry");
    if (s > kMaxImageSymbolBytes) return refuse(reason, ST_INIT_FAILED, "symbol store too large");
    // Both stacks keep one word or unit free, as pushes do.
    if (d >= ctx->desc_cap) return refuse(reason, ST_STACK_OVERFLOW, "descriptor stack too small");
    if (a >= ctx->data_cap) return refuse(reason, ST_DATA_OVERFLOW, "data stack too small");
    if (v > ctx->var_cells) return refuse(reason, ST_VARIABLE_OVERFLOW, "variable area too small");
    const int64_t table = std::max<int64_t>(ctx->fun_max, f);
    if (2 * (8 * table + k) + s > 2 * int64_t(ctx->code_units))
        return refuse(reason, ST_CODE_OVERFLOW, "code area too small");

    const int64_t frame = h[IMG_FRAME];
    if (frame < -1 || (frame >= 0 && frame + kFrameHeaderWords > d))
        return refuse(reason, ST_INIT_FAILED, "current frame outside the descriptor stack");
    const Areas areas{ctx, nullptr, k, int32_t(f), 8 * v};
    if (!location_ok(areas, h[IMG_LOCATION_KIND], h[IMG_LOCATION_OFFSET], 8 * a))
        return refuse(reason, ST_INIT_FAILED, "code location outside its area");
    if (h[IMG_TASK_LIST] < 0 || (h[IMG_TASK_LIST] > 0 && h[IMG_TASK_LIST] >= v))
        return refuse(reason, ST_INIT_FAILED, "task list outside the variable area");
    const int letter = h[IMG_FORMAT_LETTER] & 0xff;
    const int imag = h[IMG_FORMAT_IMAG] & 0xff;
    if (h[IMG_FORMAT_DIGITS] < 0 || h[IMG_FORMAT_DIGITS] > kMaxFormatDigits ||
        !((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) ||
        (imag != 'i' && imag != 'j'))
        return refuse(reason, ST_INIT_FAILED, "bad number format");
    return 0;
}

// Reads the areas in their order; the bookkeeping of the code and symbol
// area follows what was read.
int read_areas(EngineContext* ctx, const int32_t* h, std::FILE* stream, const char** reason) {
    const int64_t v = h[IMG_VAR_CELLS], f = h[IMG_FUN_COUNT], k = h[IMG_CODE_UNITS];
    const int64_t s = h[IMG_SYM_BYTES];
    if (!read_chunk(ctx->desc_base, 4 * int64_t(h[IMG_DESC_WORDS]), stream))
        return refuse(reason, ST_INIT_FAILED, "descriptor stack unreadable");
    if (!read_chunk(ctx->data_base, 8 * int64_t(h[IMG_DATA_UNITS]), stream))
        return refuse(reason, ST_INIT_FAILED, "data stack unreadable");
    varblock_reset_hints(ctx);
    var_layout_changed(ctx);
    if (!read_chunk(ctx->var_base, 8 * v, stream))
        return refuse(reason, ST_INIT_FAILED, "variable area unreadable");
    if (v < ctx->var_cells) varblock_write_free(ctx, int32_t(v), int32_t(ctx->var_cells - v - 1));

    const int64_t table = std::max<int64_t>(ctx->fun_max, f);
    ctx->fun_max = int32_t(table);
    ctx->fun_count = int32_t(f);
    ctx->code_used = int32_t(8 * table + k);
    funtab_changed(ctx);
    ctx->sym_bytes = int32_t(-s);
    if (!read_chunk(ctx->code_base, 16 * f, stream))
        return refuse(reason, ST_INIT_FAILED, "function table unreadable");
    std::memset(ctx->code_base + 8 * f, 0, size_t(table - f) * 16);
    if (!read_chunk(code_origin(ctx), 2 * k, stream))
        return refuse(reason, ST_INIT_FAILED, "code unreadable");
    uint8_t* end = reinterpret_cast<uint8_t*>(ctx->code_base) + 2 * int64_t(ctx->code_units);
    if (!read_chunk(end - s, s, stream))
        return refuse(reason, ST_INIT_FAILED, "symbols unreadable");
    uint8_t trailer[kImageTrailerBytes];
    if (!read_chunk(trailer, kImageTrailerBytes, stream))
        return refuse(reason, ST_INIT_FAILED, "trailer missing");
    return 0;
}

int check_areas(EngineContext* ctx, const int32_t* h, const char** reason) {
    const Areas a{ctx, code_origin(ctx), h[IMG_CODE_UNITS], h[IMG_FUN_COUNT],
                  8 * int64_t(h[IMG_VAR_CELLS])};
    if (!symbols_ok(ctx)) return refuse(reason, ST_INIT_FAILED, "symbol store damaged");
    if (!var_tiling_ok(ctx, h[IMG_VAR_CELLS]))
        return refuse(reason, ST_INIT_FAILED, "variable blocks do not tile the area");
    if (!table_ok(a)) return refuse(reason, ST_INIT_FAILED, "function table entry out of range");
    if (!builtin_numbers_ok(a))
        return refuse(reason, ST_INIT_FAILED, "builtin number unknown to the registry");
    const StackView main{ctx->desc_base, h[IMG_DESC_WORDS], ctx->data_base, h[IMG_DATA_UNITS],
                         h[IMG_FRAME]};
    if (!stack_ok(a, main)) return refuse(reason, ST_INIT_FAILED, "call frames or values damaged");
    if (!tasks_ok(a, h[IMG_TASK_LIST])) return refuse(reason, ST_INIT_FAILED, "task list damaged");
    return 0;
}

// The context fields of the header, and a clean state around them.
void apply_header(EngineContext* ctx, const int32_t* h) {
    ctx->desc_top = h[IMG_DESC_WORDS];
    ctx->data_top = h[IMG_DATA_UNITS];
    ctx->frame = h[IMG_FRAME];
    ctx->location = CodeLocation{uint32_t(h[IMG_LOCATION_KIND]), uint8_t(h[IMG_LOCATION_FLAG]),
                                 h[IMG_LOCATION_KIND] == 0 ? 0 : h[IMG_LOCATION_OFFSET]};
    ctx->task_list = h[IMG_TASK_LIST];
    ctx->current_task = 0;
    ctx->reserved_b = h[IMG_RESERVED_B];
    for (int i = 0; i < 3; ++i)
        ctx->reserved_c[i] = h[IMG_RESERVED_C + i];
    ctx->io.format.digits = h[IMG_FORMAT_DIGITS];
    ctx->io.format.letter = char(h[IMG_FORMAT_LETTER]);
    ctx->io.format.imag = char(h[IMG_FORMAT_IMAG]);
    ctx->io.format.loose = uint8_t(h[IMG_FORMAT_LOOSE]);
    ctx->io.format_words[0] = h[IMG_FORMAT_WORD];
    ctx->io.format_words[1] = h[IMG_FORMAT_SWITCH] != 0 ? 0 : -1;

    std::memset(&ctx->main_task, 0, sizeof ctx->main_task);
    ctx->main_slice = 0;
    ctx->last_error = -1;
    ctx->current_error = -1;
    ctx->deferred_count = 0;
    ctx->err_code = 0;
    ctx->err_function = -1;
    ctx->err_line = -1;
    ctx->err_as_caller = 0;
    ctx->err_where[0] = 0;
    ctx->break_passes = 0;
    // The code holds builtin numbers of the registry as it is now.
    ctx->libraries_sealed = 1;
}

} // namespace

bool read_chunk(void* dest, int64_t n, std::FILE* stream) {
    if (n < 0 || stream == nullptr) return false;
    if (n <= 8) return read_exact(dest, size_t(n), stream);
    if (n > int64_t(UINT32_MAX)) return false;
    uint8_t length[4];
    if (!read_exact(length, 4, stream)) return false;
    uint32_t z;
    std::memcpy(&z, length, 4);
    return inflate_chunk(static_cast<uint8_t*>(dest), uint32_t(n), z, stream);
}

int check_value_record(EngineContext* ctx, const void* record, int64_t units) {
    ValueRecord r;
    if (units < 2) return ST_INIT_FAILED;
    std::memcpy(&r, record, sizeof r);
    if (r.size < 0 || r.size > units - 2) return ST_INIT_FAILED;
    const auto* payload = static_cast<const uint8_t*>(record) + sizeof r;
    if (!value_ok(r.flags, r.size, r.kind, reinterpret_cast<const uint64_t*>(payload)))
        return ST_INIT_FAILED;
    if ((r.flags & kClassBits) == VALUE_TYPED && r.kind == BLOCK_INLINE_FUNCTION &&
        !inline_function_ok(ctx, payload, 8 * int64_t(r.size)))
        return ST_INIT_FAILED;
    return 0;
}

int load_engine_state(std::FILE* stream, EngineContext* ctx, const char** reason) {
    if (ctx->running) return refuse(reason, ST_BUSY, "a run is in progress");
    int32_t h[IMG_HEADER_WORDS];
    if (!read_chunk(h, kImageHeaderBytes, stream))
        return refuse(reason, ST_END_OF_FILE, "no image header");
    if (int st = check_header(ctx, h, reason)) return st;

    FixedNames names;
    save_fixed_names(ctx, &names);
    int st = read_areas(ctx, h, stream, reason);
    if (st == 0) st = check_areas(ctx, h, reason);
    if (st == 0 && intern_fixed_names(ctx, names) != 0)
        st = refuse(reason, ST_INIT_FAILED, "no room for the engine's own names");
    if (st) {
        reset_engine_state(ctx, names);
        return ST_INIT_FAILED;
    }
    apply_header(ctx, h);
    return 0;
}
