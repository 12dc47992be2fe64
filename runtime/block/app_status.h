// The runtime's status codes, 10000 to 10062, named from the error table
// (runtime/block/app_errors.def); the engine's codes are engine/base/status.h's.
#pragma once

enum AppStatus : int {
#define VK_ERR(name, code, identifier, message) name = code,
#include "runtime/block/app_errors.def"
#undef VK_ERR
};

constexpr int kVkErrorCount = 63;

// Not an error: "not now" (a figure script already runs, an idle handler
// not yet due), so the caller tries again later and shows nothing.
constexpr int ST_VK_NOT_NOW = 10201;
