// Running the menu, import and export entries of an instance, and the two
// "+read" hooks through which handlers read their input: the input text of
// an `input` handler and, while a figure script runs, standard input.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "runtime/block/instance_block.h"

// Runs the handler of the menu entry at a position in an undo step, taken
// back when it fails; a handler that could not run because another runs
// (402) counts as done. Then a reset the handler asked for, the redraw,
// the watch handlers and a repaint.
int run_menu_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t position);
// Runs an import entry with a text (length < 0: up to a NUL) as a menu
// entry runs; an entry followed by untitled alternatives runs the first
// that takes the text (10041 when none does). The link line of the text
// goes to the link words of the entry that ran.
int run_import_handler(const char* text, InstanceBlockHeader** block_ref, int32_t id,
                       int32_t position, int32_t length);
// Runs an export entry: the text it produces, in the largest free block of
// the graphics heap (valid until the block moves), and its length; 10000
// when it does not fit there.
int run_export_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t position,
                       const char** text, int32_t* length);

// The import entry to run for a text: among the entry at `start` and the
// untitled alternatives after it, the first that `_menuFlags` enables for
// the text's type and the current language shows (an entry whose handler
// uses `_param` needs a single selected subplot); -2 for none, or when the
// flags cannot be computed.
int32_t pick_import_entry(int32_t length, const char* text, InstanceBlockHeader** block_ref,
                          int32_t id, int32_t start);

// The link line, the second line of an exchange text, "%VK link ID INDEX":
// true with the two numbers when the link words are to be written (-1 for
// numbers the text ends before, both -1 without a second line), false when
// the line does not match and the words keep their values.
bool read_link_line(const char* text, int64_t length, int32_t* first, int32_t* second);

// "+read" for the header's input descriptor: the rest of the input text,
// kept as a byte offset into region 2, a length and a read position, so
// that the block may move between reads and a handler that runs again
// reads from the start; 306 when none is left, 302 for other descriptors.
int input_text_hook(EngineContext* ctx, int fd, char* buffer, int length, int* count,
                    uintptr_t data);
// "+read" for descriptor 0: 400 unless a figure script runs; no host of
// this system hands a line over, so a script's read meets the end of the
// file (306).
int standard_input_hook(EngineContext* ctx, int fd, char* buffer, int length, int* count,
                        uintptr_t data);
