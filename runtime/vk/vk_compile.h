// The state of one compilation of a VK file, shared by the compiler's
// files: the entry and its exits (vk_compiler.cpp), the statements
// (vk_statements.cpp) and the generated menu-flag function
// (vk_menu_flags.cpp).
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"
#include "runtime/vk/vk_lexer.h"

enum VkShape {
    SHAPE_STRING,
    SHAPE_BLOCK,
    SHAPE_CONTENTS,
    SHAPE_OPTIONS,
    SHAPE_HANDLER,
    SHAPE_DOCUMENT,
    SHAPE_NONE,
    SHAPE_ENTRY,
    SHAPE_NAMED,
    SHAPE_FILTERED,
    SHAPE_WATCH,
    SHAPE_KEY,
    SHAPE_DEFINE,
    SHAPE_EMBEDDED,
};

constexpr uint32_t FIGURE_ALL = 0x3FF;

// What a statement answers when the text is a plain library: `function`
// without a block before any instance exists.
constexpr int kVkPlainLibrary = -1;

struct VkKeyword {
    const char* word;
    int32_t kind;
    VkShape shape;
    uint32_t figure_bit;
};
// The keyword of n letters at text, or null.
const VkKeyword* vk_find_keyword(const char* text, int64_t n);

// The generated text of `_menuFlags`, in a free block of the graphics heap
// (slot position and byte size), or off.
struct MenuFlags {
    bool clauses = false; // some entry carried a clause
    bool building = false;
    int32_t slot = 0;
    int64_t bytes = 0;
    int64_t body = 0;   // bytes written from byte 4096
    int64_t wanted = 0; // bytes of the whole body, written or not
    bool overflow = false;
    int current = -1;   // the list being written: 0 M, 1 I, 2 E
    uint32_t lists = 0; // open bits 0x100, 0x400, 0x1000; closed bits twice as large
    bool had_entry[3] = {};
    int32_t line = 1;      // the body's line, which follows the file's
    int32_t rows = 0;      // rows written, each "_r<k>" of its entry
    int32_t list_from = 0; // the first row of the open list
};

struct VkCompile {
    InstanceBlockHeader* block = nullptr;
    VkCursor c{};
    const char* name = nullptr;
    int32_t rollback = 0;
    int32_t header = 0;
    int32_t id = -1;
    bool instance = false;
    bool library_declared = false;
    int32_t library = 0;
    char use_text[48] = {};
    int use_length = 0;
    bool implicit = false;
    int32_t define_counter = 0;
    bool figure_context = false;
    uint32_t figure_mask = 0;
    uint32_t instance_mask = 0;
    int32_t menu_depth = 0;
    int32_t submenu_depth = 0;
    bool loose_menu = false;
    int32_t loose_menu_line = 0; // the first menu outside "beginmenu"
    // The line an error belongs to when it is not the cursor's (a library
    // source's own line, the menu a later "beginmenu" conflicts with); 0
    // for the cursor's.
    int32_t error_line = 0;
    bool beginmenu_seen = false;
    bool functions_seen = false;
    bool first_language = true;
    int64_t functions_start = 0;
    int64_t functions_length = 0;
    int32_t functions_line = 0;
    int32_t source_record = -1; // the library-source record the hooks filled
    bool sandboxed = false;     // as the hooks reported the source
    MenuFlags menu;
};

// Creates the instance on the first statement that needs it.
int vk_ensure_instance(VkCompile* s);
// Declares the library "_VK_<name>" once.
int vk_declare_library(VkCompile* s);
// After a failed library load: a current error becomes the last one, and a
// last error the engine committed (a missing library's, naming it) stays;
// the caller of the compile tells it once.
void vk_keep_library_error(EngineContext* ctx, int st);
// One statement at the cursor (blanks skipped before it).
int vk_statement(VkCompile* s);
// Leaves the figure context, telling the compile hook that the figure's
// handlers end (0x87).
int vk_close_figure(VkCompile* s);
// Appends a text field [n][bytes, NUL, zeros to a word].
int vk_append_text(InstanceBlockHeader* block, const char* text, int64_t n);

// The clauses of a menu, import or export entry after its title, and the
// entry's row of `_menuFlags`; kind 24, 19 or 20.
int vk_entry_clauses(VkCompile* s, int32_t kind);
// Completes and loads `_menuFlags` at the end of the file.
int vk_finish_menu_flags(VkCompile* s);
