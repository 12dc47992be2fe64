// Call frames: entering a compiled function (binding its arguments to local
// slots), returning from it, and unwinding frames after errors.
//
// A frame lies on the descriptor stack between values (word layout in
// engine/core/frame.h) and refers to its caller by a word distance, so the
// block may move between runs. Code-area positions kept in a frame (the
// caller's location, the catch code, the local names) count from the code
// origin, so they survive moves of the code.
#pragma once

#include "engine/builtin.h"
#include "engine/code/code_operands.h"
#include "engine/core/context_fields.h"
#include "engine/core/frame.h"

// The library of the code that runs in the current frame: its call
// parameter, 0 outside any frame.
inline int32_t running_library(const EngineContext* ctx) {
    return ctx->frame >= 0 ? ctx->desc_base[ctx->frame + FRAME_CALL_PARAM] : 0;
}

// The header of a compiled function: five 16-bit words, then one local
// index per input (-1 for an ignored input), then the 32-byte names of the
// locals unless FB_NO_NAMES, then the code.
struct FunctionBlockHeader {
    int16_t flags;
    int16_t locals;
    int16_t inputs;
    int16_t outputs;
    int16_t line;
};
static_assert(sizeof(FunctionBlockHeader) == 10, "a function header is five code words");

enum FunctionBlockFlags : int16_t {
    FB_VARARGIN = 0x01,
    FB_NAMEDARGIN = 0x02,
    FB_VARARGOUT = 0x04,
    FB_CONSTANT = 0x08,
    FB_NO_NAMES = 0x10,
    FB_TRUSTED = 0x20,
    FB_SANDBOXED = 0x40,
    FB_HIDE = 0x80,
};

constexpr int kFunctionHeaderWords = 5;
constexpr int kNameWords = 16; // a 32-byte local name in code words

inline const int16_t* function_input_slots(const FunctionBlockHeader* h) {
    return reinterpret_cast<const int16_t*>(h) + kFunctionHeaderWords;
}
// The 32-byte local names, or null when the block keeps none.
inline const char* function_local_names(const FunctionBlockHeader* h) {
    if (h->flags & FB_NO_NAMES) return nullptr;
    return reinterpret_cast<const char*>(function_input_slots(h) + h->inputs);
}
inline const CodeWord* function_first_code(const FunctionBlockHeader* h) {
    const int64_t names = (h->flags & FB_NO_NAMES) ? 0 : int64_t(kNameWords) * h->locals;
    return function_input_slots(h) + h->inputs + names;
}

// Words of the frame at word index f (header, slots and inner names).
int32_t frame_words(const EngineContext* ctx, int32_t f);

// How enter_function binds a frame.
struct FrameEntry {
    // The call goes through the inline function just below the arguments,
    // whose block is used; it stays above the frame while the call runs.
    bool via_value = false;
    // The struct on top (no arguments) becomes the locals, names included.
    bool variables = false;
    // On return, the resumable builtin whose call precedes the caller's
    // location is called again with the results.
    bool resume = false;
};

// Pushes a frame for a call whose nargin arguments lie on top of the stacks
// (first argument deepest), binds them to the block's inputs and pops them.
// caller: the location to return to (null: none, the outermost frame of a
// run). block: the function's header (null: a frame without locals whose
// arguments stay above it, for code fragments and call stubs).
// Nothing changes on failure: 124, 126, 12, 1 (no room for the frame), 130,
// 131 or 5 (the variable area fills while binding).
// Neither runs code nor sets the code location.
int enter_function(EngineContext* ctx, const CodeLocation* caller, const FunctionBlockHeader* block,
                   int32_t call_param, int32_t method_class, int nargout, int nargin,
                   FrameEntry entry = {});

// enter_function of a call from the current location whose arguments are
// all real scalars (the caller checked them), of a plain function (no varargin, named arguments,
// varargout or constant definition) asked for at most its outputs; the
// location then is the function's first code, as enter_user_function leaves
// it. kCallNotTaken, nothing changed, for any other call (the general path
// takes it and reports its faults).
constexpr int kCallNotTaken = -1;
int enter_scalar_call(EngineContext* ctx, const FunctionBlockHeader* block, int32_t call_param,
                      int32_t method_class, int nargout, int nargin);

// End of a function (`ret`): results copied back, frame popped, location
// restored; a resumable builtin whose call precedes the location is called
// again and its status returned. A return refused before the frame went
// (an undefined output, 1 or 4 for want of room) leaves the frame, the
// stacks and the location as they were.
int return_from_function(EngineContext* ctx);
// End of an expression fragment (`retexpr`): the top nargout values become
// the results; otherwise as return_from_function.
int frame_exit(EngineContext* ctx);

// Walks the frame chain for an active try that catches the error (a
// security error is not caught in a sandboxed frame). With out given, the
// locals of the frames passed are released and, on a catch, the stacks are
// cut back to the catching frame's try point and out receives the catch
// code's location (also stored in the context).
bool find_error_handler(EngineContext* ctx, bool security, CodeLocation* out);

// Values above the current frame (0 without a frame).
int32_t frame_args_above(const EngineContext* ctx);
int stack_depth(EngineContext* ctx, int32_t* depth);
int code_location_get(EngineContext* ctx, CodeLocation* out);
// Setting the location clears its nested flag.
int code_location_set(EngineContext* ctx, const CodeLocation* location);
// Pushes the current frame's nargin (which 0) or nargout (which 1) as a
// double, negative counts as 0; 0 without a frame.
int push_frame_argcount(EngineContext* ctx, int which);
