// The extensions of a saved application: each name of its list loads the
// library of that name from the host's extension folder, one scan of the
// folder per name, so that the tables come in the list's order, which the
// restore then checks against the registry.
#include <cstring>
#include <strings.h>

#include "engine/ext/extensions.h"
#include "system/host_kit.h"

namespace {

// A name that could reach outside the folder names no library of it.
bool holds_separator(const char* name, size_t n) {
    return std::memchr(name, '/', n) != nullptr || std::memchr(name, '\\', n) != nullptr;
}

// A library's name is its file name up to the first '.'.
size_t name_length(const char* name, size_t n) {
    const void* dot = std::memchr(name, '.', n);
    return dot ? size_t(static_cast<const char*>(dot) - name) : n;
}

bool loaded_already(const ExtensionLoader& loader, const char* name, size_t n) {
    for (const ExtensionLibrary* libs : {loader.new_style, loader.old_style}) {
        const int32_t count = libs == loader.new_style ? loader.new_count : loader.old_count;
        for (int32_t k = 0; k < count; ++k)
            if (std::strlen(libs[k].name) == n && strncasecmp(libs[k].name, name, n) == 0)
                return true;
    }
    return false;
}

} // namespace

HostExtensions::HostExtensions() : loader_(new ExtensionLoader{}) {}

HostExtensions::~HostExtensions() {
    delete loader_;
}

std::string HostExtensions::default_folder() {
    char folder[4096];
    if (!ext_executable_folder(folder, sizeof folder)) return std::string();
    return std::string(folder) + "/VKRuntimeExt";
}

int HostExtensions::load_listed(EngineContext* ctx, const std::string& folder, const char* list,
                                int32_t length, std::vector<std::string>* missing) {
    missing->clear();
    for (int32_t at = 0; at < length;) {
        const void* sep = std::memchr(list + at, ';', size_t(length - at));
        const int32_t end = sep ? int32_t(static_cast<const char*>(sep) - list) : length;
        const char* name = list + at;
        const size_t entry = size_t(end - at);
        const size_t n = name_length(name, entry);
        at = end + 1;
        if (n == 0 && !holds_separator(name, entry)) continue;
        if (!holds_separator(name, entry) && !folder.empty()) {
            if (loaded_already(*loader_, name, n)) continue;
            const int32_t before = loader_->new_count + loader_->old_count;
            // The name is a filter over the folder's files, never a path.
            const std::string stem(name, n);
            ext_load_folder(loader_, nullptr, folder.c_str(), ctx, stem.c_str(), int(n));
            if (loader_->new_count + loader_->old_count > before) continue;
        }
        missing->emplace_back(name, entry);
    }
    return missing->empty() ? 0 : ST_INIT_FAILED;
}

int HostExtensions::tables(const BuiltinRecord* const** tables) const {
    return ext_library_tables(loader_, tables);
}

int HostExtensions::check_list(EngineContext* ctx, const char* list, int32_t length, void* self) {
    if (length > 0 && holds_separator(list, size_t(length))) return ST_INIT_FAILED;
    return ext_check_image_list(static_cast<HostExtensions*>(self)->loader_, ctx, list, length);
}
