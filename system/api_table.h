// The engine API table, whose slots reach every area of the engine, so the
// composition root fills it (system/api_table.cpp) when an engine starts.
#pragma once

#include "engine/engine.h"

// Fills the context's API table: the slots of operations that exist, null
// for the others.
void init_engine_api_table(EngineContext* ctx);
