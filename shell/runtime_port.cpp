#include "shell/runtime_port.h"

#include "system/host_kit.h"

bool AppRuntimePort::busy() const {
    return depth_ > 0 || runtime_.busy();
    return depth_ > 0 || (has_block() && runtime_.running());
}

void AppRuntimePort::request_break() {
    HostKit::request_break();
}
