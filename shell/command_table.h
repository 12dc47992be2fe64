// The window's command table: every command's id, menu text, prompt and
// tooltip and the runtime command behind it; the accelerators; the rows of
// the main menu, of the figure options (the context menu's) and of the
// toolbar. The menus, the status line and the shortcuts all come from here.
#pragma once

struct CommandRow {
    int id;
    const char* text;   // the menu text; a bound key shows itself beside it
    const char* prompt; // the status line's prompt, then after "\n" the tooltip
    const char* gui;    // the runtime's command; null: the handler's
};
extern const CommandRow kCommandRows[];
extern const int kCommandRowCount;
const CommandRow* find_command_row(int id);

// Every key shown in a menu is one of these, and each of these shows in
// its item.
struct AcceleratorRow {
    int id;
    const char* keys;
};
extern const AcceleratorRow kAccelerators[];
extern const int kAcceleratorCount;

// A menu as rows: a submenu's rows lie between its `menu` row and the
// matching `end`; `options` stands for the figure options' rows.
enum class MenuRowKind { menu, item, separator, end, options };
struct MenuRow {
    MenuRowKind kind;
    int id;            // items
    const char* title; // menus
};
extern const MenuRow kMainMenuRows[];
extern const int kMainMenuRowCount;
extern const MenuRow kFigureOptionRows[];
extern const int kFigureOptionRowCount;
// The toolbar's ids, 0 for a separator.
extern const int kToolbarIds[];
extern const int kToolbarIdCount;

// Ids of the command ranges.
constexpr int kMenuEntryBase = 11200;
constexpr int kLanguageBase = 11400;
constexpr int kPasteAsBase = 11600;
constexpr int kCopyAsBase = 11800;
constexpr int kAppItemLast = 11999;
constexpr int kPlotRemove = 12000;
constexpr int kPlotEntryBase = 12002;
constexpr int kPlotItemLast = 12999;
constexpr int kIdsPerKind = 200;
constexpr int kMaxEntries = 256;
constexpr int kMaxItemBytes = 60;
constexpr int kNothingCommand = 10004;
constexpr int kManipulate = 10020;
constexpr int kSelectMode = 10024;
constexpr int kFirstLayout = 10150; // 1 x 1
constexpr int kLastLayout = 10160;  // Fixed Size
