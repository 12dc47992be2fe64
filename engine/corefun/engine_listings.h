// The listings of `info` and `inmem`: the engine's variables, libraries,
// functions, globals, builtins, errors, operators and tasks, written one line
// per item or collected as a value.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// A function a program may call, as the builtin listing names it.
struct CallableFunction {
    char name[33];
    char module[33]; // the library or group holding it: "OZM" for core functions
    bool trusted;    // the module is a library ('!'), not a group ('@')
};

// The index-th callable function, from 0: the core functions in the order of
// their table, then the records of every registered library, newest first,
// whose names start with a letter or '_' (markers and hooks are passed
// over). A record before the first marker of its table belongs to "OZM".
// False after the last.
bool function_by_index(const EngineContext* ctx, int32_t index, CallableFunction* out);

enum OperatorListingKind : int {
    OPERATOR_LISTED_PREFIX = 1,
    OPERATOR_LISTED_INFIX = 2,
    OPERATOR_LISTED_POSTFIX = 3,
    OPERATOR_LISTED_SPECIAL = 4,
};

struct OperatorListing {
    char text[5];
    int kind;          // OperatorListingKind
    char function[13]; // empty for special operators, which compile to jumps
    int precedence;
};

// The index-th operator record, from 0; false after the last.
bool operator_by_index(int32_t index, OperatorListing* out);

// The listing of one mode: 'v' variables, 'l' libraries, 'f' functions, 'm'
// methods, 'I' compiled functions, 'g' globals, 'p' persistents, 'u' the
// libraries the running code uses, 'b' builtins, 'e' errors, 'o' operators,
// 't' tasks, 'n' every record of every library. Without collect the lines
// go to descriptor fd inside one output block; with it the items are pushed
// as one value: a struct array, or a list of names for 'g', 'p', 'u' and
// 'n'. A failure leaves the stacks as they were.
int info_listing(EngineContext* ctx, char mode, bool collect, int fd);
