// Read-only walks over the call frames and the user-function table: the
// frame chain by link words, the local names of the nearest frame that has
// locals, and the names of user functions for messages and lists.
//
// Every index read from a frame or a table entry may come from a loaded
// image, so each is checked before it is followed; a bad one ends a walk as
// if the chain ended there.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Bits of a function entry's flags word.
constexpr uint32_t kFunctionPrivate = 1u << 31;
constexpr uint32_t kFunctionSandboxed = 1u << 30;
constexpr uint32_t kFunctionHidden = 1u << 29;
constexpr uint32_t kFunctionLibraryMask = (1u << 29) - 1;

// The header words of the frame at word index f, or null when f names no
// frame inside the descriptor stack.
const int32_t* frame_at(const EngineContext* ctx, int32_t f);
// The frame before f through its link word; -1 at the end of the chain.
int32_t frame_previous(const EngineContext* ctx, int32_t f);
// The nearest frame from the current one that has local slots (the base
// frame always has); -1 when none.
int32_t frame_with_locals(const EngineContext* ctx);
// The nearest frame that has local slots or runs a function (whose locals,
// when it has none, are not its caller's); -1 when none.
int32_t frame_of_variables(const EngineContext* ctx);

// The 32-byte name of local `index` of the nearest frame that has locals, not
// necessarily terminated; null when it has none.
const char* local_names_of_frame(int32_t index, EngineContext* ctx);
// True when the nearest frame that has locals is not the base workspace frame.
bool in_function_frame(EngineContext* ctx);
// True when a frame on the chain runs a user function whose entry hides its
// implementation (never while ignore_private is set).
bool in_hidden_function(EngineContext* ctx);

// The four words of user-function-table entry `index`, or null outside the
// entries in use.
const int32_t* function_entry(const EngineContext* ctx, int32_t index);
// The name of entry `index`: "(none)" for -1, "(base)" for an entry without a
// name, else its symbol's name (not terminated); 121 beyond the table.
int function_name_by_index(EngineContext* ctx, int32_t index, int* len, const char** text);
// The qualified name of entry `index` into dst (cap bytes, terminated):
// library "/", "." when private, class "::", then the function's name. Each
// part is cut to what fits. Returns the length.
int function_qualified_name(EngineContext* ctx, int32_t index, char* dst, int cap);
// The same into a buffer of 100 bytes ("(none)" for a negative index).
constexpr int kFullNameBytes = 100;
int function_full_name(int* len, EngineContext* ctx, int32_t index, char* dst);
