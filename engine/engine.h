// The engine's public face: the context that lives at the start of the one
// memory block, the value layouts on the two stacks, the builtin record, and
// the operations of the engine core.
//
// Everything inside the block refers to other parts of it by offset or index;
// the few base pointers of the context are turned into offsets before the
// host moves the block and back after (engine_to_offsets/engine_from_offsets).
// A raw pointer into the block is valid only until the next push, pop or call
// that may grow the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/status.h"
#include "numlib/random/random.h"

// ---------------------------------------------------------------------------
// Records that live only in memory (their sizes come from sizeof).

struct EngineContext;

// A hook or builtin is stored as an untyped function address; typed call
// helpers (builtin registry) cast it back to the one signature of its kind.
using ApiSlot = void (*)();
using BuiltinHandler = int (*)(EngineContext* ctx, int nargin, int nargout, uintptr_t selector);

constexpr int kApiSlots = 132;
constexpr int kApiSlotEmpty = 75;

// A static table of builtins is an array of these, ended by an empty name.
struct BuiltinRecord {
    const void* handler; // BuiltinHandler, hook function or hook data; null for markers
    uintptr_t selector;  // handed to the handler; 0 means the context's host_word
    int32_t cls;         // 0 function, -k constructor of class k, +k method
    char name[32];       // NUL-terminated unless 32 characters long
    uint8_t min_in;
    uint8_t max_in; // 64 any number, 65 any number and named arguments
    uint8_t min_out;
    uint8_t max_out; // 64 or more: any number
};

// One registered table, newest first in the list behind the context.
struct LibraryEntry {
    const BuiltinRecord* records; // an offset from the list while the block moves
    int32_t count;                // records before the terminating empty name
    uint8_t copied;               // the records are a copy inside the block
    uint8_t own;                  // one of the system's own tables, not an extension's
};

struct DeferredCall {
    uintptr_t function; // 0: a value only
    uintptr_t argument;
};

// The code being run; kind 1 offsets count from the code origin (the first
// code unit behind the function table), so they survive moves of the code.
struct CodeLocation {
    uint32_t kind; // 0 nothing, 1 code area, 3 data stack, 4 variable area, 5 constant code
    uint8_t flag;
    int32_t offset;
};

struct NumberFormat {
    int32_t digits; // 4
    char letter;    // 'g'
    char imag;      // 'j'
    uint8_t loose;  // 0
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

using ClockFn = double (*)(void* slot, int kind, int reset, uintptr_t arg);
using ResolverFn = EngineContext* (*)(uintptr_t handle);
using StepFn = int (*)(uintptr_t arg);
using BreakFn = int (*)(uintptr_t arg);
// (context, kind, consumed, produced, text, length, compile_hook_arg).
using CompileHookFn = int (*)(EngineContext* ctx, int kind, int consumed, int produced,
                              const char* text, int length, uintptr_t arg);
using BomLengthFn = int (*)(const uint8_t* text, int length);
using CharsetDecodeFn = int (*)(const uint8_t* text, int* pos, int length, uint16_t* out);
using CharsetEncodeFn = int (*)(int* pos, uint8_t* out, const uint16_t* src, int n, int size);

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
    int32_t reserved_a;

    // Builtin libraries.
    LibraryEntry* libraries;
    int32_t library_count;
    int32_t current_class;
    uintptr_t host_word;
    uint8_t copy_tables;
    uint8_t libraries_sealed; // set once code is compiled or loaded: no more registrations
    uint8_t code_writing;     // a compilation fills the code area past code_used: no moves
    uint8_t grow_in_run;      // the host grows the block and runs again when code asks for room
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
};

// The context's share of the block, and the smallest block an engine accepts:
// the context plus the 6144 bytes that the smallest split of the areas needs.
constexpr size_t kContextBytes = (sizeof(EngineContext) + 15) & ~size_t(15);
constexpr size_t kMinAreaBytes = 6144;
constexpr size_t kMinBlockBytes = kContextBytes + kMinAreaBytes;

// A named block in the data-stack region: a 40-byte header, then its data.
struct NamedBlockHeader {
    char name[32];
    uint32_t units;
    uint32_t reserved;
};
static_assert(sizeof(NamedBlockHeader) == 40, "named block header is 40 bytes");

// ---------------------------------------------------------------------------
// Values on the stacks (saved layouts: fixed width, little-endian).

enum DescriptorFlags : uint32_t {
    VALUE_COMPLEX = 1,
    VALUE_TYPED = 2,
    VALUE_CONTAINER = 4,
    VALUE_VARREF = 8,
    VALUE_NONE = 16,
    VALUE_NAMED_ARG = 32,
    VALUE_MARKER64 = 64,
};
// Bits 7-31 of the flags count the iterations of a for loop over the value.
constexpr uint32_t kClassBits = 0x7f;

enum TypedBlockKind : int32_t {
    BLOCK_CODE = 1,
    BLOCK_NULL = 2,
    BLOCK_INLINE_FUNCTION = 3,
    BLOCK_FUNCTION_REF = 4,
    BLOCK_NUMERIC_ARRAY = 5,
    BLOCK_CHAR_ARRAY = 6,
    BLOCK_LOGICAL_ARRAY = 7,
    BLOCK_FUNCTION_NAME = 8,
    BLOCK_FIRST_NATIVE_CLASS = 9,
};

enum ElementCode : uint32_t {
    ELEM_INT8 = 1,
    ELEM_INT16 = 2,
    ELEM_INT32 = 4,
    ELEM_INT64 = 8,
    ELEM_UNSIGNED = 128,
    ELEM_UINT8 = 0x81,  // also logical arrays
    ELEM_UINT16 = 0x82, // also character arrays
    ELEM_UINT32 = 0x84,
    ELEM_UINT64 = 0x88,
    ELEM_DOUBLE = 0x40,
    ELEM_DOUBLE_COMPLEX = 0x41,
    ELEM_SINGLE = 0x42,
    ELEM_SINGLE_COMPLEX = 0x43,
};

enum ContainerKind : int32_t {
    CONTAINER_LIST = 0,
    CONTAINER_STRUCT = 1,
    CONTAINER_CELL = 2,
    CONTAINER_STRUCT_ARRAY = 3,
    CONTAINER_FREE_LIST = 4,
};

struct ValueDescriptor {
    uint32_t flags;
    int32_t size; // payload units
    int32_t kind;
};
static_assert(sizeof(ValueDescriptor) == 12, "a descriptor is three words");

struct ValueRecord {
    uint32_t flags;
    int32_t size;
    int32_t kind;
    int32_t name; // field-name SymbolId, 0 when none
    // payload of size units follows
};
static_assert(sizeof(ValueRecord) == 16, "a value record header is two units");

// ---------------------------------------------------------------------------
// Engine context and memory block.

// Starts an engine in a block of n bytes (16-byte aligned): the context and
// the split of the areas (engine_init), the API table and the random
// generator's seed (system/start.cpp). Hosts start engines this way.
int engine_start(size_t n, void* block, EngineContext** ctx);
int engine_init(size_t n, void* block, EngineContext** ctx);
void init_engine_api_table(EngineContext* ctx);
const char* engine_version();
void engine_to_offsets(EngineContext* ctx);
int engine_from_offsets(EngineContext* ctx, size_t n, int overflow);
bool grow_size_policy(int64_t cap, int64_t* out, int64_t requested, int64_t current);
void engine_reset_stacks(EngineContext* ctx);
void engine_reset(EngineContext* ctx);
int engine_named_block(EngineContext* ctx, const char* name, int32_t size, void** data);

// Units of the library list and of the copied records behind the context.
int32_t library_list_units(int32_t libraries);
int32_t copied_record_units(int32_t records);

// The first code unit behind the function table: kind-1 code locations and the
// code positions of function-table entries count from here.
inline int16_t* code_origin(EngineContext* ctx) {
    return ctx->code_base + int64_t(ctx->fun_max) * 8;
}

// ---------------------------------------------------------------------------
// Values and the two stacks.

int push_empty(EngineContext* ctx);
int push_null(EngineContext* ctx);
int push_null_value(EngineContext* ctx);
int push_named_arg_marker(EngineContext* ctx, int32_t name);
int push_marker64(EngineContext* ctx, int32_t n);
bool value_is_marker64(EngineContext* ctx, int position, int32_t* n);
int push_real(EngineContext* ctx, double x);
int push_inf(EngineContext* ctx);
int push_nan(EngineContext* ctx);
int push_complex(EngineContext* ctx, double re, double im);
int push_bool(EngineContext* ctx, bool b);
int push_zeros(EngineContext* ctx, bool complex, int32_t m, int32_t n);
int push_matrix(EngineContext* ctx, int32_t m, int32_t n, double** re, double** im);
int push_block(EngineContext* ctx, int64_t bytes, int32_t kind, void** data);
int arg_get_block(EngineContext* ctx, int64_t* bytes, int position, int32_t* kind, void** data);
bool value_is_null(EngineContext* ctx, int position);

int value_record_size(EngineContext* ctx, int position, int32_t* units);
int value_to_record(EngineContext* ctx, int position, void* record);
int push_value_record(EngineContext* ctx, const void* record);

int data_free_space(EngineContext* ctx, int64_t* bytes, void** start);
int data_reserve_top(EngineContext* ctx, int32_t units, void** address);

int stack_drop_below(EngineContext* ctx, int keep, int remove);
int stack_roll(EngineContext* ctx, int n, int k);
int stack_move_top_under(EngineContext* ctx, int n);
int stack_reverse(EngineContext* ctx, int n);
int stack_dup(EngineContext* ctx, int depth, int n);

// Descriptor and payload of the value at a position from the top.
inline ValueDescriptor* value_descriptor(EngineContext* ctx, int position) {
    return reinterpret_cast<ValueDescriptor*>(ctx->desc_base + ctx->desc_top - 3 * (position + 1));
}
uint64_t* value_payload(EngineContext* ctx, int position);

// ---------------------------------------------------------------------------
// Interned symbols.

int32_t sym_find(EngineContext* ctx, const char* name, int len);
int sym_intern(EngineContext* ctx, const char* name, int len, int max_len, int32_t* id);
int sym_name(EngineContext* ctx, int32_t id, const char** text, int* len);

// ---------------------------------------------------------------------------
// Random-generator state (the generators live in the numerical library).

void rand_seed(EngineContext* ctx, uint32_t method, int count, const uint32_t* seeds);

// ---------------------------------------------------------------------------
// Further areas of the engine core, one header each.
#include "engine/core/args.h"
#include "engine/core/builtins.h"
#include "engine/core/containers.h"
#include "engine/core/frames.h"
#include "engine/core/interp.h"
#include "engine/core/numeric.h"
#include "engine/core/options.h"
#include "engine/core/strings.h"
#include "engine/core/utf8.h"
#include "engine/core/variables.h"
