// Starting an engine: the core lays out the context and the areas, the
// composition root adds what lies above the core (the API table, whose slots
// reach every area) and seeds the random generators.
#include "engine/core/context.h"
#include "engine/engine.h"
#include "formats/xmlfun/xmlfun.h"
#include "system/api_table.h"
#include "system/fileio.h"

void rand_seed(EngineContext* ctx, uint32_t method, int count, const uint32_t* seeds) {
    rand_seed_state(&ctx->rand, method, count, seeds);
}

int engine_start(size_t n, void* block, EngineContext** ctx) {
    // Files are process-wide: the numbers of a former engine mean nothing to
    // this one.
    fileio_reset();
    // So are open XML documents and parsers: the process hosts one engine
    // at a time, and a started engine finds none.
    xml_release_documents(0);
    if (int st = engine_init(n, block, ctx)) return st;
    init_engine_api_table(*ctx);
    const uint32_t seed = 0;
    rand_seed(*ctx, 1, 1, &seed);
    return 0;
}
