// The engine's context: the record at the start of the block that describes
// the areas, the registered libraries, the host's callbacks and every cell of
// the engine's state. Only the engine (engine/*), the composition root
// (system/), tests, benchmarks and fuzz targets include this header; the
// faces declare EngineContext alone, and areas outside the engine reach the
// few fields they need through the accessors the faces declare
// (engine/core/context_access.cpp).
//
// The layout stays as it is: an extension library receives the context as an
// opaque engine whose first bytes are the API table (engine/ext/
// extension_abi.h, checked in engine/ext/extensions.cpp), and saved images
// and tests rely on the order and sizes of the fields. New fields go at the
// end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/builtin.h"
#include "engine/engine.h"

struct DeferredCall {
    uintptr_t function; // 0: a value only
    uintptr_t argument;
};

// Where output to standard output (1) and standard error (2) goes; entry 0
// of target and copy is unused.
struct RedirectTable {
    int32_t next_fd;   // 1024: first descriptor number not yet reserved
    int32_t target[3]; // 1, 2
    uint8_t copy[3];   // nonzero: the descriptor keeps its output, the target gets a copy
};

// The buffer behind descriptor 6, installed and owned by a host (none is by
// default, and output to 6 is then discarded).
struct CaptureBuffer {
    uint8_t* bytes;
    int32_t capacity;
    int32_t* used;
};

// State of the stream layer kept in the context; the stream layer owns it.
struct StreamCells {
    NumberFormat format;
    int32_t format_words[2]; // 24, -1
    RedirectTable redirect;
    CaptureBuffer capture;
};

// The saved state of a task that does not run; 200 bytes as in saved images.
struct TaskRecordBytes {
    alignas(8) uint8_t bytes[200];
};

struct EngineContext {
    ApiSlot api[kApiSlots];

    // The two stacks and the areas.
    int32_t* desc_base;
    int32_t desc_cap; // words
    int32_t desc_top;
    int32_t frame; // word index of the current call frame; -1 none
    uint64_t* data_base;
    int32_t data_cap; // 8-byte units
    int32_t data_top;
    uint64_t* var_base;
    int32_t var_cells;
    int16_t* code_base;
    int32_t code_units;
    int32_t fun_max;
    int32_t fun_count;
    int32_t code_used;      // units from the start of the area, function table included
    int32_t sym_bytes;      // minus the bytes of the symbol store
    int32_t var_scan_start; // allocator hint: every block before this header is in use
    uint32_t var_layout;    // counts changes of variable records (engine/core/indexing/var_walk.h)

    // Builtin libraries.
    LibraryEntry* libraries;
    int32_t library_count;
    int32_t current_class;
    uintptr_t host_word;
    uint8_t copy_tables;
    uint8_t libraries_sealed; // set once code is compiled or loaded: no more registrations
    uint8_t code_writing;     // a compilation fills the code area past code_used: no moves
    uint8_t grow_in_run;      // the host grows the block and runs again when code asks for room;
                              // 2: it could not, so the instruction that asked fails, then 1 again
    BuiltinRecord* copied_records;
    int32_t copied_count;
    uint8_t* named_blocks;
    int32_t named_units;

    // Host callbacks.
    CompileHookFn compile_hook;
    uintptr_t compile_hook_arg;
    ClockFn clock_fn;
    uint8_t* clock_slots;
    int32_t clock_slot_offset;
    uintptr_t clock_arg;
    ResolverFn resolver_fn;
    uintptr_t resolver_handle;
    DeferredCall deferred[16];
    int32_t deferred_count;

    // Tasks.
    TaskRecordBytes main_task;
    int32_t current_task;
    int32_t task_list;
    int32_t reserved_b; // 1
    double main_slice;
    double slice_length;
    StepFn step_fn;
    uintptr_t step_arg;
    int32_t reserved_c[3]; // -1, 0, 0

    // Compiler switches and the verbatim-text form.
    char verbatim_open[8];
    char verbatim_close[8];
    uint8_t verbatim_flag;

    RandState rand;
    CodeLocation location;
    uint8_t running;
    uint8_t running_text; // a data text runs inside a builtin (str2obj), which reports its error

    // Error location and records.
    int32_t err_code;
    int32_t err_function;
    int32_t err_line;
    uint8_t err_as_caller;
    char err_where[33];
    int32_t last_error;
    int32_t current_error;

    uint8_t lang_extensions;
    uint8_t wide_strings;
    int32_t optimization;
    uint8_t discard_assert;
    uint8_t ignore_private;
    BreakFn break_fn;
    uintptr_t break_arg;
    BomLengthFn bom_length_fn;
    CharsetDecodeFn charset_decode_fn;
    CharsetEncodeFn charset_encode_fn;

    StreamCells io;

    const char* library_ext;
    const char* help_ext;

    int32_t sym_dim;
    int32_t sym_fd;
    int32_t sym_id;
    int32_t sym_tol;
    int32_t sym_type;
    int32_t sym_subs;
    int32_t sym_throw_as_caller;

    // Break and debugger cells of the interpreter and of function entry.
    int32_t bp_function;       // -1
    int32_t bp_line;           // -1
    int32_t step_frame;        // -1
    int32_t step_line;         // -1
    int32_t step_mode;         // 0
    int32_t break_passes;      // passes of loop heads since the last break poll
    int32_t entry_bp_function; // -1
    int32_t entry_bp_line;     // -1
    int32_t debug_depth;       // 0
    uint8_t break_to_debugger; // 0
    uint8_t break_latch;       // 0

    // Bytes of room that the last growth code lacked (0: not known, below 0:
    // growth cannot help), so that the host grows once by that much; it clears it.
    int64_t grow_bytes;

    // The last walks into variables' records, valid while var_layout stays
    // (engine/core/indexing/var_walk.h).
    int32_t var_walk[63];

    // Names this engine among those of the process; set by engine_init and
    // kept when the block moves. Process-wide tables (open XML documents and
    // parsers) note whose entries they hold.
    uint32_t engine_id;

    // Hints of the variable area's allocator by size class, beside
    // var_scan_start, the hint of class 0 (engine/core/varblock.h).
    int32_t var_fit_start[32];

    // Counts changes of the function table's entries and use lists: the
    // lookups of functions by symbol that calls remember are trusted only
    // while it stays (engine/core/funtab.h).
    uint32_t fun_generation;
    int32_t fun_lookups[64];
    // What the builtins and core functions answered to calls by name, kept
    // once the libraries are sealed (engine/core/calls.cpp).
    int32_t name_lookups[144];
    // Blocks of one real scalar that returning calls left in use for the
    // next arguments and results: the var_layout they belong to, their
    // count, their cells (engine/core/varblock.h).
    int32_t var_spares[10];
    // The opcodes of the system's own mtimes, mrdivide and mldivide records,
    // which * / \ compile to while the lapack group is registered and which
    // keep the scalar fast paths: found once, by the first builtin
    // instruction the interpreter looks at, and again after a registration
    // (engine/core/builtins.h). 0: not looked up yet; -1: none.
    int32_t matrix_ops[3];
    // The time slice of a sliced run (engine_run): backward jumps left
    // before the clock is read again, the jumps between two reads (doubled
    // at each read), the jumps of the slice so far and the clock when it
    // began (engine/core/interp.cpp).
    int32_t slice_countdown;
    int32_t slice_interval;
    int32_t slice_jumps;
    double slice_began;
};

// The context's share of the block, and the smallest block an engine accepts:
// the context plus the 6144 bytes that the smallest split of the areas needs.
constexpr size_t kContextBytes = (sizeof(EngineContext) + 15) & ~size_t(15);
constexpr size_t kMinAreaBytes = 6144;
constexpr size_t kMinBlockBytes = kContextBytes + kMinAreaBytes;

// The descriptor of the value at a position from the top, inline for the
// engine's own areas: the builtin face's value_descriptor gives the same as
// a call, since the faces do not see the fields.
inline ValueDescriptor* value_desc(EngineContext* ctx, int position) {
    return reinterpret_cast<ValueDescriptor*>(ctx->desc_base + ctx->desc_top - 3 * (position + 1));
}
