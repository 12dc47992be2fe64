// Figure controls in the display list: slider (66, logarithmic 67), button
// and pushbutton (68 push buttons, 69 check boxes, 70 radio buttons),
// popupmenu (71), textfield (72), settabs (73) and vertcontrols (74). The
// geometry doubles are written as 0: the renderer fills them in while it
// lays the controls out, and the hit test reads them. Texts are UTF-8, cut
// only at line feeds and tabs, so a character is never split; colours are
// ColorWords, 1 for the default colour (no tint) and 0 for the ColorWord 1.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// The payloads are the table's (dl::Slider, dl::Button, dl::PopupMenu,
// dl::TextField, dl::Tabs, dl::VertControls in display_list.h).
constexpr int32_t kTextFieldValueRoom = 18; // bytes after the label, at least
constexpr double kControlDefaultColour = 1;

// Each worker takes its nin inputs off the stack and appends its records
// to the list; on an empty list it first writes the start record of
// subplot 0 and resets the subplot's limits. Every argument is read and
// checked before the first record is written, so only 10001 can leave
// part of a call's controls in the list. The inputs are worked on in a
// copy, so that a growth status leaves them for the retry.
//
// slider(label, value, range[, kind][, style][, id]): all sliders checked
// for room at once.
int slider_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
// button(label, value[, kind[, style[, id]]]) and pushbutton(label[, style[,
// id]]): one record per row of buttons, each checked for room on its own.
int button_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
int pushbutton_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
// popupmenu(label, items, selected[, style][, id]).
int popupmenu_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
// textfield(label, format, values[, style][, id]): one field per value,
// each checked for room on its own; colours start from the draw style
// (the built-in default when null).
int textfield_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list,
                     const PlotStyle* draw_style);
// settabs(widths) or settabs(text); vertcontrols(b).
int settabs_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
int vertcontrols_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, const ListView& list);
