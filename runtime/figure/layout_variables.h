// The layout of an instance's figure (grid, entries, scale flags and
// options, fixed limits, overviews, free rectangles, synchronisation,
// cameras) mirrored in four variables of the instance, so that it takes
// part in undo and in saved data: _pl, _ssync and _3d are written here,
// _ppl (the subplots' parameters) by the parameter builtins.
//
// _pl is [rows columns, then a group of n doubles per subplot]: its entry,
// its layout word (layout_word.h), its fixed x and y limits (0 0 when not
// fixed), then its overview rectangle when some subplot has one, then its
// rectangle in a free layout; n is 6, 10 or 14. _ssync holds [code group]
// per subplot (code 0 none, 1 x, 2 y, 3 both), empty when none is
// synchronised; _3d a row of kCameraColumns per 3-D subplot.
//
// The values come back from saved data and from any handler's outputs, so
// the readers check every word before it reaches a record.
#pragma once

#include <cstdint>

#include "graphics/model/subplot_record.h"
#include "runtime/block/instance_block.h"

constexpr int32_t kLayoutVariable = 100; // _pl
constexpr int32_t kParamVariable = 101;  // _ppl
constexpr int32_t kSyncVariable = 102;   // _ssync
constexpr int32_t kCameraVariable = 103; // _3d

constexpr int kGroupBase = 6;
constexpr int kCameraColumns = 17;
constexpr int kSyncColumns = 2;

// Writes _pl, _ssync and _3d at the instance's current history level. A
// value the store or the stack has no room for grows the block when the
// host can; otherwise the level keeps its previous value. Nothing is
// reported: a layout that cannot be kept is no failure of what changed it.
void store_layout_variables(InstanceBlockHeader** block, int32_t id);
// The same from running code, whose block must not move now: a lack of
// room keeps the previous values and gives its status (which asks for a
// growth).
int store_layout_variables_in_place(InstanceBlockHeader* block, int32_t id);
// Restores the layout from _pl, _3d and _ssync of the current level (the
// parameters are read from _ppl where they are used). A missing or
// malformed variable is skipped and the others are still applied.
void apply_layout_variables(InstanceBlockHeader** block, int32_t id);

// --- For the layout moves, which rebuild the grid from the variables ---------

// Pushes variable `code` `level` levels below the current one (the empty
// matrix when it has none, or when it is larger than any layout); the block
// grows when the stack lacks room. 0 or the failure (nothing pushed).
int push_layout_variable(InstanceBlockHeader** block, int32_t id, int32_t level, int32_t code,
                         bool any_size);
// The value at `position` as a plain real matrix; false for anything else.
bool layout_matrix_at(EngineContext* ctx, int position, int32_t* rows, int32_t* columns,
                      const double** values);

// A _pl value checked against the instance: its grid, its group size and
// where the overview and the free rectangle lie in a group.
struct PlotLayout {
    int32_t rows = 0, columns = 0;
    int group = 0;
    bool overview = false, free = false;
    const double* groups = nullptr;
};
// False unless the value has 2 + group x rows x columns elements for a
// grid set_subplot_grid takes (a free layout is folded into one column
// after), every entry
// is one the instance can show and every word and value is in range.
bool read_plot_layout(InstanceBlockHeader* block, int32_t id, const double* values, int64_t count,
                      PlotLayout* layout);
// Subplot k takes the entry, word, limits and (when the layout has them)
// the overview of a group; its other fields stay.
void apply_layout_group(InstanceBlockHeader* block, int32_t id, int32_t k, const double* group,
                        bool overview);

// A _3d row's camera words and values are in range (the index is the
// caller's to check).
bool camera_row_valid(const double* row);
// The camera fields of a row (index first, ignored; the words and bytes
// truncated 32-bit words), then the view.
void set_subplot_camera(SubplotRecord* s, const double* row);
// The row of subplot k.
void subplot_camera_row(const SubplotRecord& s, int32_t k, double* row);

// The sync mode of a _ssync code (1 none for an unknown code), and back.
int32_t sync_mode_of_code(double code);
double sync_code_of_mode(int32_t mode);
