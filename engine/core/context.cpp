// The engine context and its memory block: creation and the split of the
// block into areas, the resets, named blocks, the growth policy, and the
// conversion of the context's base pointers to offsets and back with the
// re-layout after the host grew the block.
//
// Layout, low to high: context, library list, copied builtin records, named
// blocks, data stack, variable area, descriptor stack, code and symbol area.
// Every size below is computed in signed 64 bits and checked against the
// block before anything moves.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/builtin.h"
#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/core/context.h"
#include "engine/core/frame.h"
#include "engine/core/names.h"
#include "engine/core/varblock.h"
#include "engine/engine.h"

namespace {

// The largest block that engine_init and engine_from_offsets accept, and the cap grow_size_policy
// uses when it is given none; it equals INT32_MAX.
constexpr int64_t kMaxBlockBytes = 0x7fffffff;

uint8_t* bytes_of(void* p) {
    return static_cast<uint8_t*>(p);
}

// Stores a pointer as its distance from the context start, in the same pointer field. Null stays
// null, so an area that was never set up is still recognisable after the round trip.
template <class T> T* to_offset(EngineContext* ctx, T* p) {
    if (p == nullptr) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(ctx));
}

// The inverse of to_offset. It does not test for null, so engine_from_offsets checks the fields
// that may be null (copied_records, named_blocks) before converting them.
template <class T> T* from_offset(EngineContext* ctx, T* p) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) + reinterpret_cast<uintptr_t>(ctx));
}

// Clears the low three bits, so 1237 becomes 1232 and every area capacity is a multiple of eight
// units.
int64_t round_down8(int64_t x) {
    return x & ~int64_t(7);
}

// Runs on a context that engine_init has just zeroed, so only the nonzero defaults are set here.
// engine_reset_stacks restores the same -1 values for the frame, error, breakpoint and step
// fields.
void set_initial_fields(EngineContext* ctx) {
    ctx->frame = -1;
    ctx->fun_count = 1;
    ctx->reserved_b = 1;
    ctx->slice_length = 0.05;
    ctx->reserved_c[0] = -1;
    ctx->rand.method = 1;
    ctx->err_function = -1;
    ctx->err_line = -1;
    ctx->last_error = -1;
    ctx->current_error = -1;
    ctx->optimization = 1;
    ctx->io.format = NumberFormat{4, 'g', 'j', 0};
    ctx->io.format_words[0] = 24;
    ctx->io.format_words[1] = -1;
    ctx->io.redirect = RedirectTable{1024, {0, 1, 2}, {0, 0, 0}};
    ctx->library_ext = "lml";
    ctx->help_ext = "hlp";
    ctx->bp_function = -1;
    ctx->bp_line = -1;
    ctx->step_frame = -1;
    ctx->step_line = -1;
    ctx->entry_bp_function = -1;
    ctx->entry_bp_line = -1;
}

// Each fixed name is interned and its symbol number is written through a pointer-to-member into
// its context field. The first nonzero status stops the loop and is returned, leaving the later
// fields unset.
int intern_fixed_names(EngineContext* ctx) {
    struct Fixed {
        const char* name;
        int32_t EngineContext::*cell;
    };
    static const Fixed kFixed[] = {
        {"dim", &EngineContext::sym_dim},
        {"fd", &EngineContext::sym_fd},
        {"id", &EngineContext::sym_id},
        {"tol", &EngineContext::sym_tol},
        {"type", &EngineContext::sym_type},
        {"subs", &EngineContext::sym_subs},
        {"throwAsCaller", &EngineContext::sym_throw_as_caller},
    };
    for (const Fixed& f : kFixed) {
        int len = int(std::strlen(f.name));
        if (int st = sym_intern(ctx, f.name, len, len, &(ctx->*f.cell))) return st;
    }
    return 0;
}

// Capacities of the four areas and the fixed part below the data stack.
struct Layout {
    int64_t prefix_units; // library list, copied records and named blocks
    int64_t data, vars, desc, code;
    // Data and variable capacities count 8-byte units, descriptor capacity 4-byte words and code
    // 2-byte units. For example, prefix 10, data 100, vars 300, desc 200 and code 1000 give 8*410
    // + 800 + 2000 = 6080 bytes.
    int64_t bytes() const { return 8 * (prefix_units + data + vars) + 4 * desc + 2 * code; }
};

// The capacities after growth to b bytes behind the context, the new room
// going to the area named by the overflow code; false when they do not fit.
bool plan_layout(const EngineContext* ctx, int64_t b, int overflow, Layout* out) {
    Layout cur{0, ctx->data_cap, ctx->var_cells, ctx->desc_cap, ctx->code_units};
    Layout l = cur;
    // No copied records take no room, the same rule relayout uses when it places the named blocks.
    int64_t copied = ctx->copied_count == 0 ? 0 : copied_record_units(ctx->copied_count);
    l.prefix_units = library_list_units(ctx->library_count) + copied + ctx->named_units;
    int64_t fixed = 8 * l.prefix_units;
    // Overflow codes 1 and 2 give the whole new room to the descriptor stack, 3 and 4 to the data
    // stack, 5 to the variable area and 6 to the code area. With b = 8000, no prefix, code 1000,
    // vars 300 and data 100, case 1 gives desc = (8000-2000-2400-800)>>2 = 700.
    switch (overflow) {
    case 1:
    case 2:
        l.desc = (b - fixed - 2 * l.code - 8 * l.vars - 8 * l.data) >> 2;
        break;
    case 3:
    case 4:
        l.data = (b - fixed - 2 * l.code - 4 * l.desc - 8 * l.vars) >> 3;
        break;
    case 5:
        l.vars = (b - fixed - 2 * l.code - 4 * l.desc - 8 * l.data) >> 3;
        break;
    case 6:
        l.code = (b - fixed - 4 * l.desc - 8 * l.vars - 8 * l.data) >> 1;
        break;
    default:
        // Any other code splits afresh: an eighth to data, three eighths to variables, an eighth
        // to descriptors, the rest to code. For b = 8000 with no prefix this gives 125, 375, 250
        // and 1500, which is 8000 bytes exactly.
        l.data = (b / 8) >> 3;
        l.vars = (3 * b / 8) >> 3;
        l.desc = (b / 8) >> 2;
        l.code = (b - fixed - 4 * l.desc - 8 * l.vars - 8 * l.data) >> 1;
        break;
    }
    // No area may shrink, because relayout copies each area's contents whole. A prefix larger than
    // b makes the recomputed capacity negative, so it also fails here.
    if (l.data < cur.data || l.vars < cur.vars || l.desc < cur.desc || l.code < cur.code)
        return false;
    // The capacities are stored back into int32 fields.
    if (l.data > INT32_MAX || l.vars > INT32_MAX || l.desc > INT32_MAX || l.code > INT32_MAX)
        return false;
    // The default split does not subtract the prefix from its first three shares, so only this
    // test catches a prefix that leaves the total over b.
    if (l.bytes() > b) return false;
    *out = l;
    return true;
}

// Moves the code and symbol area to its new base, the symbols to its new end
// and the code behind a function table that grows with the area. Code and
// table positions count from the code origin, so nothing in them changes.
void move_code_area(EngineContext* ctx, int16_t* new_base, int64_t new_units) {
    int16_t* old_base = ctx->code_base;
    int64_t fun_max = ctx->fun_max;
    // The function table has one entry per 256 code units and never gets fewer entries, so 51200
    // units keep at least 200 entries.
    int64_t new_fun_max = std::max<int64_t>(new_units / 256, fun_max);
    int64_t sym = -int64_t(ctx->sym_bytes);
    // The units of code stored behind the function table.
    int64_t code_len = int64_t(ctx->code_used) - fun_max * 8;
    uint8_t* old_end = bytes_of(old_base) + 2 * int64_t(ctx->code_units);
    uint8_t* new_end = bytes_of(new_base) + 2 * new_units;
    // Symbols go first, then code, then table: each piece moves to the same place or higher, so
    // moving the highest piece first keeps later sources from being overwritten.
    std::memmove(new_end - sym, old_end - sym, size_t(sym));
    std::memmove(new_base + new_fun_max * 8, old_base + fun_max * 8, size_t(code_len) * 2);
    std::memmove(new_base, old_base, size_t(fun_max) * 16);
    // The new table entries start zeroed, like the table engine_init creates.
    std::memset(new_base + fun_max * 8, 0, size_t(new_fun_max - fun_max) * 16);
    // code_used counts the table as well as the code, as engine_init sets it.
    ctx->code_used = int32_t(new_fun_max * 8 + code_len);
    ctx->fun_max = int32_t(new_fun_max);
    ctx->code_units = int32_t(new_units);
    ctx->code_base = new_base;
}

// An area that keeps its place is not copied onto itself: a large data
// stack or variable area would cost a pass over memory for nothing.
void move_unless_in_place(void* to, const void* from, size_t bytes) {
    if (to != from) std::memmove(to, from, bytes);
}

void relayout(EngineContext* ctx, const Layout& l) {
    // New positions follow the file's layout order, with the prefix sizes taken from the counts
    // the context already holds.
    uint8_t* base = bytes_of(ctx) + kContextBytes;
    uint8_t* lib_at = base;
    uint8_t* copies_at = lib_at + 8 * int64_t(library_list_units(ctx->library_count));
    uint8_t* named_at =
        copies_at + 8 * int64_t(ctx->copied_count ? copied_record_units(ctx->copied_count) : 0);
    uint8_t* data_at = named_at + 8 * int64_t(ctx->named_units);
    uint8_t* var_at = data_at + 8 * l.data;
    uint8_t* desc_at = var_at + 8 * l.vars;
    uint8_t* code_at = desc_at + 4 * l.desc;

    // Highest area first: every area moves up or stays, never down.
    move_code_area(ctx, reinterpret_cast<int16_t*>(code_at), l.code);

    // Only the used part of the descriptor stack, up to desc_top, is copied.
    move_unless_in_place(desc_at, ctx->desc_base, size_t(ctx->desc_top) * 4);
    ctx->desc_base = reinterpret_cast<int32_t*>(desc_at);
    ctx->desc_cap = int32_t(l.desc);

    // The whole old variable area is copied. Any added cells are then written as one free block
    // that starts at the old end.
    move_unless_in_place(var_at, ctx->var_base, size_t(ctx->var_cells) * 8);
    ctx->var_base = reinterpret_cast<uint64_t*>(var_at);
    if (l.vars > ctx->var_cells)
        varblock_write_free(ctx, ctx->var_cells, int32_t(l.vars - ctx->var_cells - 1));
    ctx->var_cells = int32_t(l.vars);

    // Only the live part of the data stack, data_top units, is copied.
    move_unless_in_place(data_at, ctx->data_base, size_t(ctx->data_top) * 8);
    ctx->data_base = reinterpret_cast<uint64_t*>(data_at);
    ctx->data_cap = int32_t(l.data);

    // The prefix pieces move last, because everything above them has already left its old place.
    if (ctx->named_blocks) {
        std::memmove(named_at, ctx->named_blocks, size_t(ctx->named_units) * 8);
        ctx->named_blocks = named_at;
    }
    if (ctx->copied_records) move_copied_records(ctx, reinterpret_cast<BuiltinRecord*>(copies_at));
    if (ctx->libraries) {
        std::memmove(lib_at, ctx->libraries, size_t(ctx->library_count) * sizeof(LibraryEntry));
        ctx->libraries = reinterpret_cast<LibraryEntry*>(lib_at);
    }
}

} // namespace

int32_t library_list_units(int32_t libraries) {
    // This rounds down to whole 8-byte units and adds one, so zero libraries still take one unit.
    // If an entry were 24 bytes, three entries would take 72>>3 + 1 = 10 units.
    return int32_t((int64_t(sizeof(LibraryEntry)) * libraries) >> 3) + 1;
}

int32_t copied_record_units(int32_t records) {
    // Uses the same rounding as library_list_units, but plan_layout and relayout call it only when
    // records have been copied.
    return int32_t((int64_t(sizeof(BuiltinRecord)) * records) >> 3) + 1;
}

const char* engine_version() {
    return "OZM 7.0";
}

int engine_init(size_t n, void* block, EngineContext** out) {
    // The block must be within the size range, non-null and 16-byte aligned. If any check fails,
    // *out is left untouched.
    if (n < kMinBlockBytes || n > size_t(kMaxBlockBytes) || block == nullptr) return ST_INIT_FAILED;
    if (reinterpret_cast<uintptr_t>(block) % 16 != 0) return ST_INIT_FAILED;
    if (check_core_tables() != 0) return ST_INIT_FAILED;

    auto* ctx = static_cast<EngineContext*>(block);
    std::memset(ctx, 0, kContextBytes);
    set_initial_fields(ctx);

    // The space after the context is split into an eighth for the data stack, three eighths for
    // variables, an eighth for descriptors and the rest for code. For 1,048,576 bytes this gives
    // 16384, 49152, 32768 and 196608 units, filling the block exactly.
    int64_t a = int64_t(n - kContextBytes);
    int64_t data = round_down8((a / 8) >> 3);
    int64_t vars = round_down8((3 * a / 8) >> 3);
    int64_t desc = round_down8((a / 8) >> 2);
    int64_t code = round_down8((a - 4 * desc - 8 * vars - 8 * data) >> 1);

    uint8_t* p = bytes_of(block) + kContextBytes;
    ctx->data_base = reinterpret_cast<uint64_t*>(p);
    ctx->data_cap = int32_t(data);
    p += 8 * data;
    ctx->var_base = reinterpret_cast<uint64_t*>(p);
    ctx->var_cells = int32_t(vars);
    p += 8 * vars;
    ctx->desc_base = reinterpret_cast<int32_t*>(p);
    ctx->desc_cap = int32_t(desc);
    p += 4 * desc;
    ctx->code_base = reinterpret_cast<int16_t*>(p);
    ctx->code_units = int32_t(code);

    // The whole variable area starts out as one free block at cell 0.
    varblock_write_free(ctx, 0, int32_t(vars - 1));

    // The table gets one entry per 256 code units, or one per 128 when that would give fewer than
    // 100. So 196608 units give 768 entries, and 20000 units give 156. Each entry is 8 code units,
    // which are zeroed.
    ctx->fun_max = int32_t(code / 256 < 100 ? code / 128 : code / 256);
    ctx->code_used = ctx->fun_max * 8;
    std::memset(ctx->code_base, 0, size_t(ctx->fun_max) * 16);

    // A process-wide atomic counter starting at 1 gives every context made in this process its own
    // id, whichever thread creates it.
    static std::atomic<uint32_t> next_engine_id{1};
    ctx->engine_id = next_engine_id++;

    if (int st = intern_fixed_names(ctx)) return st;
    *out = ctx;
    return 0;
}

// After this call the context holds no absolute pointers, so the host can move or grow the block.
// Copied libraries' record pointers become relative to the library list. This is done before the
// list pointer itself is converted, because the loop reads the entries through it.
void engine_to_offsets(EngineContext* ctx) {
    ctx->desc_base = to_offset(ctx, ctx->desc_base);
    ctx->data_base = to_offset(ctx, ctx->data_base);
    if (ctx->libraries) {
        for (int32_t i = 0; i < ctx->library_count; ++i) {
            LibraryEntry& e = ctx->libraries[i];
            if (e.copied)
                e.records = reinterpret_cast<const BuiltinRecord*>(
                    reinterpret_cast<uintptr_t>(e.records) -
                    reinterpret_cast<uintptr_t>(ctx->libraries));
        }
        ctx->libraries = to_offset(ctx, ctx->libraries);
    }
    ctx->copied_records = to_offset(ctx, ctx->copied_records);
    ctx->named_blocks = to_offset(ctx, ctx->named_blocks);
    ctx->var_base = to_offset(ctx, ctx->var_base);
    ctx->code_base = to_offset(ctx, ctx->code_base);
}

// This reverses engine_to_offsets in the opposite order: the library list is rebased first, then
// the entries read through it. With n zero the block only gets its pointers back.
int engine_from_offsets(EngineContext* ctx, size_t n, int overflow) {
    ctx->desc_base = from_offset(ctx, ctx->desc_base);
    ctx->data_base = from_offset(ctx, ctx->data_base);
    if (ctx->libraries) {
        ctx->libraries = from_offset(ctx, ctx->libraries);
        for (int32_t i = 0; i < ctx->library_count; ++i) {
            LibraryEntry& e = ctx->libraries[i];
            if (e.copied)
                e.records = reinterpret_cast<const BuiltinRecord*>(
                    reinterpret_cast<uintptr_t>(e.records) +
                    reinterpret_cast<uintptr_t>(ctx->libraries));
        }
    }
    if (ctx->copied_records) ctx->copied_records = from_offset(ctx, ctx->copied_records);
    if (ctx->named_blocks) ctx->named_blocks = from_offset(ctx, ctx->named_blocks);
    ctx->var_base = from_offset(ctx, ctx->var_base);
    ctx->code_base = from_offset(ctx, ctx->code_base);
    if (n == 0) return 0;

    // A refused re-layout reports the overflow it was asked to cure.
    int refused = (overflow >= 1 && overflow <= 6) ? overflow : ST_TOO_LARGE;
    // The new size must leave room behind the context and stay within kMaxBlockBytes.
    if (n <= kContextBytes || n > size_t(kMaxBlockBytes)) return refused;
    Layout l;
    if (!plan_layout(ctx, int64_t(n - kContextBytes), overflow, &l)) return refused;
    relayout(ctx, l);
    return 0;
}

bool grow_size_policy(int64_t cap, int64_t* out, int64_t requested, int64_t current) {
    // A request the current size already meets needs no growth, and the current size is returned.
    if (requested > 0 && current >= requested) {
        *out = current;
        return true;
    }
    if (cap == 0) cap = kMaxBlockBytes;
    // Growth is refused once the size is within a sixteenth of the cap. For a cap of 1,600,000
    // this happens at 1,500,000.
    if (current >= cap - cap / 16) return false;
    int64_t next;
    if (requested > 0)
        next = requested;
    else
        next = current > 0x40000000 ? kMaxBlockBytes : current + current / 2;
    *out = std::min(next, cap);
    return true;
}

// Empties both stacks and clears the error, breakpoint and stepping state. Variables are swept,
// keeping only globals.
void engine_reset_stacks(EngineContext* ctx) {
    ctx->frame = -1;
    ctx->last_error = -1;
    ctx->current_error = -1;
    ctx->bp_function = -1;
    ctx->bp_line = -1;
    ctx->step_frame = -1;
    ctx->step_line = -1;
    ctx->desc_top = 0;
    ctx->data_top = 0;
    ctx->step_mode = 0;
    ctx->break_to_debugger = 0;
    // The sweep releases the task records: the tasks end with it.
    ctx->task_list = 0;
    ctx->current_task = 0;
    varblock_sweep_keep_globals(ctx);
}

// Rebuilds the base frame at descriptor word 0 on top of the emptied stacks.
void engine_reset(EngineContext* ctx) {
    engine_reset_stacks(ctx);
    int32_t* w = ctx->desc_base;
    std::memset(w, 0, kBaseFrameWords * 4);
    w[FRAME_CALLER_KIND] = FRAME_KIND_BASE;
    w[FRAME_LINK] = -1;
    w[FRAME_CALL_PARAM] = -1;
    w[FRAME_LOCAL_COUNT] = 1;
    w[FRAME_INNER_NAMES] = kBaseFrameLocals;
    w[FRAME_CUR_LINE] = -1;
    w[FRAME_CUR_FUNCTION] = -1;
    // Every local slot of the base frame starts at -1.
    for (int i = 0; i < kBaseFrameLocals; ++i)
        w[kFrameHeaderWords + i] = -1;
    char* names = reinterpret_cast<char*>(w + kFrameHeaderWords + kBaseFrameLocals);
    name32_store(names, "ans", 3);
    // The words above the names are sixteen empty values that frame walks
    // and saved images read; they stay zero, as the memset left them.
    ctx->desc_top = kBaseFrameWords;
    // Frame 0 is the base frame that was just written.
    ctx->frame = 0;
}

// An existing block with the same name is returned whatever size is asked for now. Otherwise the
// block is carved from the bottom of the data stack.
int engine_named_block(EngineContext* ctx, const char* name, int32_t size, void** data) {
    if (name == nullptr || size < 0) return ST_INIT_FAILED;
    int64_t walked = 0;
    while (walked < ctx->named_units) {
        auto* h = reinterpret_cast<NamedBlockHeader*>(ctx->named_blocks + 8 * walked);
        if (name32_equal(h->name, name)) {
            *data = h + 1;
            return 0;
        }
        // Each block spans its units plus five more; this step and the one used below must agree.
        walked += int64_t(h->units) + 5;
    }
    // The size is rounded up to 8-byte units, so 20 bytes give u = 3 and a block of 8 units.
    int64_t u = (int64_t(size) + 7) >> 3;
    int64_t free_units = int64_t(ctx->data_cap) - ctx->data_top - 100;
    if (free_units < u + 5) return ST_INIT_FAILED;

    uint8_t* at = reinterpret_cast<uint8_t*>(ctx->data_base);
    // The stack contents move up by the block's span, and data_cap shrinks by the same amount. The
    // data area's upper end therefore stays put, and the variable area is untouched.
    std::memmove(at + 8 * (u + 5), at, size_t(ctx->data_top) * 8);
    // Named blocks sit directly below data_base, so a new block always follows the previous one.
    // Only the first block sets where the run starts.
    if (ctx->named_blocks == nullptr) ctx->named_blocks = at;
    ctx->named_units += int32_t(u + 5);
    ctx->data_cap -= int32_t(u + 5);
    ctx->data_base += u + 5;

    auto* h = reinterpret_cast<NamedBlockHeader*>(at);
    name32_store(h->name, name, -1);
    h->units = uint32_t(u);
    h->reserved = 0;
    // New block data starts zeroed.
    std::memset(h + 1, 0, size_t(u) * 8);
    *data = h + 1;
    return 0;
}
