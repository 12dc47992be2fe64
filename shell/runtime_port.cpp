#include "shell/runtime_port.h"

bool AppRuntimePort::busy() const {
    return depth_ > 0 || runtime_.busy();
}
