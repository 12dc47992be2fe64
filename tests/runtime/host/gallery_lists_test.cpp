// The lists of the gallery, one figure of every plot kind: each record the
// writers put there fits its row of the payload table, so writers and
// readers go by the same positions.
#include <gtest/gtest.h>

#include <string>

#include "graphics/model/heap.h"
#include "graphics/model/record_payload.h"
#include "runtime/block/instance_record.h"
#include "runtime/runtime.h"

namespace {

struct Quiet : RuntimeHost {
    void print(const char*, size_t) override {}
};

TEST(GalleryLists, EveryRecordFitsTheTable) {
    Quiet host;
    AppRuntime::Options options;
    options.host = &host;
    AppRuntime app(options);
    ASSERT_EQ(app.status(), 0);
    const std::string gallery = std::string(OZM_SOURCE_DIR) + "/examples/gallery/gallery.vk";
    // The n-th instance draws the n-th kind.
    ASSERT_EQ(app.load_vk(gallery), 0);
    int kinds = 1;
    while (kinds < 1000 &&
           app.eval("assert(numel(gallery_kinds()) == " + std::to_string(kinds) + ")") != 0)
        ++kinds;
    ASSERT_GT(kinds, 30);
    ASSERT_LT(kinds, 1000);
    for (int k = 1; k < kinds; ++k)
        ASSERT_EQ(app.load_vk(gallery), 0) << "kind " << k;

    InstanceBlockHeader* block = app.block();
    uint8_t* heap = block_region(block, 1);
    for (int32_t k = 0; k < block->instance_count; ++k) {
        const int32_t id = instance_record_at(block, k)->id;
        int32_t position = 0, used = 0;
        ASSERT_TRUE(graphics_heap_find_list(heap, id, &position, &used)) << "instance " << id;
        const double* list = graphics_heap_slots(heap, position);
        const int32_t unfit = first_unfit_record(list, used);
        EXPECT_EQ(unfit, -1) << "instance " << id << ", opcode " << (unfit >= 0 ? list[unfit] : 0);
    }
}

} // namespace
