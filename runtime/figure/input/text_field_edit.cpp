#include "runtime/figure/input/text_field_edit.h"

#include "engine/engine.h"

// Stand-ins until the editing exists.
int edit_text_field_key(InstanceBlockHeader**, int32_t, uint16_t) {
    return ST_NOT_SUPPORTED;
}
int commit_text_field(InstanceBlockHeader**, int32_t, bool) {
    return 0;
}
