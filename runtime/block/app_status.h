// The runtime's status codes, 10000 to 10062, named from the error table
// (runtime/block/app_errors.def), and its silent answers (host_contract.h);
// the engine's codes are engine/base/status.h's.
#pragma once

#include "runtime/block/host_contract.h"

enum AppStatus : int {
#define VK_ERR(name, code, identifier, message) name = code,
#include "runtime/block/app_errors.def"
#undef VK_ERR
};

constexpr int kVkErrorCount = 63;
