// The lists a host builds its menus from, and the states of their entries.
//
// Lists: 0 the menu entries with menu starts, submenus and separators; 1
// the plot choice (figure entries); 2 the titled import entries (an untitled
// one only as the very first result); 3 every import entry; 4 the export
// entries. An entry is named by its position, the words from the instance's
// header record to its record; the title a list returns points into region
// 2 and lasts until the block moves.
//
// The states of the first 64 menu, import and export entries are cached in
// the instance record's menu_state: the clipboard hash of the last
// computation (4 bytes), then three arrays of 64 bytes, bit 0 enabled and
// bit 1 checked. Entries count over all records of their kind in file
// order, language sections included, as the rows of `_menuFlags` do.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

constexpr int32_t kMenuList = 0;
constexpr int32_t kFigureList = 1;
constexpr int32_t kTitledImportList = 2;
constexpr int32_t kImportList = 3;
constexpr int32_t kExportList = 4;

constexpr int kMenuStateEntries = 64;
constexpr uint8_t kEntryEnabled = 1;
constexpr uint8_t kEntryChecked = 2;

// The next item of a list after *position (-1 to start): 0 with its
// position, title (null for separators and submenu ends) and, when asked
// for, the submenu byte (1 for a submenu start or end) and the menu-start
// byte (1 for a menu start, "Settings" at position 0 for menu entries
// outside any menu). 10041 at the end, 10042 for an unknown instance, 12
// for a list that cannot be enumerated.
int enumerate_menu(InstanceBlockHeader* block, int32_t id, int32_t list, int32_t* position,
                   const char** title, int32_t* title_length, uint8_t* submenu,
                   uint8_t* menu_start);
// The position of the first figure entry (the plot choice) titled exactly
// name[0, length); -2 when there is none.
int32_t find_menu_entry_by_name(InstanceBlockHeader* block, int32_t id, const char* name,
                                int32_t length);

// The next item of a list that has a title, and whether its handler lists
// `_param` among its outputs or inputs; enumerate_menu's status.
int next_list_entry(InstanceBlockHeader* block, int32_t id, int32_t list, int32_t* position,
                    bool* uses_param);

// The handler record of the menu, import or export record at word p of
// region 2 (behind its title), -1 when the record cannot hold one; and
// whether it lists `_param` among its outputs or inputs.
int32_t entry_handler_word(InstanceBlockHeader* block, int32_t p);
bool entry_uses_param(InstanceBlockHeader* block, int32_t p);
// The title of an import record at word p is empty (an alternative to the
// entry before it).
bool import_untitled(InstanceBlockHeader* block, int32_t p);

// Whether engine code runs now: a handler, a run of the engine (a dialog
// or a break poll may pump the host's events) or a figure script.
bool engine_busy(InstanceBlockHeader* block);
// Runs `_menuFlags` of the instance with its own variables, the type of the
// import text (length < 1: none) and the `_param` of the single selected
// subplot, leaving `_M` on top, then `_I`, then `_E`. 121 when the instance
// has none; the engine's status of the run. Nothing runs while a handler or
// a figure script runs or the engine holds a suspended run: ST_VK_NOT_NOW,
// the states are computed later.
int call_menu_flags(InstanceBlockHeader** block_ref, int32_t id, const char* text, int32_t length);
// Takes `_M`, `_I` and `_E` off the stack into the instance's cache, entries
// whose handlers use `_param` disabled when no single subplot is selected.
int store_menu_flags(InstanceBlockHeader* block, int32_t id);
// The state of the entry at a position: a language record is enabled, and
// checked when it is the current language; menu, import and export entries
// come from the cache, computed again when the instance's variables changed
// or the clipboard hash differs (enabled and unchecked when that fails);
// anything else is enabled.
uint8_t menu_entry_state(InstanceBlockHeader** block_ref, int32_t id, int32_t position,
                         uint32_t hash, const char* text, int32_t length);
// The state of the figure entry at a position in the plot choice.
uint8_t plot_choice_state(InstanceBlockHeader* block, int32_t id, int32_t entry);
