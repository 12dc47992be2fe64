// The face of the engine for the application runtime (runtime/): what it
// takes besides the builtin face (engine/builtin.h) to compile the files of
// an application and run their handlers. It calls function values and marks
// frames as a handler's call needs, compiles libraries from the
// application's text, writes and reads values as data texts, restores saved
// images and checks the values taken from them, and reads and puts back the
// state of a run (the code and error locations). No other area outside
// the engine includes it (scripts/include-rules.txt); the engine's own
// headers include it where they define what it declares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/builtin.h"

// ---------------------------------------------------------------------------
// Calls of handlers. (engine/core/function_values.cpp, engine/core/calls.cpp)

// The location of the code being run (kind 0: none), which a nested
// compilation or call puts back with restore_code_location, its nested flag
// included; whether the interpreter runs; the user functions' entries in use
// (entry 0 is the empty one); whether a run waits to be resumed (a
// suspended location, deferred calls or tasks). (engine/core/context_access.cpp)
CodeLocation code_location(const EngineContext* ctx);
void restore_code_location(EngineContext* ctx, const CodeLocation& location);
bool engine_running(const EngineContext* ctx);
bool engine_work_pending(const EngineContext* ctx);
int32_t funtab_count(const EngineContext* ctx);

// Calls the function value that lies under count - 1 arguments: an inline
// function, a function reference, a value naming a function, or a name as
// text. name_only: only a name as text, called as a builtin record or core
// function even when a user function has that name (`builtin`). A host
// calls it with save_location false and then runs the engine.
int feval_value(int count, EngineContext* ctx, bool name_only, int32_t library, int nargout,
                bool save_location);
// Marks the newest frame sandboxed. (engine/core/calls.cpp)
void frame_set_sandboxed(EngineContext* ctx);
// The function-table index of the function whose frame is running and the
// flags of its compiled header (FunctionBlockFlags; 0x08 a constant made by
// a definition); false outside a compiled function. (engine/core/calls.cpp)
bool running_function(EngineContext* ctx, int32_t* index, uint32_t* flags);
// The nargin of the call that tells a builtin that the call it posted with
// call_function_value_guarded failed: an error unwinds the call's frame, to
// a try or out of the run. The stacks are the callee's, so the builtin may
// only put right what it changed outside them, and its status is not used.
constexpr int kUnwoundCall = INT32_MIN;
// call_function_value with the resume mark, in library `library`; the
// builtin is also called with kUnwoundCall when the call fails.
int call_function_value_guarded(EngineContext* ctx, int position, int nargin, int nargout,
                                int32_t library);

// ---------------------------------------------------------------------------
// Libraries and inline functions from the application's text, and error
// locations. (engine/compiler/libsource*.cpp, engine/compiler/inline_fun.cpp,
// engine/core/errors.cpp)

// Finds or adds the library entry named by the leading letters, digits and
// '_' of name (length < 0: up to a terminator). A new entry is read (0)
// with `loaded`, else unread (-1). 211 for an empty name, 212 beyond 32
// characters, 205 when the table is full and cannot grow.
int declare_library(const char* name, int length, EngineContext* ctx, bool loaded, int32_t* out);
// Declares and compiles every definition of a text given in full (length
// < 0: none, only the pending functions are compiled) for `library`; the
// text's statements outside definitions are allowed with lenient.
int load_library_source(EngineContext* ctx, int32_t library, const char* text, int64_t length,
                        int32_t line, bool sandboxed, bool lenient);
// Applies the use statements of a text to `library`, declares its
// definitions, and reads, transitively, every library marked unread,
// declaring their functions. A library whose source cannot be read is
// marked read; the last such error is returned after the others were read.
int load_library_uses(int64_t length, EngineContext* ctx, int32_t library, const char* text,
                      int32_t line, bool reload, bool strict);
// Where read_source_text looks for a source and what it makes of the text.
struct SourceOptions {
    const char* extensions = nullptr; // NUL-separated, ended by an empty one; null: none
    bool library = false;             // a library's source ("+readlib"), else "+readfn"
    const char* folder = nullptr;     // handed to the hooks
    int include_depth = -1;           // 0 or more: a final line end, includes expanded this deep
    bool convert = false;             // the "+convertcharset" hook converts the text
    bool quiet = false;               // a missing source is not raised
};
// Reads the source `name` through the "+readlib" (library) or "+readfn"
// hooks into buffer, as engine/compiler/libsource.h tells.
int read_source_text(EngineContext* ctx, const char* name, int name_len, SourceOptions options,
                     char* buffer, int64_t capacity, int64_t* length, int32_t* line,
                     uint8_t* sandboxed);
// Fills the error location from the frames; line < 1 takes the frame's line.
void err_set_location(EngineContext* ctx, int code, int line);
// The line of the error location (-1 none), and its removal, for an error
// whose line belongs to another text. (engine/core/context_access.cpp)
int32_t err_location_line(const EngineContext* ctx);
void err_forget_line(EngineContext* ctx);
// The name an error reported at its caller gives as where it arose, cut to
// 32 characters.
void err_set_where(EngineContext* ctx, const char* name);
// Tells the context's compile hook about a construct of the application's
// file (kind, consumed and produced values, text of length bytes: -1 up to a
// 0 byte, null none); the hook's status, or 0 without one.
// (engine/compiler/compile_hook.cpp)
int compile_hook_notify(EngineContext* ctx, const char* text, int length, int kind, int consumed,
                        int produced);
// Compiles text[0, length) as an expression giving `outputs` values into an
// inline-function value without source text, made from half of the free
// data stack and pushed on the stacks (1 when no descriptor is free; 3 when
// the data stack cannot hold it). Once the block was pushed it stays on the
// stack whatever the outcome: a compilation error is returned with it, for
// the caller to unwind. (engine/compiler/inline_fun.cpp)
int compile_inline_function(EngineContext* ctx, const char* text, int64_t length, int32_t library,
                            int outputs);

// ---------------------------------------------------------------------------
// Data texts: exchanged and pasted values run, and values and locals written
// as source text. (engine/compiler/cmdline_text.cpp, engine/corefun/dump*.cpp,
// engine/core/stream.cpp, strings.cpp, engine/textio/base64.cpp)

// Compiles a text of expressions and runs it when it gives `wanted` values
// built from data alone: 0 with the values on the stack, the first deepest;
// otherwise `fewer` or `more` for another number of values, 108 for code
// that is not data only, or the compiler's or the run's error. The code
// location is put back in every case, so that a builtin may call it.
// (engine/compiler/cmdline_text.cpp)
int run_data_text(EngineContext* ctx, const char* text, int64_t length, int32_t wanted, int fewer,
                  int more);
// Writes the value on top of the stack as source text and removes it:
// buffer mode when fd < 0 (units at buffer[*position], capacity units; 3
// when they run out), else to descriptor fd. With a name, "name = " comes
// first and ";" and a line end last. 110 for a value nested deeper than
// kDumpMaxLevels, before anything is written; 501 when the break poll asks
// to stop at a separator (descriptor mode; the text so far stays written).
// The value stays on the stack when the dump fails.
int dump_value_text(EngineContext* ctx, int32_t capacity, int32_t* position, uint16_t* buffer,
                    int fd, const char* name, int name_len, bool compact, int precision);
// Writes every defined local variable of the nearest frame that has locals
// to descriptor 2.
int dump_frame_variables(EngineContext* ctx, int precision);
// Converts n units of 16-bit text to bytes for a back-end of the given
// newline style, a line feed becoming that style's line end; count receives
// the bytes written, always followed by a 0 byte. dst may be the buffer of
// src16 itself. False when not all of the text fits in size bytes.
bool text16_to_output_bytes(int* count, char* dst, EngineContext* ctx, int newline_style,
                            const uint16_t* src16, int n, int size);
// A character array of host-encoded text, decoded by the input converter.
int push_string_charset(EngineContext* ctx, int32_t n, const char* text);
// The length of the byte-order mark that the host's converter finds at the
// start of a source text (0 without a converter), and the output encoder
// the host installed, else the engine's UTF-8 one.
// (engine/core/context_access.cpp)
int text_bom_length(const EngineContext* ctx, const char* text, int64_t length);
CharsetEncodeFn charset_encoder(const EngineContext* ctx);
// Decodes the base64 group that starts at or after *pos (before `end`) into
// out[0..3), moves *pos past it and sets *count to the bytes it yields;
// characters outside the alphabet are skipped. True when the group was
// whole (three bytes), so that decoding goes on. (engine/textio/base64.cpp)
bool base64_decode_quantum(int64_t* pos, const char* text, int64_t end, uint8_t* out, int* count);

// ---------------------------------------------------------------------------
// Numbers typed into a figure's text field. (engine/core/numfmt.cpp)

// Reads a decimal number: spaces and tabs, an optional sign, digits with an
// optional point (at least a digit or the point), an optional exponent.
// Bytes after the number are ignored. Correctly rounded; no inf, nan or hex.
// length < 0: text is NUL-terminated.
bool parse_double(const char* text, int length, double* value);

// ---------------------------------------------------------------------------
// Saved state from outside: the chunks of saved images and applications.
// (engine/core/image.cpp)

// Reads one chunk of n bytes into dest: n bytes as they are when n is 8 or
// less, else an unsigned 32-bit little-endian length z and z bytes of a zlib
// stream that must inflate to exactly n bytes. False on a short read or a bad
// stream. Inflates with a bounded buffer and no allocation.
bool read_chunk(void* dest, int64_t n, std::FILE* stream);

// Restores an image from the stream into the current areas. 0 when loaded;
// 306 when the header cannot be read; 1, 3, 5 or 6 when an area is too small
// (grow it and load again from the start); 504 during a run; 600 for an image
// that is malformed or was written for other libraries. 306, 504, the growth
// codes and a refused header leave the context untouched; a failure after
// that resets the engine to an empty state. reason (optional) receives a
// short text naming the check that refused the image.
int load_engine_state(std::FILE* stream, EngineContext* ctx, const char** reason = nullptr);

// Writing them, for the packer of applications (engine/core/image_write.cpp).
// The parts of an image in the order the loader reads them; a writer may
// change them before encoding.
struct ImageParts {
    std::vector<int32_t> header = std::vector<int32_t>(21, 0);
    std::string desc, data, vars, table, code, symbols;
    std::string trailer = std::string(4, '\0');
};
// The image of the engine as it is, its whole variable area included.
ImageParts image_of(EngineContext* ctx);
// One chunk as read_chunk reads it: as it is up to 8 bytes, else compressed
// behind its length.
std::string chunk_of(const std::string& bytes);
std::string encode_image(const ImageParts& m);

// 0 when a value record taken from outside, at most `units` units long with
// its header, may be pushed: its size fits, its value is well formed and an
// inline function's code calls only builtins of the registry, as a loaded
// image's code is checked; else 600.
int check_value_record(EngineContext* ctx, const void* record, int64_t units);
