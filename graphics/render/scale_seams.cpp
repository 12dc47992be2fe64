// The stand-in of the editing of text fields by key.
#include "graphics/render/scale_seams.h"

#include "engine/engine.h"

int on_key_manipulate(InstanceBlockHeader**, int32_t, uint16_t) {
    return ST_NOT_SUPPORTED;
}
