// The scanf engine of the language: sscanf parses a string, fscanf one line
// read from a descriptor. Conversions: "%" ["*"] [width] letter, the
// letters d i o x e f g c s and "%"; the format is applied again while
// input remains and a pass of it consumes some.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// Parses the n units of input with the format at format_at (a character
// array) and pushes the results: the values on top, below them the count of
// conversions (nargout >= 2), below that the position reached (nargout >=
// 3). The input and the format must stay where they are until it returns.
int scanf_parse(EngineContext* ctx, const uint16_t* input, int32_t n, int format_at, int nargout);

int core_sscanf(EngineContext* ctx, int nargout);
int core_fscanf(EngineContext* ctx, int nargin, int nargout);
