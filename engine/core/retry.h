// The second chance that the interpreter's error path gives an instruction
// that failed with 35, 37, 38, 39, 42 or 47 (46 is raised at once): an
// operand that is an object is handed to a method of its class named after
// the operation; integer, single, character and logical arguments of a
// function or operator are converted to double and the instruction runs
// again.
//
// The retry is planned from the failing instruction alone (method name,
// counts, the value that decides) and then carried out in one of two ways:
// the conversion here, or the method call at retry_as_method.
#pragma once

#include <cstdint>

#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/engine.h"

// How the failing instruction left its operands.
enum RetryShape : uint8_t {
    RETRY_CALL,    // a function, operator or builtin: its nargin arguments on top
    RETRY_DISPLAY, // showvar, setshowvar, showwithvarname: the value shown on top
    RETRY_INDEX,   // a read through an index or field, or end and its kin
    RETRY_ASSIGN,  // an assignment through an index or field
};

struct RetryPlan {
    const CodeWord* at;            // the failing instruction's opcode word
    const CodeWord* next;          // the instruction after it
    int opcode;                    // *at
    char method[kOpcodeNameBytes]; // "disp", "subsref", "end", or the function's name
    int nargin;                    // inputs of the method
    int nargout;                   // its outputs (below 0: a statement)
    RetryShape shape;              //
    int candidate;                 // RETRY_INDEX and RETRY_ASSIGN: the indexed value's position
    int32_t user_class;            // kind of the user object that decides; 0 when none
    int32_t typed_kind;            // typed kind of the candidate or first typed argument; 0 none
};

inline bool retry_triggered_by(int status) {
    switch (status) {
    case ST_WRONG_VAR_TYPE:
    case ST_WRONG_FIELD_ACCESS:
    case ST_ELEMENT_OF_NON_LIST:
    case ST_UNDEFINED_FIELD:
    case ST_INVALID_FIELD_ACCESS:
    case ST_WRONG_ARG_TYPE:
        return true;
    default:
        return false;
    }
}

// The class kind of the user object at a position (through a variable
// reference, the referenced value), else 0.
int32_t object_class_at(EngineContext* ctx, int position);
// The kind of the typed value at a position (through a variable reference,
// the referenced value), else 0.
int32_t typed_kind_at(EngineContext* ctx, int position);

// Plans the retry of the instruction at `at`; false when it has none (an
// instruction without a fixed stack effect that is no indexing or display,
// or operands that are not all on the stack).
bool retry_plan(EngineContext* ctx, const CodeWord* at, RetryPlan* plan);

// The method half: calls the plan's method of the user class (user_class)
// or of the native class (typed_kind from 9 up). kRetryDeclined when it
// calls nothing, and the error path goes on with the status unchanged; 0
// when the run goes on at *resume; else the status for the error path.
constexpr int kRetryDeclined = -1;
int retry_as_method(EngineContext* ctx, const RetryPlan& plan, int status, const CodeWord** resume);

// The whole retry of the instruction at `at` that failed with `status`: 0
// when the run goes on at *resume (the instruction again, or a method), else
// the status for the error path, the trigger unless a step replaced it.
int retry_failed_instruction(EngineContext* ctx, const CodeWord* at, int status,
                             const CodeWord** resume);
