// The library search path: candidates for a source name beside the
// including file and along the patterns, each built whole or skipped, and
// the open function that reads local files (mapped) and URLs.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/builtin.h"
#include "system/file_mapping.h"
#include "system/fileio.h"

namespace {

// Longer candidates are skipped, never cut: a cut path names another file.
constexpr size_t kMaxCandidate = 4095;

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_source_name(const char* s) {
    if (s == nullptr || *s == 0) return false;
    for (; *s; ++s) {
        const char c = *s;
        if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

// Two or more letters and a colon begin a URL; a drive letter alone does not.
bool is_url(const std::string& path) {
    size_t k = 0;
    while (k < path.size() && is_ascii_letter(path[k]))
        ++k;
    return k >= 2 && k < path.size() && path[k] == ':';
}

// The candidate a pattern gives: conversions filled in, or a folder with
// the file name behind it.
std::string expand_pattern(const std::string& pattern, char separator, const std::string& name,
                           const std::string& dot_ext) {
    std::string out;
    bool converted = false;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const char c = pattern[k];
        const char next = k + 1 < pattern.size() ? pattern[k + 1] : 0;
        if (c != '%' || (next != 'f' && next != 'b' && next != 's' && next != '%')) {
            out += c;
            continue;
        }
        ++k;
        if (next == '%') {
            out += '%';
            continue;
        }
        converted = true;
        out += next == 'f' ? name + dot_ext : next == 'b' ? name : dot_ext;
    }
    if (converted) return out;
    // The empty pattern is the working folder: the bare name.
    if (!out.empty() && out.back() != separator) out += separator;
    return out + name + dot_ext;
}

} // namespace

int expand_search_path(const char* patterns, char separator, const char* name,
                       const char* extension, SourceOpenFn open, const char* directory,
                       char* buffer, int size, int* count, int offset, uint8_t* url_out) {
    if (open == nullptr || !is_source_name(name)) return ST_NOT_HERE;
    const std::string file(name);
    const std::string dot_ext = extension && *extension ? std::string(".") + extension : "";
    auto attempt = [&](const std::string& candidate) {
        if (candidate.size() > kMaxCandidate) return false;
        const bool url = is_url(candidate);
        if (open(candidate.c_str(), url, buffer, size, count, offset) != 0) return false;
        if (url_out) *url_out = url ? 1 : 0;
        return true;
    };
    if (directory != nullptr) {
        const char* last = std::strrchr(directory, separator);
        std::string candidate = last ? std::string(directory, size_t(last - directory)) : "";
        if (last) candidate += separator;
        if (attempt(candidate + file + dot_ext)) return 0;
    }
    // Each pattern ends at a ';' (a last one without it counts too).
    const std::string path = patterns ? patterns : "";
    size_t begin = 0;
    while (begin < path.size()) {
        size_t end = path.find(';', begin);
        if (end == std::string::npos) end = path.size();
        if (attempt(expand_pattern(path.substr(begin, end - begin), separator, file, dot_ext)))
            return 0;
        begin = end + 1;
    }
    return ST_NOT_HERE;
}

int readlib_file_or_url(const char* path, bool url, char* buffer, int size, int* count,
                        int offset) {
    *count = 0;
    if (url) return url_fetch(path, offset, buffer, size, count);
    FileMapping file;
    if (map_file_readonly(path, &file) == nullptr) {
        // An empty file has no mapping, yet it is an empty source.
        struct stat info;
        const bool empty = ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
        return empty ? 0 : ST_NOT_HERE;
    }
    const uint64_t from = std::min<uint64_t>(uint64_t(std::max(offset, 0)), file.size);
    const uint64_t left = file.size - from;
    if (buffer)
        std::memcpy(buffer, file.view + from,
                    size_t(std::min<uint64_t>(left, uint64_t(std::max(size, 0)))));
    unmap_file(&file);
    *count = int(std::min<uint64_t>(left, INT32_MAX));
    return left > uint64_t(std::max(size, 0)) ? ST_DATA_OVERFLOW : 0;
}
