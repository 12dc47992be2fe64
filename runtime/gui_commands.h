// The figure commands of the user interface (mouse modes, selection, scale
// options, synchronisation, 3-D options, figure options, grids, layouts,
// idle processing, sandbox, reset) by name and code, as vkguicmd and the
// shell's menus run and query them. The table is runtime/gui_commands.def.
#pragma once

#include <cstdint>

#include "runtime/block/host_contract.h"
#include "runtime/block/instance_block.h"

// What a mouse drag does when no handler takes it (the header's
// mouse_action_mode): a mode is the action kind of its number; 6 to 8 only
// by the numeric command codes.
enum MouseActionMode : int32_t {
    kMouseManipulate = kActionManipulate,
    kMouseZoom = kActionZoom,
    kMouseZoomX = kActionZoomX,
    kMouseDrag = kActionDrag,
    kMouseSelect = kActionSelect,
};

struct GuiCommand {
    int32_t code;
    const char* name; // "" for the codes without a name
};
// The rows of the table in code order, and their count.
extern const GuiCommand kGuiCommands[];
extern const int kGuiCommandCount;

// The code of a name (length < 0: NUL-terminated), 0 when there is none.
// The layout names "layout/RxC" (R and C from 1 to 4, a lower-case x) take
// only an explicit length of 10.
int32_t gui_command_code(int length, const char* name);
// A command that is not enabled does nothing and gives 0; otherwise
// VARS_CHANGED is set, and a code outside the table gives 1000.
int run_gui_command(int32_t code, InstanceBlockHeader* block, int32_t id);
bool gui_command_enabled(int32_t code, InstanceBlockHeader* block, int32_t id);
// The mixed byte (when given) tells whether the targets disagree on what
// the command shows.
bool gui_command_checked(uint8_t* mixed, InstanceBlockHeader* block, int32_t code, int32_t id);
bool instance_has_header(InstanceBlockHeader* block, int32_t id);
