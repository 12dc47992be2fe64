// An outer area that reads a field of the context: this must not compile,
// since the faces declare the context without its fields (stack_mark is the
// way to the descriptor stack's top).
#include "engine/builtin.h"

int32_t stray_stack_top(EngineContext* ctx) {
    return ctx->desc_top;
}
