// Functions of the system written in the language (the ODE solvers' event
// integrator): their text is compiled into a library entry whose name no
// source can write, as private functions, so that no user function takes
// their place and no `use` reaches them. Their frames hold ordinary code
// locations, so growth, try and saved images treat them like user code;
// `clear -f` frees their code, and the next call compiles the text again.
#include <cstring>

#include "engine/compiler/libsource.h"
#include "engine/core/calls.h"
#include "engine/core/funtab.h"
#include "engine/core/names.h"

int call_system_function(EngineContext* ctx, const char* library, const char* text, int64_t length,
                         const char* name, int nargin, int nargout) {
    int32_t sym = 0;
    if (int st = sym_intern(ctx, library, int(std::strlen(library)), kName32, &sym)) return st;
    int32_t lib = 0;
    if (int st = declare_library_entry(ctx, sym, true, &lib)) return st;
    const int name_len = int(std::strlen(name));
    int32_t index = find_function(nullptr, name, name_len, ctx, 0, lib, false, nullptr);
    if (index < 0 || compiled_function_block(ctx, index) == nullptr) {
        if (int st = load_library_source(ctx, lib, text, length, 1, false, false)) return st;
        index = find_function(nullptr, name, name_len, ctx, 0, lib, false, nullptr);
        if (index < 0) return ST_UNDEFINED_FUNCTION;
    }
    if (nargin < 0) return 0;
    return call_by_name(ctx, name, lib, nargin, nargout, true, false, true);
}
