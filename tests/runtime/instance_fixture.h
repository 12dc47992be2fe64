// An instance set up by hand for the tests of records and handlers: a
// block, one instance with its header record [1][12][id][library][name],
// its library declared in the engine, and own variables declared in the
// name table and the instance's store record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "engine/compiler/libsource.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/figure/instance_view.h"
#include "runtime/runtime_library.h"
#include "tests/runtime/block_host.h"

inline int32_t* words(InstanceBlockHeader* block) {
    return record_words(block);
}

// Appends a record of kind and payload words at the fill; its position.
inline int32_t put_record(InstanceBlockHeader* block, int32_t kind,
                          std::initializer_list<int32_t> payload) {
    const int32_t at = block->record_fill;
    int32_t* w = words(block) + at;
    w[0] = kind;
    w[1] = int32_t(payload.size()) + 2;
    int k = 2;
    for (int32_t v : payload)
        w[k++] = v;
    block->record_fill += w[1];
    return at;
}

// A header record [1][12][id][library][32-byte name].
inline int32_t put_header(InstanceBlockHeader* block, int32_t id, int32_t library, const char* name,
                          size_t name_bytes = size_t(-1)) {
    const int32_t at = put_record(block, 1, {id, library, 0, 0, 0, 0, 0, 0, 0, 0});
    const size_t n = name_bytes == size_t(-1) ? std::strlen(name) : name_bytes;
    std::memcpy(words(block) + at + 4, name, n);
    return at;
}

struct InstanceFixture : BlockHost {
    int32_t id = -1;
    int32_t header = -1;
    int32_t library = 0;
    int32_t other = -1; // an instance created before this one

    EngineContext* ctx() { return block_engine(block); }
    uint8_t* names() { return block_region(block, 3); }
    uint8_t* store() { return block_region(block, 4); }

    // The runtime's table is registered for its variable hook. With
    // with_other, another instance with the variable "theirs" comes first
    // (only the newest store record takes variables). Each starts with its
    // view reset, as a compiled instance does.
    void setup(size_t bytes = 2 << 20, bool with_other = false) {
        ASSERT_EQ(start(bytes, kRuntimeLibraryTable), 0);
        if (with_other) {
            ASSERT_EQ(create_instance_record(block, &other), 0);
            reset_instance_view(block, other, true);
            declare("theirs", other);
        }
        ASSERT_EQ(create_instance_record(block, &id), 0);
        reset_instance_view(block, id, true);
        ASSERT_EQ(declare_library("_VK_demo", -1, ctx(), true, &library), 0);
        header = put_header(block, id, library, "demo.vk");
    }

    int32_t declare(const char* name, int32_t owner = -1) {
        int32_t code = -1;
        const int st = add_var_name_auto(name, names(), -1, &code);
        EXPECT_TRUE(st == 0 || st == ST_VK_VAR_DUPLICATE) << name;
        EXPECT_EQ(var_store_add_var(owner < 0 ? id : owner, store(), code, 0), 0) << name;
        return code;
    }

    int32_t code_of(const char* name) {
        int32_t code = -1;
        find_var_name(name, names(), -1, &code);
        return code;
    }
};
