// The editing of a figure's text field by key, until the renderer's text
// fields exist.
#pragma once

#include <cstdint>

struct InstanceBlockHeader;

// 1000 until the renderer's text fields exist.
int on_key_manipulate(InstanceBlockHeader** block_ref, int32_t id, uint16_t key);
