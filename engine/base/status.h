// Status codes that the engine core returns by name. Every engine function
// returns one of these (0 for success) and passes a non-zero code up unchanged.
// The names come from the error table, errors.def, one per code.
#pragma once

enum StatusCode : int {
#define ERR(name, code, identifier, message) name = code,
#define STATUS(name, code) name = code,
#define ERR_DETAIL(code, identifier, message)
#include "engine/base/errors.def"
#undef ERR
#undef STATUS
#undef ERR_DETAIL
};

// The statuses that ask the host to grow an area of the block and retry:
// 1 or 2 the descriptor stack, 3 or 4 the data stack, 5 the variable area,
// 6 the code area.
inline bool status_asks_growth(int st) {
    return st >= ST_STACK_OVERFLOW && st <= ST_CODE_OVERFLOW;
}
