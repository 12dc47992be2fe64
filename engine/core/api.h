// Slot numbers of the engine API table, generated from api_slots.def.
#pragma once

enum ApiSlotIndex : int {
#define X(slot, name) API_##name = slot,
#include "engine/core/api_slots.def"
#undef X
};

static_assert(API_empty_slot == 75, "slot 75 stays empty");
static_assert(API_ext_export_args == 131, "the table has 132 slots");
