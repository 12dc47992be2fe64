#include "shell/runtime_port.h"

bool AppRuntimePort::busy() const {
    // Stand-in until the runtime's face tells whether a handler runs.
    return false;
}
