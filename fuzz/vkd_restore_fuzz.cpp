// Fuzz target of the restore of saved applications, in an instance block
// restored for every input. The first input byte chooses the form of the
// rest: 0, a stream as it is, for the chunk reader; otherwise the header
// and the blocks uncompressed, which the target encodes as chunks, each as
// long as the header says or as what is left, so that mutations reach the
// checks behind zlib's. The block never grows; a refused stream must leave
// it compiling a VK file. The extension list goes through a runtime host's
// reading of its names (no folder: nothing loads) and its check.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_instance_block.h"
#include "fuzz/vkd_raw.h"
#include "runtime/block/instance_block.h"
#include "runtime/saved/vkd_restore.h"
#include "runtime/vk/vk_compiler.h"
#include "system/host_kit.h"

namespace {

int polls = 0;

bool cancel_after_a_while(void*) {
    return ++polls > 64;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static FuzzBlock fuzz(size_t(1) << 21);
    InstanceBlockHeader* block = fuzz.restore();
    std::string stream = data[0] == 0
                             ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                             : encode_raw(data + 1, size - 1);
    std::FILE* file = fmemopen(stream.data(), stream.size(), "rb");
    if (file == nullptr) return 0;
    // Restored handlers run: a cancel request ends one that would not stop.
    block->callbacks.cancel_test = cancel_after_a_while;
    polls = 0;
    static HostExtensions extensions;
    VkdHeader header;
    std::string list;
    std::vector<std::string> missing;
    if (read_vkd_extension_list(file, &header, &list) == 0)
        extensions.load_listed(block_engine(block), std::string(), list.data(),
                               int32_t(list.size()), &missing);
    std::rewind(file);
    const VkdExtensions check{HostExtensions::check_list, &extensions};
    const int st = restore_app_dump(nullptr, &block, nullptr, nullptr, file, &check);
    std::fclose(file);
    if (block != fuzz.block) std::abort();
    // A refused stream leaves a block that works; a restored one holds
    // whatever the stream held.
    if (st == 0) return 0;
    const char text[] = "variable q\ninit q = 1\n";
    int32_t id = -1;
    if (compile_vk_file(block, text, int64_t(sizeof text - 1), &id, "after.vk") != 0) std::abort();
    return 0;
}
