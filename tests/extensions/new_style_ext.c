/* A new-style extension library for the tests: builtins that reach the
 * engine through its API table, one of them deferring a call. */
#include <stdlib.h>

#include "engine/ext/extension_abi.h"

/* nadd(a, b): a + b of two real scalars. */
static int nadd(OzmEngine* e, int nargin, int nargout, uintptr_t selector) {
    double a, b;
    int st;
    (void)nargout;
    (void)selector;
    if ((st = OZM_API(e, OZM_API_arg_get_real_scalar, OzmArgGetRealScalarFn)(e, 1, &a))) return st;
    if ((st = OZM_API(e, OZM_API_arg_get_real_scalar, OzmArgGetRealScalarFn)(e, 0, &b))) return st;
    if ((st = OZM_API(e, OZM_API_push_real, OzmPushRealFn)(e, a + b))) return st;
    return OZM_API(e, OZM_API_stack_drop_below, OzmStackDropBelowFn)(e, 1, nargin);
}

/* ndefer(f, x...): f(x...) after the instruction, as a deferred value. */
static void* deferred_buffer;
static int ndefer(OzmEngine* e, int nargin, int nargout, uintptr_t selector) {
    int64_t bytes;
    DeferApi api;
    int st;
    (void)nargout;
    (void)selector;
    if ((st = OZM_API(e, OZM_API_ext_args_size, OzmArgsSizeFn)(e, nargin - 1, nargin - 1, &bytes)))
        return st;
    free(deferred_buffer);
    deferred_buffer = malloc((size_t)bytes);
    if ((st = OZM_API(e, OZM_API_ext_export_args, OzmExportArgsFn)(e, nargin - 1, nargin - 1, &api,
                                                                   deferred_buffer)))
        return st;
    if (!api.defer_value(api, deferred_buffer)) return 3;
    return OZM_API(e, OZM_API_stack_drop_below, OzmStackDropBelowFn)(e, 0, nargin);
}

/* ncall(k): calls `tally` with k after the instruction. */
int ext_tally;
static void tally(OzmEngine* e, uintptr_t argument) {
    (void)e;
    ext_tally += (int)argument;
}
static int ncall(OzmEngine* e, int nargin, int nargout, uintptr_t selector) {
    DeferApi api;
    double k;
    int st;
    (void)nargout;
    (void)selector;
    if ((st = OZM_API(e, OZM_API_arg_get_real_scalar, OzmArgGetRealScalarFn)(e, 0, &k))) return st;
    OZM_API(e, OZM_API_ext_get_defer_api, OzmGetDeferApiFn)(e, &api);
    if (!api.defer_call(api, tally, (uintptr_t)k)) return 3;
    return OZM_API(e, OZM_API_stack_drop_below, OzmStackDropBelowFn)(e, 0, nargin);
}

static const OzmBuiltinRecord kTable[] = {
    {(const void*)nadd, 0, 0, "nadd", 2, 2, 0, 1},
    {(const void*)ndefer, 0, 0, "ndefer", 1, 64, 0, 0},
    {(const void*)ncall, 0, 0, "ncall", 1, 1, 0, 0},
    {0, 0, 0, "", 0, 0, 0, 0},
};

int GetOZMExtensionsVersion(void) {
    return OZM_EXTENSIONS_VERSION;
}

void InstallOZMExtensions(OzmEngine* e, int code, const OzmBuiltinRecord** table) {
    (void)e;
    *table = code == OZM_INSTALL_CODE ? kTable : NULL;
}

void ShutdownOZMExtensions(void) {}
