// Handler declarations ("outputs = expression") compiled into handler
// records, the variable statements and watch lists of VK files, and the
// check that make handlers do not depend on each other in a circle.
//
// A handler record, behind its record's keyword words: [n_in][n_out]
// [n_out output codes][n_in input codes, in order of first use][the
// expression's inline function as a value record, 4 + 2 x size words]. Its
// position for the runners is the word of n_in, counted from the
// instance's header record.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"
#include "runtime/vk/vk_lexer.h"

// Compiles the declaration at the cursor for a handler of record kind
// `kind` and appends its handler record at the fill; the cursor moves past
// the expression. *has_inputs (optional) receives n_in > 0.
int compile_handler_decl(InstanceBlockHeader* block, int32_t id, int32_t header, int32_t library,
                         VkCursor* cursor, bool implicit, int32_t kind, bool* has_inputs);
// Declares the variables of a `variable` statement; *definition is set,
// with the cursor back at the first name, when "=" follows it.
int parse_variable_list(InstanceBlockHeader* block, int32_t id, VkCursor* cursor, bool nondumpable,
                        bool* definition);
// A variable definition "name = expression": an init record, or a make
// record when the expression reads other variables.
int compile_variable_definition(InstanceBlockHeader* block, int32_t id, int32_t header,
                                int32_t library, VkCursor* cursor, bool implicit);
// Appends [n][n codes] of a watch list (`_all`: n = 0).
int parse_watch_list(InstanceBlockHeader* block, int32_t id, VkCursor* cursor, bool implicit);
// 10007, with the variables on a circle written to descriptor 2, or 0;
// 3 when the data stack has no room for the table.
int check_make_cycles(InstanceBlockHeader* block, int32_t id);
