// The runtime's contract with its hosts as names (host_contract.def): its
// silent answers, the action kinds, the cursor kinds and the key codes. The
// runtime's face includes this header, so that ozm-app and the window shell
// use the names the runners answer with.
#pragma once

#include <cstdint>

// The answers are plain status codes, so that they mix with the others.
#define ANSWER(name, code) constexpr int name = code;
#define ACTION(name, kind)
#define CURSOR(name, kind)
#define KEY(name, code) constexpr uint16_t name = code;
#include "runtime/block/host_contract.def"
#undef KEY
#undef CURSOR
#undef ACTION
#undef ANSWER

enum ActionKind : int32_t {
#define ANSWER(name, code)
#define ACTION(name, kind) name = kind,
#define CURSOR(name, kind)
#define KEY(name, code)
#include "runtime/block/host_contract.def"
#undef KEY
#undef CURSOR
#undef ACTION
#undef ANSWER
};

enum CursorKind : int {
#define ANSWER(name, code)
#define ACTION(name, kind)
#define CURSOR(name, kind) name = kind,
#define KEY(name, code)
#include "runtime/block/host_contract.def"
#undef KEY
#undef CURSOR
#undef ACTION
#undef ANSWER
};

// An answer that is no failure: the caller shows nothing.
constexpr bool is_silent_answer(int status) {
    bool silent = false;
#define ANSWER(name, code) silent = silent || status == name;
#define ACTION(name, kind)
#define CURSOR(name, kind)
#define KEY(name, code)
#include "runtime/block/host_contract.def"
#undef KEY
#undef CURSOR
#undef ACTION
#undef ANSWER
    return silent;
}
