// Library sources and use lists: reading function and library texts through
// the host's "+readfn" and "+readlib" hooks (with `include` expansion),
// finding the definitions in a text, the library entries of the
// user-function table with the use list that each library's `use`
// statements build, and the declaration of every library that a text needs,
// transitively. Functions are compiled later, on demand, except those of a
// text given in full (load_library_source).
//
// A use list lies in the code area: a header {3, capacity, 0}, then capacity
// 16-bit slots holding library entry indices, -1 in free slots. Its position
// is kept in word 2 of the library's entry, from the code origin plus one,
// like every code position of the table, so that it moves with the code.
// Library 0 (functions of no library: the command line) keeps its list in
// the table's entry 0.
//
// Source texts are outside input: every length and position taken from them
// is checked, and a text never makes the engine write outside the buffer it
// was read into.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

constexpr int kUseListHeaderWords = 3;
constexpr int kFirstUseListSlots = 16;
constexpr int kMaxIncludeDepth = 4;

// The definition found by scan_definition: name and class point into the
// text (class length 0 for none).
struct SourceDefinition {
    const char* name;
    int name_len;
    const char* cls;
    int cls_len;
};

// Finds the next definition (a `function` or `define` header) of
// text[0, length) from *pos (-1: the start; otherwise the previous
// definition, whose header line is passed over), counting lines in *line
// (from 1 when below 1) and honouring `_pragma line n`. `private`, `public`
// and `hideimplementation` lines update *is_private and *hidden. Returns 0
// with *pos and *line at the header and its name in *out, 306 at the end of
// the text, 153 a bad function header, 154 a bad definition, 160 an include
// statement, 218 (with strict) a statement outside every definition; errors
// set the context's error line.
int scan_definition(int64_t length, const char* text, EngineContext* ctx, int64_t* pos,
                    int32_t* line, SourceDefinition* out, bool* is_private, bool* hidden,
                    bool strict);

// Finds the next `include` or `includeifexists` statement from *pos (below
// 0: the start), which must be where a statement may begin, counting lines
// in *line. Returns 0 with *pos and *line at the statement, its length
// (through a ';' or ',' that ends it) and the included name, or with *pos =
// -1 when there is none; 224 when the word is not followed by a name alone.
int scan_include(int64_t length, const char* text, EngineContext* ctx, int64_t* pos, int32_t* line,
                 int64_t* statement_length, bool* if_exists, int64_t* name_start, int* name_len);

// Reads the source `name` (name_len bytes, at most 32 used) into buffer
// through the "+readlib" (options.library) or "+readfn" hooks, newest
// library first, trying each of the options' extensions. The folder is
// handed to the hooks. With an include_depth of 0 or more the text gets a
// final line end and its include statements are expanded (depth levels at
// most); with convert, the "+convertcharset" hook converts it. *line
// receives the first line number the hook reports, *sandboxed its flag. 223
// (library) or 222 when no hook has it, raised with the name unless quiet;
// 3 when the buffer is too small; 224, 225 for includes; any hook's own
// status.
int read_source_text(EngineContext* ctx, const char* name, int name_len, SourceOptions options,
                     char* buffer, int64_t capacity, int64_t* length, int32_t* line,
                     uint8_t* sandboxed);

// The text of function entry `index` into buffer (capacity bytes), from its
// definition on: a function of no library is its ".m" text, a method or
// function of a library is found in the library's text. *line receives the
// line of the text's first line. 122 for an index naming no function, 222
// when no text defines it, 3 when the buffer is too small.
int load_function_source(int32_t index, EngineContext* ctx, char* buffer, int64_t capacity,
                         int64_t* length, int32_t* line);

// The index of the library entry named by symbol `name`, -1 if none.
int32_t find_library_entry(EngineContext* ctx, int32_t name);

// The same for a library named by an interned symbol, whatever its text.
int declare_library_entry(EngineContext* ctx, int32_t sym, bool loaded, int32_t* out);

// Gives library `library` a use list of more slots (a first list of 16),
// in place when it ends the code in use, else as a new list at the end; the
// new list's slots and capacity in *slots_at (a code position from the
// origin) and *capacity. 6 when the code area has no room.
int grow_use_list(int32_t library, EngineContext* ctx, int64_t* slots_at, int32_t* capacity);

// True when `other` is in the use list of `library`.
bool library_uses_library(EngineContext* ctx, int32_t library, int32_t other);

// Applies the `use` and `useifexists` statements of text[0, length) (first
// line `line`) to the use list of `library`: each library named is
// declared and moved to the end of the list. With reload, the compiled code
// of every function of a used library is freed (unless its name begins with
// "_cli"), and with mark the library is also marked unread. 159 for a bad
// library name.
int add_library_uses(EngineContext* ctx, int32_t library, const char* text, int64_t length,
                     int32_t line, bool reload, bool mark);
