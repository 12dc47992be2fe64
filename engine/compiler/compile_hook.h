// The compile hook: an optional callback of the context through which the
// compiler tells a host, construct by construct, what it compiles (to colour
// or index source text). The system installs none, so every notification is
// skipped and compiling is unchanged; a host that installs one may stop the
// compilation under way by answering with a nonzero status.
//
// A notification is (kind, consumed, produced, text, length): the kind is a
// character, consumed and produced are the values the construct takes from
// and leaves on the run-time stack, and the text is a name or a literal's
// value. Kinds of expressions (the upper-case letter marks a construct at the
// top level of an assignment target):
//   'c'      argument count, output count, the function's name or one of
//            "$makeList", "horzcat", "$makeRange", "?:", "&&", "||",
//            "$makeAnonFun", "$empty", "$colon", "$generic", "$funref",
//            "$fevalFreeListArgs", "isdefined", "???" (a call by symbol 0 in
//            an anonymous body), "$beginning", "$end", "$matrixRow",
//            "$matrixCol";
//   'v' 'V'  0, 1, a variable read ('V': through a reference, or the target);
//   'g'      0, 0, the reference was pushed for reading;
//   'G'      0, 0, an indexed read got its output count, or a reference is
//            read out;
//   'f' 'F'  1, 1 with the field name for ".name"; 2, 1 without for ".(...)";
//   'h' 'H'  index count + 1, 1 with the field name for "(...).name";
//   'a' 'A'  index count + 1, 1 for "(...)"; 'l' 'L' the same for "{...}";
//   'k'      0, 1, a named argument's key, or a parameter or captured name of
//            an anonymous function;
//   '@' '!'  0, 0, an anonymous function starts / its parameters are written;
//   '0'      0, 1, one byte of value 1: the pass-through flag;
//   '1' '2'  0, 1, a signed / unsigned integer literal: its 64-bit value, the
//            length being the size of its class in bytes;
//   '3' '4'  0, 1, an 8-bit / 16-bit string literal: its bytes / units,
//            the length in bytes ('3' also for names written as strings);
//   '6' '7'  0, 1, an imaginary / real single literal, as a double;
//   '8' '9'  0, 1, a real / imaginary double literal (the position and count
//            of an index keyword are reported as '8').
// The application's file compiler reports the kinds 128, 129 and 134.
#pragma once

#include <cstdint>

#include "engine/code/code_operands.h"
#include "engine/runtime_face.h"

// compile_hook_notify, which tells the context's hook about a construct, is
// declared on the runtime's face: the application's file compiler reports
// its own constructs through it.

// Tells the hook about the literal instruction at code[0] (nop padding
// before it skipped): its kind and value as above. Instructions that are no
// literal of the table are not reported.
int compile_hook_literal(EngineContext* ctx, const CodeWord* code);
