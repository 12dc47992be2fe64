// The named arguments of the XML builtins: each name's value position, and
// the positional arguments left.
#pragma once

#include <cstdint>

#include "engine/engine.h"

struct XmlNamedArgs {
    static constexpr int kMaxNames = 2;
    static constexpr int kMaxPositional = 4;
    int value_at[kMaxNames] = {-1, -1}; // position of each name's value; -1 absent
    int positional[kMaxPositional];     // deepest first
    int positional_count = 0;
};

// Sorts the top nargin values by the names given (a marker with another
// name gives 130; more positional arguments than kMaxPositional give 124).
int xml_named_args(EngineContext* ctx, int nargin, const char* const* names, int count,
                   XmlNamedArgs* args);
// A logical (or real) scalar named argument, `fallback` when absent.
int xml_named_bool(EngineContext* ctx, const XmlNamedArgs& args, int k, bool fallback, bool* b);
