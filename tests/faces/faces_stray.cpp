// An outer area that reaches past the faces: this must not compile, since
// outer areas see the staged faces only.
#include "engine/builtin.h"
#include "engine/core/numeric.h"

int stray_element_bytes() {
    return elem_bytes(ELEM_DOUBLE);
}
