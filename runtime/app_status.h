// The runtime's status codes, 10000 to 10062, named from the error table
// (runtime/app_errors.def); the engine's codes are engine/core/status.h's.
#pragma once

enum AppStatus : int {
#define VK_ERR(name, code, identifier, message) name = code,
#include "runtime/app_errors.def"
#undef VK_ERR
};

constexpr int kVkErrorCount = 63;
