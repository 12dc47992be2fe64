/*
 * Holds the static command data that FigureCommands turns into actions, menus, shortcuts and the
 * toolbar. Each CommandRow becomes one QAction keyed by its id, and the other tables refer to
 * commands only by that id. kMainMenuRows is read as nested groups, each opened by a menu row and
 * closed by kEnd, with kOptions splicing in kFigureOptionRows. kToolbarIds lists the toolbar in
 * order.
 */
#include "shell/command_table.h"

// Adjacent literals join, so LAYOUT_TIP("2 rows x 3 columns") gives "Displays 2 rows x 3 columns",
// a newline, then "1 x 1 subplots". Only the status prompt varies; the tooltip after the newline
// reads the same for each grid layout.
#define LAYOUT_TIP(rows) "Displays " rows "\n1 x 1 subplots"

// A prompt splits at its first newline into the status tip before it and the tooltip and icon text
// after it, so rows 10159 and 10160, with no newline, get a status tip only. A non-null gui makes
// a row a runtime command and, except for 10084, a checkable one. Rows 10150 to 10158 whose gui
// has ten characters are read as grids from positions 7 and 9, so layout/2x3 gives 2 rows and 3
// columns.
const CommandRow kCommandRows[] = {
    {10002, "&Reset Data", nullptr, nullptr},
    {57607, "&Print...", nullptr, nullptr},
    {57609, "Print Pre&view", nullptr, nullptr},
    {57606, "Page Setup...", nullptr, nullptr},
    {57665, "E&xit", "Quits this application\nExit", nullptr},
    {57643, "&Undo", "Undoes the last action\nUndo", nullptr},
    {57644, "&Redo", "Redoes the previously undone action\nRedo", nullptr},
    {57634, "&Copy", "Copies the selection to the clipboard\nCopy", nullptr},
    {57642, "Select A&ll", "Selects everything\nSelect All", nullptr},
    {10108, "&Interactive Figure Highlight",
     "Hilights figures which can be manipulated\nInteractive Figure Highlight", nullptr},
    {10109, "&Thick Lines", nullptr, nullptr},
    {10110, "Figure &Font...", nullptr, nullptr},
    {10111, "&Background Color...", nullptr, nullptr},
    {10020, "&Manipulate", "Manipulates an element in a figure\nManipulate", "action/manipulate"},
    {10021, "&Zoom", "Zooms in (shift to zoom out)\nZoom", "action/zoom"},
    {10022, "Zoom X-&axis", "Zooms in along the X axis (shift to zoom out)\nZoom x-axis",
     "action/zoom-x"},
    {10023, "&Drag", "Drags (shift to drag along the X axis)\nDrag", "action/drag"},
    {10024, "&Select", "Selects or move a subplot (shift for multiple selection)\nSelect subplot",
     "action/select"},
    {10030, "&Locked Scale", "Locks the scale of the selected subplot (toggle)\nLocked Scale",
     "scale/locked"},
    {10031, "Log &X", "Selects a logarithmic x axis (toggle)\nLog X", "scale/log-x"},
    {10032, "Log &Y", "Selects a logarithmic y axis (toggle)\nLog Y", "scale/log-y"},
    {10033, "d&B Y", "Selects a y axis in decibells (toggle)\ndB Y", "scale/db-y"},
    {10040, "&Perspective", nullptr, "3d/perspective"},
    {10041, "&Target", nullptr, "3d/auto-target"},
    {10042, "&View Point", nullptr, "3d/auto-view-point"},
    {10043, "&Up Vector", nullptr, "3d/auto-up-vector"},
    {10050, "&Frame", nullptr, "figure/frame"},
    {10051, "&Margin", nullptr, "figure/margin"},
    {10052, "&Label", nullptr, "figure/label"},
    {10053, "L&egend", nullptr, "figure/legend"},
    {10060, "&None", "Removes the grid\nNo Grid", "grid/no"},
    {10061, "&Basic", "Displays a basic grid\nBasic Grid", "grid/basic"},
    {10062, "&Full", "Displays a full grid\nFull Grid", "grid/full"},
    {10070, "&X Grid", "Displays a grid for X axis\nX Axis Grid", "grid/x"},
    {10071, "&Y Grid", "Displays a grid for Y axis\nY Axis Grid", "grid/y"},
    {10072, "&Z Grid", "Displays a grid for Z axis\nZ Axis Grid", "grid/z"},
    {10080, "&No", "Doesn't synchronize the scale with other subplots\nNo scale synchronization",
     "scale-sync/no"},
    {10081, "&X Axis",
     "Synchronize the scale along X axis with other subplots\nScale synchronization along X "
     "axis",
     "scale-sync/x"},
    {10082, "&Y Axis",
     "Synchronize the scale along Y axis with other subplots\nScale synchronization along Y "
     "axis",
     "scale-sync/y"},
    {10083, "&Both Axes", "Synchronize the scale with other subplots\nScale synchronization",
     "scale-sync/xy"},
    {10084, "&Select Group",
     "Select the subplots belonging to the same scale sync group\nSelect scale synchronization "
     "group",
     "scale-sync/select"},
    {10130, "&Centered Labels", nullptr, "figure-style/centered-labels"},
    {10090, "", nullptr, "vk/sandbox"},
    {10091, "&Idle Processing", "Enables periodic processing (toggle)\nIdle Processing",
     "vk/idle-processing"},
    {10150, "1 x 1", "Displays 1 row x 1 column\n1 x 1 plot", "layout/1x1"},
    {10151, "1 x 2", LAYOUT_TIP("1 row x 2 columns"), "layout/1x2"},
    {10152, "2 x 1", LAYOUT_TIP("2 rows x 1 column"), "layout/2x1"},
    {10153, "2 x 2", LAYOUT_TIP("2 rows x 2 columns"), "layout/2x2"},
    {10154, "2 x 3", LAYOUT_TIP("2 rows x 3 columns"), "layout/2x3"},
    {10155, "2 x 4", LAYOUT_TIP("2 rows x 4 columns"), "layout/2x4"},
    {10156, "3 x 3", LAYOUT_TIP("3 rows x 3 columns"), "layout/3x3"},
    {10157, "3 x 4", LAYOUT_TIP("3 rows x 4 columns"), "layout/3x4"},
    {10158, "4 x 4", LAYOUT_TIP("4 rows x 4 columns"), "layout/4x4"},
    {10159, "&Free", "Displays subplots in free layout mode (relative size)", "layout/free"},
    {10160, "F&ixed Size", "Display subplots in free layout mode (absolute size)", "layout/fixed"},
    {59392, "&Toolbar", "Displays the toolbar (toggle)\nToolbar", nullptr},
    {59393, "&Status Bar", "Displays the status bar (toggle)\nStatus", nullptr},
    {10213, "VK File Help", nullptr, nullptr},
    {57664, "&About This Application...",
     "Displays information about this application\nAbout This Application", nullptr},
    // Its text names the maker's site; the one who opens it sets it.
    {10214, "Visit the maker's web site", nullptr, nullptr},
    {10212, "", nullptr, nullptr},
    {10103, "", nullptr, nullptr},
    {kNothingCommand, "", nullptr, nullptr},
};
// Counted with sizeof, so adding a row needs no edit here.
const int kCommandRowCount = int(sizeof kCommandRows / sizeof kCommandRows[0]);

// Linear scan returning the first row with the id, or null for ids outside the table such as the
// 11200-and-up application items. Outside those ranges a null row counts as a handler's command.
const CommandRow* find_command_row(int id) {
    for (const CommandRow& row : kCommandRows)
        if (row.id == id) return &row;
    return nullptr;
}

// Each id here needs a row in kCommandRows, because the constructor calls setShortcut on the
// looked-up action without a null check. The event filter also refreshes a matching action's state
// before its key is handled.
const AcceleratorRow kAccelerators[] = {
    {10002, "Ctrl+N"},       {57607, "Ctrl+P"}, {57665, "Ctrl+Q"}, {57643, "Ctrl+Z"},
    {57644, "Ctrl+Shift+Z"}, {57634, "Ctrl+C"}, {57642, "Ctrl+A"}, {10020, "Ctrl+1"},
    {10021, "Ctrl+2"},       {10022, "Ctrl+3"}, {10023, "Ctrl+4"}, {10024, "Ctrl+5"},
    {10213, "F1"},
};
const int kAcceleratorCount = int(sizeof kAccelerators / sizeof kAccelerators[0]);

namespace {

// A menu row opens a submenu. fill_menu recurses, and the submenu takes every row up to its
// matching kEnd.
constexpr MenuRow menu(const char* title) {
    return {MenuRowKind::menu, 0, title};
}
constexpr MenuRow item(int id) {
    return {MenuRowKind::item, id, nullptr};
}
constexpr MenuRow kSeparator{MenuRowKind::separator, 0, nullptr};
constexpr MenuRow kEnd{MenuRowKind::end, 0, nullptr};
// Not an entry of its own: fill_menu expands it in place into every row of kFigureOptionRows.
constexpr MenuRow kOptions{MenuRowKind::options, 0, nullptr};

} // namespace

// One menu a line, as the menus read.
// clang-format off
const MenuRow kMainMenuRows[] = {
    menu("&File"), item(10002), kSeparator, item(57607), item(57609), item(57606), kSeparator,
        item(57665), kEnd,
    menu("&Edit"), item(57643), item(57644), kSeparator, item(57634), item(57642), kSeparator,
        menu("Pr&eferences"), item(10108), item(10109), item(10110), item(10111), kEnd, kEnd,
    menu("F&igure"), item(10020), item(10021), item(10022), item(10023), item(10024),
        kSeparator, kOptions, kSeparator, item(10130), kSeparator, item(10091), kEnd,
    menu("&Layout"), item(10150), item(10151), item(10152), item(10153), item(10154),
        item(10155), item(10156), item(10157), item(10158), kSeparator, item(10159),
        item(10160), kEnd,
    menu("&View"), item(59392), item(59393), kEnd,
    menu("&Help"), item(10213), kSeparator, item(57664), item(10214), kEnd,
};
// build_menu_bar takes each top-level row as a title and lets fill_menu consume up to its kEnd, so
// each line must open with menu() and close with kEnd. The Edit line closes twice, once for
// Preferences. The title &Layout is compared verbatim to pick hiding bit 0x2 rather than 0x20.
const int kMainMenuRowCount = int(sizeof kMainMenuRows / sizeof kMainMenuRows[0]);

// There is no closing kEnd at top level, since fill_menu stops at the row count. Each submenu
// inside still closes with its own kEnd.
const MenuRow kFigureOptionRows[] = {
    item(10030), kSeparator, item(10031), item(10032), item(10033), kSeparator, item(10040),
    menu("Automatic &View"), item(10041), item(10042), item(10043), kEnd, kSeparator,
    menu("&Options"), item(10050), item(10051), item(10052), item(10053), kEnd,
    menu("&Grid"), item(10060), item(10061), item(10062), kSeparator, item(10070),
        item(10071), item(10072), kEnd,
    menu("S&cale Sync"), item(10080), item(10081), item(10082), item(10083), kSeparator,
        item(10084), kEnd,
};
// clang-format on
const int kFigureOptionRowCount = int(sizeof kFigureOptionRows / sizeof kFigureOptionRows[0]);

// A zero is a separator in fill_toolbar and update_toolbar, so no command can use id 0 here.
const int kToolbarIds[] = {57643, 57644, 0, 10020, 10021, 10022, 10023, 10024};
const int kToolbarIdCount = int(sizeof kToolbarIds / sizeof kToolbarIds[0]);
