// Text and formulas in the display list: text (opcodes 57, 58 and 60, with
// a font record 75 and a font end 76 around it when a font is given), math
// (59 and 61, MathML or TeX turned into MathML) and fontset, the font
// option structure both take. Text records are never picked: id and index
// are -1.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "graphics/model/display_list.h"
#include "graphics/model/subplot_record.h"

// text (math false) and math (math true): takes the nin inputs off the
// stack and appends the records. Every input is read and the room of all
// records is known before the first is written, so a failure leaves the
// list as it was (but for the start record of an empty list). The inputs
// are worked on in a copy, so that a growth status leaves them as they
// were and the call can run again.
int text_worker(EngineContext* ctx, int nin, SubplotRecord* subplot, bool math,
                const ListView& list);

// fontset: the structure of every font option with its default, or a copy
// of the structure given with the name/value pairs after it applied.
int fontset_worker(EngineContext* ctx, int nin);
