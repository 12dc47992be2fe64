// Text that arrives at run time, compiled into code held on the data stack:
// the typed command line with the definitions it contains, `eval` and
// sandbox texts, and texts evaluated for data in the current frame (with
// the check that their code only builds data). Each operation leaves the
// context's location at the first instruction to run.
//
// A command line's or an evaluated text's code is a typed block of kind 1
// just above the frame that runs it (the frame's via-value word says so); a
// text compiled for data is a plain 1-by-n row whose units hold the code.
#pragma once

#include <cstdint>

#include "engine/builtin.h"
#include "engine/runtime_face.h"

// The pseudo-library of the command line's definitions.
constexpr char kCommandLineLibrary[] = "_cli";

// How eval_command_line places and compiles a text.
struct EvalOptions {
    bool new_frame = false;        // a frame that takes its own variables
    bool frame_variables = false;  // ... from the struct on top
    bool variables_struct = false; // the text gives the struct of its frame's variables
    bool forward_refs = false;     // an unknown name is a user function to be found later
    bool ans = false;              // an expression statement's value goes to "ans"
    bool skip_definitions = false; // `function` ... `endfunction` blocks are passed over
    bool save_location = false;    // the frame returns to the current location
};

// Compiles text in a frame of its own, entered above the current one (above
// the new frame when options ask for one). The text sees the locals of the
// nearest frame with locals; only the base workspace and a new frame take
// new variables. outputs: values the text gives (an expression of that many
// when above 0). On success the location is at the code; on failure nothing
// is left to run.
int eval_command_line(EngineContext* ctx, const char* text, int64_t length, int outputs,
                      int32_t library, EvalOptions options);

// eval(text): the text on top runs in a frame above the current one with
// nargout results (below 0: as a statement, leaving the no-value marker).
// The interpreter stores the location to return to first and goes on at
// the location this leaves.
int core_eval(EngineContext* ctx, int nargout);
// Takes the character array at `position` as the text of eval or sandbox:
// its encoded bytes go to the far end of the free data stack and the
// argument is removed. The caller lowers the data stack's capacity by *units
// while it compiles the text. Every refusal (47, and 1 with room asked for a
// statement's no-value marker, or 3) comes before anything changes.
int take_text_argument(EngineContext* ctx, int position, bool statement, char** text,
                       int32_t* length, int32_t* units);
