// The runtime's error table and format_app_error.
#include "runtime/block/app_errors.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime_face.h"

// The rows come from the error definitions. The final zero row with a null message is what stops
// the scan in vk_message.
const ErrorTableEntry kVkErrorTable[] = {
#define VK_ERR(name, code, identifier, message) {code, identifier, message},
#include "runtime/block/app_errors.def"
#undef VK_ERR
    {0, nullptr, nullptr},
};
static_assert(sizeof kVkErrorTable / sizeof kVkErrorTable[0] == kVkErrorCount + 1);

namespace {

constexpr int kTextBytes = 256;
constexpr int kMaxText = 254;

// A linear scan that returns null for a code with no row.
const char* vk_message(int code) {
    for (const ErrorTableEntry* e = kVkErrorTable; e->message; ++e)
        if (e->code == code) return e->message;
    return nullptr;
}

} // namespace

const char* format_app_error(InstanceBlockHeader* block, int code) {
    // The static buffer is overwritten by every call, so callers must copy the text before calling
    // again.
    static char text[kTextBytes];
    text[0] = 0;
    if (code == ST_INIT_FAILED) {
        std::snprintf(text, sizeof text, "Initialization error");
    } else if (code >= 10000) {
        const char* message = vk_message(code);
        int n = message ? std::snprintf(text, kMaxText + 1, "%s", message)
                        : std::snprintf(text, kMaxText + 1, "Error %d", code);
        // snprintf returns the untruncated length, so n is clamped to where the text really ends.
        // At n 254 the suffix gets a size of 1 and writes only the terminator.
        n = n > kMaxText ? kMaxText : n;
        // Without a block there is no engine to ask, so no line suffix is added.
        const int32_t line = block ? err_location_line(block_engine(block)) : 0;
        if (line > 0) std::snprintf(text + n, size_t(kMaxText + 1 - n), " (line %d)", line);
    } else if (block != nullptr) {
        err_get_text(block_engine(block), code, text, false, 253, nullptr);
    } else {
        std::snprintf(text, sizeof text, "OZM error %d", code);
    }
    return text;
}
