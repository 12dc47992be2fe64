// Writes starting images for the loader's fuzz target into the folder given:
// an empty engine, one stopped part way through a run with a task, and one
// holding a deeply nested list, each as chunks and as uncompressed areas
// (the target's two input forms).
#include <cstdio>
#include <string>

#include "fuzz/seed_file.h"
#include "tests/engine/core/image_writer.h"
#include "tests/engine/core/task_programs.h"

int main(int argc, char** argv) {
    using namespace task_programs;
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_loader_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    TestEngine empty;
    TestEngine busy;
    std::vector<double> log;
    EngineContext* ctx = busy.ctx();
    if (register_builtin_table(ctx, kTable) != 0) return 1;
    ctx->host_word = reinterpret_cast<uintptr_t>(&log);
    install_function(ctx, counter("main", 100, 4));
    install_function(ctx, counter("w1", 200, 3));
    ctx->step_fn = switch_every_instruction;
    if (make_task(ctx, {"w1"}) == 0 || start_main(ctx, "main") != 0) return 1;
    if (engine_run(ctx, 1) != ST_SUSPENDED) return 1;
    TestEngine deep;
    if (push_empty_list(deep.ctx()) != 0) return 1;
    for (int k = 0; k < 400; ++k)
        if (push_list_or_struct(deep.ctx(), 1, false, nullptr, 0) != 0) return 1;
    bool ok = true;
    for (EngineContext* e : {empty.ctx(), ctx, deep.ctx()}) {
        const std::string name = folder + (e == ctx          ? "/busy"
                                           : e == deep.ctx() ? "/deep"
                                                             : "/empty");
        const ImageParts m = image_of(e);
        const std::string raw = bytes_at(m.header.data(), kImageHeaderBytes) + m.desc + m.data +
                                m.vars + m.table + m.code + m.symbols;
        ok = ok && write_seed_file(name, std::string(1, '\0') + encode_image(m)) &&
             write_seed_file(name + "-raw", std::string(1, '\1') + raw);
    }
    return ok ? 0 : 1;
}
