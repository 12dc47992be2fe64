#include "shell/runtime_port.h"

#include "system/host_kit.h"

bool AppRuntimePort::busy() const {
    // A run the engine left pending is not busy: the frame's tick resumes it.
    return depth_ > 0 || (has_block() && runtime_.running());
}

void AppRuntimePort::request_break() {
    HostKit::request_break();
}

void AppRuntimePort::withdraw_break() {
    HostKit::withdraw_break();
}

bool AppRuntimePort::number_format(NumberFormat* format) {
    const EngineContext* ctx = runtime_.engine();
    if (ctx == nullptr) return false;
    *format = engine_number_format(ctx);
    return true;
}
