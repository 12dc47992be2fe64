// The host's face of the engine: what a host (driver/, the shell in EXE/,
// the runtime, the test and fuzz hosts) needs to start an engine in its
// memory block, move the block, run texts, register tables and hooks, and
// show errors. Authors of builtins use engine/builtin.h, which includes this
// header and adds the value API; the host kit (system/host_kit.h), which
// does the growth and the run loop once for every host, is part of the host
// face as well.
//
// This header includes no internal header of the engine, only two leaves:
// the status codes (engine/base/status.h) and the state of the random
// generators that the context carries (numlib/random/random.h). Whatever a
// host calls is declared here and nowhere else, even where the definition
// lies in an area of the engine (run_command_line, engine_run, err_display)
// or in the composition root (engine_start, register_system_libraries).
//
//   start   engine_start, engine_reset, funtab_reset, engine_version, rand_seed,
//           the context's settings and the host callbacks (engine_set_...)
//   move    engine_to_offsets, engine_from_offsets, grow_size_policy
//   run     run_command_line, engine_run, run_by_name, define_cli_function,
//           the break signal and the status codes
//   hooks   register_system_libraries, BuiltinRecord and LibraryEntry, the
//           hook signatures and handler_address, the character-set converters
//   errors  err_display, err_get_text
//
// Everything inside the block refers to other parts of it by offset or index;
// the few base pointers of the context are turned into offsets before the
// host moves the block and back after (engine_to_offsets/engine_from_offsets).
// A raw pointer into the block is valid only until the next push, pop or call
// that may grow the block. docs/design.md ("Host protocol") tells how hosts
// grow the block and run code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/status.h"
#include "numlib/random/random.h"

// ---------------------------------------------------------------------------
// Records that live only in memory (their sizes come from sizeof).

// The engine's context, at the start of its block. Its fields are the
// engine's own (engine/core/context_fields.h): a host sets and reads what it
// needs through the functions of this face and of the host kit.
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

// ---------------------------------------------------------------------------
// Start.

// Starts an engine in a block of n bytes (16-byte aligned): the context and
// the split of the areas (engine_init), the API table and the random
// generator's seed (system/start.cpp). Hosts start engines this way.
int engine_start(size_t n, void* block, EngineContext** ctx);
// Empties the stacks and the workspace and sets up the base frame.
void engine_reset(EngineContext* ctx);
// Empties the user-function table (entry 0 kept) and the code; ST_BUSY,
// changing nothing, while a live code location lies in the code area.
// (engine/core/funtab.cpp)
int funtab_reset(EngineContext* ctx);
const char* engine_version();
// Seeds the random generators (method 0 keeps the current one).
void rand_seed(EngineContext* ctx, uint32_t method, int count, const uint32_t* seeds);

// ---------------------------------------------------------------------------
// The context's settings and callbacks, which a host sets after engine_start
// (the fields themselves are the engine's). (engine/core/context_access.cpp)

// The word handed to builtin handlers whose record's selector is 0.
void engine_set_host_word(EngineContext* ctx, uintptr_t word);
uintptr_t engine_host_word(const EngineContext* ctx);
// Tables registered from now on are copied into the block (and move with
// it) instead of being pointed to.
void engine_copy_tables(EngineContext* ctx, bool copy);
// The compiler's options: the code-optimisation level (4 on, 0 off, 1 after
// engine_start); the language extensions, without which some constructs are
// refused and no statement information is compiled; assertions compiled to
// nothing.
void engine_set_optimization(EngineContext* ctx, int32_t level);
void engine_allow_extensions(EngineContext* ctx, bool allow);
void engine_discard_assertions(EngineContext* ctx, bool discard);
// The host's offer to grow the block while code runs (engine_run): 0 none;
// 1 the growth codes come back, and the host grows the block and runs
// again; 2 the host could not grow, so the instruction that asked fails as
// an error, after which the offer is 1 again.
void engine_set_growth_offer(EngineContext* ctx, uint8_t offer);
uint8_t engine_growth_offer(const EngineContext* ctx);
// The host's clock, called as fn(slot, kind, reset, arg): tic and toc take
// the slot at slots + slot_offset, time slices the one at slots.
void engine_set_clock(EngineContext* ctx, ClockFn fn, uint8_t* slots, int32_t slot_offset,
                      uintptr_t arg);
// The host's break poll, called as fn(arg); true stops the run (501).
void engine_set_break_poll(EngineContext* ctx, BreakFn fn, uintptr_t arg);
// The host's way back to the context from a handle that survives moves of
// the block (deferred calls of extension libraries).
void engine_set_resolver(EngineContext* ctx, ResolverFn fn, uintptr_t handle);
// The character-set converters of source texts and of output (the engine's
// own UTF-8 converters are declared under Hooks).
void engine_set_charsets(EngineContext* ctx, BomLengthFn bom_length, CharsetDecodeFn decode,
                         CharsetEncodeFn encode);
// The number format of displayed values. Setting it (a host's saved
// settings) also puts the two words that images keep with it back to their
// defaults.
NumberFormat engine_number_format(const EngineContext* ctx);
void engine_set_number_format(EngineContext* ctx, NumberFormat format);

// ---------------------------------------------------------------------------
// Move.

// Before the host copies the block elsewhere, engine_to_offsets turns the
// context's base pointers into offsets; engine_from_offsets turns them back
// in the block's new place and, with n above 0, re-lays the areas out for a
// block of n bytes, giving the new room to the area the overflow code names.
// When the areas do not fit a block of n bytes it returns that overflow code
// (110 for none) and moves nothing.
void engine_to_offsets(EngineContext* ctx);
int engine_from_offsets(EngineContext* ctx, size_t n, int overflow);
// The next block size: `requested` when above 0 (current when that is
// already enough), else half as much again as current, at most cap (0: the
// largest block). False when current is within a sixteenth of the cap.
bool grow_size_policy(int64_t cap, int64_t* out, int64_t requested, int64_t current);

// ---------------------------------------------------------------------------
// Run.

// Compiles a command line (length < 0: up to a terminator) in the base
// workspace: its use statements apply to the command line's library 0 and
// reload the libraries they name, its definitions are compiled into "_cli",
// and the rest becomes code to run. 500 when the code is ready; a failure is
// shown with its location, leaves nothing to run and is returned (1 to 6:
// grow that area and call again). (engine/compiler/cmdline.cpp)
int run_command_line(EngineContext* ctx, const char* text, int64_t length);

// Runs the code at the context's location: 0 finished or nothing to run, 500
// suspended (time slice, posted call, input not ready), 501 halted, 503
// waiting for input, any other code an uncaught error already recorded and
// shown. An entry while a run is in progress returns 0 at once unless the
// location is marked nested. With the context's grow_in_run set, 1 to 6 ask
// the host to grow that area and call again (the location stays at the
// instruction); a host that cannot sets grow_in_run to 2 and calls again, and
// the instruction's failure is then an error like any other, which leaves no
// location. (engine/core/interp.cpp)
int engine_run(EngineContext* ctx, uint8_t sliced);

// The break signal of the process. A host whose break request arrives on its
// own (a signal handler, another thread) raises it once the request is set:
// every running engine then asks its break callback after the instruction it
// is in, however long the loop's passes are, instead of at its next counted
// poll, and long builtins ask at their next check. Safe in a signal handler.
// The host lowers it when it withdraws the request. (engine/core/interp.cpp)
void engine_raise_break_signal();
void engine_lower_break_signal();

// Runs the user function `name` with nargin values on the stack and leaves
// its nargout results there. ST_BUSY, touching nothing, while a run is in
// progress and the call is not nested; 121 when no compiled function has the
// name (shown as an error). (engine/core/run_entries.cpp)
int run_by_name(EngineContext* ctx, const char* name, int32_t call_param, int nargin, int nargout,
                bool sandboxed);
// The same for the function `name` of library `library` (compiled first when
// it has none), which becomes the frame's call parameter; 121, shown by no
// one, when the library has no such function.
int run_in_library(EngineContext* ctx, const char* name, int32_t library, int nargin, int nargout,
                   bool sandboxed);
// Compiles a text that begins with a function header as the temporary
// function "_d_" of no library, replacing an earlier one; funtab_pop_temporary
// removes it after it ran (its entry stays declared unless it is the last).
// (engine/compiler/funtab_compile.cpp, engine/core/funtab.cpp)
int define_cli_function(EngineContext* ctx, const char* text, int64_t length);
int funtab_pop_temporary(EngineContext* ctx);

// ---------------------------------------------------------------------------
// Hooks: the tables a host registers and the signatures of its hooks.

// Tables registered by one call at the most, extension libraries included.
constexpr int kMaxLibraries = 256;

// Registers the system's own tables, oldest first, then the given extension
// tables in their order. Either all of them register or none: 3 asks the
// host to grow the data stack and call again; 600 as register_builtin_table.
// Builtin numbers and native class ids count over this order, and compiled
// code and saved images hold them, so every table registers here, before
// anything is compiled or loaded. (system/libraries.cpp)
int register_system_libraries(EngineContext* ctx, const BuiltinRecord* const* extensions, int n);
// The same with the hook table's lapack group left out, so that tests reach
// the builtins and core functions it shadows.
int register_system_libraries_without_lapack(EngineContext* ctx,
                                             const BuiltinRecord* const* extensions, int n);

// The host-hook table of runtime hosts as a template, for a host to copy:
// "+write" (LF), "+iocbuffering", "+iocontrol", quit and vkfilepath have no
// handler yet (install_app_hooks fills them). Its records are the host
// table's, in the runtime's order. (system/host_library.cpp)
constexpr int kAppHostTableCapacity = 64;
extern const BuiltinRecord kAppHostTableTemplate[];
// Registers the tables of a runtime host in their one order, all or none:
// the engine's table, the runtime's main table, the host-hook table, the
// file back-end, the figure table (null for a host that creates its own
// windows), the graphics table, then the extension tables. 3 and 600 as
// register_system_libraries. (system/app_libraries.cpp)
int register_app_libraries(EngineContext* ctx, const BuiltinRecord* main,
                           const BuiltinRecord* host_hooks, const BuiltinRecord* figure,
                           const BuiltinRecord* graphics, const BuiltinRecord* const* extensions,
                           int n);

// "+genericFun0": (ctx, name, name length, library index, run flag, nargin,
// nargout, selector). The compiler asks with run flag 0 whether the hook
// claims a name; the interpreter calls it with run flag 1 and the name as the
// first argument on the stack.
using GenericFunHook = int (*)(EngineContext* ctx, const char* name, int name_len, int library,
                               int run, int nargin, int nargout, uintptr_t selector);
// Stream hooks, each called with the record's data word last.
// "+write": (ctx, fd, bytes, length, data): 0 written, 302 not my descriptor.
using WriteHook = int (*)(EngineContext* ctx, int fd, const char* bytes, int length,
                          uintptr_t data);
// "+read": (ctx, fd, buffer, length, &count, data): 0 with count bytes, 306
// end of file, 302 not mine.
using ReadHook = int (*)(EngineContext* ctx, int fd, char* buffer, int length, int* count,
                         uintptr_t data);
// "+fclose": (ctx, fd, data); fd -1 closes every descriptor of the back-end.
using FcloseHook = int (*)(EngineContext* ctx, int fd, uintptr_t data);
// "+iocontrol": (ctx, fd, request, &value, data); value is read and written,
// 64-bit, so that positions and sizes past 2 GiB pass.
using IoControlHook = int (*)(EngineContext* ctx, int fd, int request, int64_t* value,
                              uintptr_t data);
// "+iocbuffering": (ctx, fd, mode, data); mode 1 a block of output begins, 0 ends.
using IoBufferingHook = int (*)(EngineContext* ctx, int fd, int mode, uintptr_t data);
// "+readlib" and "+readfn": (ctx, name, extension, directory, buffer, size,
// &count, offset, &aux, &is_url, data): 0 found, 300 not found here.
using ReadSourceHook = int (*)(EngineContext* ctx, const char* name, const char* extension,
                               const char* directory, char* buffer, int size, int* count,
                               int offset, int* aux, uint8_t* is_url, uintptr_t data);
// "+convertcharset": (ctx, buffer, size, &count, data) converts in place.
using ConvertCharsetHook = int (*)(EngineContext* ctx, char* buffer, int size, int* count,
                                   uintptr_t data);

// Records called by ext_call_hook: (ctx, argument, selector).
using ExtHook = int (*)(EngineContext* ctx, uintptr_t arg, uintptr_t selector);
// "+onabort": (ctx, selector); the result is not used.
using OnAbortHook = void (*)(EngineContext* ctx, uintptr_t selector);

// The address a table stores for a handler or hook function.
template <class Fn> const void* handler_address(Fn* fn) {
    return reinterpret_cast<const void*>(fn);
}

// The requests of io_control and "+iocontrol" hooks.
enum IoControlOp : int {
    IOC_END_OF_FILE = 0,
    IOC_SEEK_FROM_START = 1,
    IOC_SEEK_FROM_CURRENT = 2,
    IOC_SEEK_FROM_END = 3,
    IOC_TELL = 4,
    IOC_FLUSH = 5,
    IOC_FFLUSH = 6,
    IOC_BEFORE_BINARY_READ = 7,
    IOC_BYTES_AVAILABLE = 8,
};

// Newline styles of "+write" records (their min_in byte).
enum NewlineStyle : int { NEWLINE_CR = 0, NEWLINE_LF = 1, NEWLINE_CRLF = 2 };

// The descriptor whose output goes to the host's capture buffer.
constexpr int kCaptureFd = 6;

// The engine's own character-set converters (BomLengthFn, CharsetDecodeFn,
// CharsetEncodeFn), UTF-8 to and from the 16-bit units of character arrays,
// for hosts to install in the context. (engine/core/utf8.cpp)
int utf8_bom_length(const uint8_t* text, int length);
int utf8_decode_chars(const uint8_t* text, int* pos, int length, uint16_t* out);
int utf8_encode_chars(int* pos, uint8_t* out, const uint16_t* src, int n, int size);

// The host's file dialogs behind getfile (save 0) and putfile (save 1),
// process-wide: text is the filter ("desc|*.a;*.b|All files|*.*||", empty
// for none) or the initial file name; the chosen path goes to path as UTF-8
// (size bytes, terminated). 1 when chosen, 0 when cancelled. Without one
// both builtins answer 1000. (system/host_dialogs.cpp)
using FileDialogFn = int (*)(int save, const char* title, const char* text, char* path, int size,
                             uintptr_t arg);
void set_file_dialog(FileDialogFn fn, uintptr_t arg);

// The host's opener of URLs behind launchurl, process-wide: the URL as
// UTF-8, terminated; true when it was opened. Only URLs of the schemes
// http, https, ftp, gopher, nntp, news, mailto and file (an existing file
// nobody may execute) reach it; without one launchurl answers false. (system/host_env.cpp)
using UrlOpenerFn = bool (*)(const char* url, uintptr_t arg);
void set_url_opener(UrlOpenerFn fn, uintptr_t arg);

// ---------------------------------------------------------------------------
// Errors. (engine/core/errors.cpp)

// Writes the error with its location and a line end to descriptor 2.
int err_display(EngineContext* ctx, int code, bool commit);
// The text of the current, last or table error into dst (cap bytes,
// terminated); returns its length, also stored in len when given.
int err_get_text(EngineContext* ctx, int code, char* dst, bool commit, int cap, int* len);
