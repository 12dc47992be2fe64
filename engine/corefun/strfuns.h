// The string functions: whole-string comparison, search, replacement,
// matching against a list of strings, tokens and the removal of white space.
//
// Each works on the 16-bit units of its char arrays in storage order,
// whatever their shape, and every string it makes is a 1-by-n row (0-by-0
// when empty). Comparisons are on exact units; strcmpi folds the ASCII
// letters only. Arguments of the wrong class give 47, so that an object's
// method of the same name is tried.
#pragma once

#include "engine/engine.h"

// 245 strcmp (selector 0) and 246 strcmpi (1): strcmp(a, b) and
// strcmp(a, b, n), n a plain double integer (108 for one of another class);
// a 1-by-1 logical.
int core_strcmp(EngineContext* ctx, int nargin, int selector);
// 247 strfind(s, p): the 1-based positions of every match of p in s,
// overlapping ones included, as a 1-by-k double row; [] when there is none
// or either string is empty.
int core_strfind(EngineContext* ctx);
// 248 strmatch(str, list) and strmatch(str, list, 'exact'): the index of the
// first row of a char matrix, or element of a list or cell, that starts with
// str (exact: that is str); 0 when none does. 109 for an option not starting
// with 'e'.
int core_strmatch(EngineContext* ctx, int nargin);
// 249 strrep(s, from, to): matches replaced from the left, without overlap.
int core_strrep(EngineContext* ctx);
// 250 deblank (selector 0) and 251 strtrim (1): the units 0, 9, 10, 13 and
// 32 removed at the end, or at both ends.
int core_trim(EngineContext* ctx, int selector);
// 252 [token, rest] = strtok(s, delims): the first token, and with two
// outputs the rest of s from the delimiter that ends it.
int core_strtok(EngineContext* ctx, int nargin, int nargout);
