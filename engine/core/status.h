// Status codes that the engine core returns by name. Every engine function
// returns one of these (0 for success) and passes a non-zero code up unchanged.
#pragma once

enum StatusCode : int {
    ST_OK = 0,
    ST_STACK_OVERFLOW = 1,    // descriptor stack full
    ST_DATA_OVERFLOW = 3,     // data stack full
    ST_VARIABLE_OVERFLOW = 5, // variable area full
    ST_CODE_OVERFLOW = 6,     // code and symbol area full
    ST_SYMBOLS_TOO_LARGE = 7, // symbol store beyond 32766 bytes
    ST_NO_CONVERGENCE = 9,    // a numerical algorithm gave up
    ST_BAD_BUILTIN = 12,      // no such builtin record
    ST_INCOMPATIBLE_SIZE = 20,
    ST_BAD_SIZE = 21,
    ST_NON_MATRIX = 25,
    ST_NON_SQUARE = 26,
    ST_BAD_INDEX_TYPE = 27,
    ST_NON_INTEGER_INDEX = 28,
    ST_INDEX_OUT_OF_RANGE = 29,
    ST_BAD_LIST_INDEX = 31, // a subscript of a list element that is no scalar
    ST_WRONG_INDEX_COUNT = 32,
    ST_BAD_MASK_SIZE = 33, // a logical mask whose size does not match
    ST_BAD_DIMENSION = 34,
    ST_UNDEFINED_FIELD = 39,
    ST_INVALID_KEY = 41, // bad symbol id
    ST_INVALID_FIELD_ACCESS = 42,
    ST_BAD_BOOLEAN = 45, // a condition of a type without a truth value
    ST_WRONG_TYPE = 46,  // a getter found another kind of value
    ST_COMPLEX_ARGUMENT = 48,
    ST_NON_INTEGER = 102,
    ST_NON_POSITIVE = 103,
    ST_OUT_OF_RANGE = 104,
    ST_NON_SCALAR = 105,
    ST_NOT_PERMUTATION = 107,
    ST_BAD_ARGUMENT = 108,
    ST_UNKNOWN_OPTION = 109,
    ST_TOO_LARGE = 110, // impossible size
    ST_NULL_NAME = 211,
    ST_NAME_TOO_LONG = 212,
    ST_SUSPENDED = 500,
    ST_HALTED = 501,
    ST_INPUT_NOT_READY = 502,
    ST_WAITING_FOR_INPUT = 503,
    ST_INIT_FAILED = 600,
    ST_NOT_SUPPORTED = 1000,

    // Builtin calls, argument signatures and variables.
    ST_VAR_STACK_OVERFLOW = 2, // no descriptor room to copy a variable
    ST_VAR_DATA_OVERFLOW = 4,  // no data room to copy a variable
    ST_ILLEGAL = 12,           // an operand naming no local, block or entry
    ST_WRONG_VAR_TYPE = 35,    // increment of a variable that is not a double matrix
    ST_WRONG_ARG_TYPE = 47,    // an argument does not match the signature
    ST_UNDEFINED_VARIABLE = 120,
    ST_TOO_MANY_ARGIN = 124,
    ST_TOO_FEW_ARGIN = 125,
    ST_TOO_FEW_ARGOUT = 127,
    ST_MULTIPLE_VALUES = 129, // assignment of a sequence of other than one value
    ST_UNKNOWN_NAMED_ARG = 130,
    ST_NAMED_ARG_REASSIGN = 131,
    ST_NAMED_ARG_NOT_ACCEPTED = 193,
    ST_UNKNOWN_FUNCTION = 208, // no hook record of that name

    // Errors and streams.
    ST_USER_ERROR = 10,
    ST_TOO_MANY_INPUTS = 124,
    ST_INLINE_ERROR = 151, // the generated source of an anonymous function does not compile
    ST_TOO_FEW_INPUTS = 125,
    ST_NOT_MY_DESCRIPTOR = 302, // a stream back-end does not own the descriptor
    ST_IO_ERROR = 303,
    ST_END_OF_FILE = 306,

    // Tokenizer and literals.
    ST_SYNTAX_ERROR = 150,
    ST_BAD_INLINE_DATA_TYPE = 161,
    ST_BAD_BASE64_DATA = 162,
    ST_BAD_VAR_NAME = 168,
    ST_UNTERMINATED_STRING = 169,
    ST_UNKNOWN_ESCAPE = 170,
    ST_UNEXPECTED_RIGHT_PAR = 173,
    ST_UNEXPECTED_RIGHT_BRACKET = 174,
    ST_UNEXPECTED_RIGHT_BRACE = 175,
    ST_UNSUPPORTED_INT_SIZE = 178,
    ST_UNRECOGNIZED_TOKEN = 179,
    ST_COMPILE_OVERFLOW = 185,
    ST_VAR_TABLE_OVERFLOW = 187,
    ST_EXPR_TOO_LARGE = 188,
    ST_TOO_MANY_NESTED = 189,
    ST_VAR_NOT_FOUND = 195,
    ST_REUSED_VAR_NAME = 204,

    // Calls, frames and the interpreter.
    ST_BAD_VARARGOUT = 36, // varargout is not a list or cell array
    ST_UNDEFINED_FUNCTION = 121,
    ST_UNDEFINED_NAME = 122,  // undefined function or variable
    ST_UNDEFINED_INPUT = 123, // an input argument the caller did not give
    ST_TOO_MANY_OUTPUTS = 126,
    ST_FEW_VARARGOUT = 128, // fewer varargout elements than outputs asked for
    ST_NAMED_ARG_REASSIGNED = 131,
    ST_WRONG_NARGIN = 191,
    ST_BAD_CONTEXT = 400, // clear -f inside a function
    ST_ASSERTION = 401,
    ST_CANCELLED = 402, // ends a run without showing an error
    ST_SECURITY = 403,
    ST_SECURITY_GLOBAL = 404,
    ST_BUSY = 504, // a call refused while a run is in progress

    // Variable references and indexed assignment.
    ST_DELETE_MULTIPLE_DIMS = 30,      // deletion with more than one subscript not a colon
    ST_WRONG_FIELD_ACCESS = 37,        // a field of something that is not a struct
    ST_ELEMENT_OF_NON_LIST = 38,       // an element of something that is not a container
    ST_ASSIGNMENT_SIZE = 43,           // right-hand side of the wrong element count
    ST_VALUE_SEQUENCE_ASSIGNMENT = 44, // a store through a chain that became a read

    // Extension libraries and saved images.
    ST_UNKNOWN_ERROR = 11, // an extension function failed without a code
    ST_BAD_IMAGE = 600,    // a saved image or extension library refused

    // Expressions: names, calls and operators.
    ST_BAD_ISDEFINED_ARG = 133,
    ST_INCOMPLETE_EXPR = 165,
    ST_UNEXPECTED_COMMA = 171,
    ST_UNEXPECTED_SEMICOLON = 172,
    ST_UNEXPECTED_COLON = 176,
    ST_MISPLACED_END = 180,
    ST_MISPLACED_BEGINNING = 181,
    ST_MISPLACED_MATRIXROW = 182,
    ST_MISPLACED_MATRIXCOL = 183,
    ST_WRONG_INDEX_KEYWORD = 184, // matrixrow or matrixcol in the wrong index
    ST_TOO_MANY_NESTED_SUBEXPR = 186,
    ST_WRONG_NARGOUT = 192,
    ST_TOO_MANY_USER_FUNCTIONS = 205,
    ST_UNEXPECTED_EXPR_END = 209,
    ST_BAD_FUNCTION_REF = 213,
    ST_BAD_ANON_FUNCTION = 214,

    // Statements and blocks.
    ST_MISSING_FUNCTION_NAME = 152,
    ST_BAD_FUNCTION_HEADER = 153,
    ST_BAD_DEFINITION = 154,
    ST_MISPLACED_VARARGIN = 155,
    ST_MISPLACED_VARARGOUT = 156,
    ST_MISPLACED_NAMEDARGIN = 157,
    ST_PERSISTENT_OUTSIDE_FUNCTION = 158,
    ST_INCLUDE_NOT_PERMITTED = 160,
    ST_MISSING_EXPRESSION = 163,
    ST_UNEXPECTED_EXPRESSION = 164,
    ST_BAD_FOR_ASSIGNMENT = 166,
    ST_BAD_PARFOR_ASSIGNMENT = 167,
    ST_TOO_MANY_NESTED_BLOCKS = 190,
    ST_UNBOUNDED_CONSTRUCT = 196,
    ST_UNEXPECTED_END = 197,
    ST_UNEXPECTED_ELSE = 198,
    ST_UNEXPECTED_CASE = 199,
    ST_UNEXPECTED_CATCH = 200,
    ST_UNEXPECTED_BREAK = 201,
    ST_UNEXPECTED_UNTIL = 202,
    ST_PARALLEL_BREAK = 203,
    ST_UNEXPECTED_STATEMENT = 210,
    ST_UNEXPECTED_FUNCTION_HEADER = 215,
    ST_UNEXPECTED_ENDFUNCTION = 216,
    ST_UNEXPECTED_CONSTANT = 217,
    ST_FUNCTION_HEADER_EXPECTED = 218,
    ST_BAD_ASSIGNMENT_TARGET = 219,
    ST_BAD_FOR_VARIABLE = 220,
    ST_BAD_CATCH_VARIABLE = 221,

    // Classes and objects.
    ST_NON_OBJECT_ARG = 106, // a parent given to class() that is no object
    ST_NOT_IN_METHOD = 134,  // inferiorto or superiorto outside a method

    // The user-function table and function sources.
    ST_FUNCTION_REDEFINED = 206,
    ST_FUNCTION_NOT_FOUND = 207, // a pending function's definition is missing
    ST_SOURCE_NOT_FOUND = 222,

    // Library sources, command lines and evaluated text.
    ST_BAD_LIBRARY_NAME = 159,
    ST_LIBRARY_NOT_FOUND = 223,
    ST_INCLUDE_SYNTAX = 224,
    ST_INCLUDE_DEPTH = 225,
    ST_NOT_HERE = 300,  // a source hook does not have the text
    ST_DEBUGGING = 505, // execution suspended for debugging
};

// The statuses that ask the host to grow an area of the block and retry:
// 1 or 2 the descriptor stack, 3 or 4 the data stack, 5 the variable area,
// 6 the code area.
inline bool status_asks_growth(int st) {
    return st >= ST_STACK_OVERFLOW && st <= ST_CODE_OVERFLOW;
}
