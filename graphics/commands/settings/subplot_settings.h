// The settings of the current subplot: its scale kind and limits, the
// alternate y scale, the data aspect and tick units, its options, title and
// axis labels, explicit ticks and tick formats, and its legend. Most change
// the subplot record; altscale, ticks, tickformat and legend also append a
// record, whose room is tested before its first double is written.
//
// The workers take their inputs from the top of the stack (the first input
// deepest) and remove them; those with outputs leave them in their place.
// A text reaches the list and the record in the output encoding.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// scale: no inputs gets [the visible or 3-D limits] and [the kind text];
// inputs set the kind (a name of the kind table, "lock", "name/set",
// "name/keep-name", numeric kind and keep codes) and the limits (a last
// vector of 2, 4 or 6 values). 108, 109 or 124 as the arguments call for.
int scale_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s,
                 const ListView& list);
// altscale(b): the following records and the limit builtins use the
// alternate y scale (b true) or the y scale; alt_selected is set even when
// the record finds no room.
int altscale_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list);
// daspect([]), daspect([a b c]), and the 1-by-3 aspect as output.
int daspect_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s);
// scalefactor(f), ([a b]), ([a b c]): the factors of the tick values of x,
// y and z; the 1-by-3 factors as output.
int scalefactor_worker(EngineContext* ctx, int nargin, int nargout, SubplotRecord* s);
// plotoption(names...): applied in order until an unknown one (109); a
// subplot already drawn keeps its options.
int plotoption_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
// "HEAD (WHY); drawn as text: TEXT" on the error stream: a formula that
// cannot be laid out is drawn as the text it is. 0, or the stream's error.
inline constexpr const char* kTexRefused = "Cannot convert from TeX to MathML";
int report_drawn_as_text(EngineContext* ctx, const char* head, const char* why, const char* text,
                         int32_t length);
int title_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
int label_worker(EngineContext* ctx, int nargin, SubplotRecord* s);
// ticks(axis, labelled [, unlabelled] [, labels]) and tickformat(axis,
// format); the axis is "x", "y" (either case), 1 or 2, else 108.
int ticks_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list);
int tickformat_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list);
// legend(text [, styles]): one entry per line of the text, the styles read
// over base (the default style when null) and taken in turn.
int legend_worker(EngineContext* ctx, int nargin, SubplotRecord* s, const ListView& list,
                  const PlotStyle* base);
