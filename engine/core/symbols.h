// The engine's own view of interned symbols, beside the builtin face's
// sym_find, sym_intern and sym_name.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// A symbol's text; found false, with an empty text, for an id that names
// nothing (0, or one outside the store).
struct SymbolText {
    const char* text = "";
    int len = 0;
    bool found = false;
};
SymbolText symbol_text(EngineContext* ctx, int32_t symbol);
