// The menu lists of an instance as text, as a host would build its menus:
// one item a line, indented inside menus and submenus, each entry with its
// state. Entries of the plot choice are "plot", titled imports "import",
// exports "export".
#pragma once

#include <cstdint>
#include <string>

#include "runtime/block/instance_block.h"

// 0, or the status that stopped a list (10042 for an unknown instance).
// The states may run `_menuFlags`, so the block may move.
int print_instance_menus(InstanceBlockHeader** block_ref, int32_t id, std::string* out);
