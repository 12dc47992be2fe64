// The editing of a figure's text field in place: keys change the text,
// caret and selection inside the field's display-list record; Enter or Tab
// commits the number to the subplot's mousedrag handler.
#pragma once

#include <cstdint>

#include "runtime/block/instance_block.h"

struct InstanceRecord;

// A key while a field is edited (arrows 0xF702 left, 0xF703 right): 0;
// 10042; 12 when the edited record is no text field any more or Tab finds
// none; a commit's failure; after Enter or Escape the redraw's result.
int edit_text_field_key(InstanceBlockHeader** block, int32_t id, uint16_t key);
// Hands the edited field's number to the mousedrag handler: 0 when nothing
// is called, else the handler's result.
int commit_text_field(InstanceBlockHeader** block, int32_t id, bool redraw);

// Starts editing the text field whose record lies at `position` of the
// list, in subplot k, with its whole text selected.
void start_text_field_edit(InstanceRecord* r, int32_t k, const double* list, int32_t position);
