// getenv and launchurl: the process environment, and URLs handed to the
// host's opener. Text crosses to the system as standard UTF-8 both ways.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "engine/builtin.h"
#include "engine/core/utf8.h"
#include "system/host_builtins.h"

namespace {

UrlOpenerFn g_opener = nullptr;
uintptr_t g_opener_arg = 0;

// The schemes handed on; any other text (a program's path, say) is not.
constexpr const char* kUrlSchemes[] = {
    "http:", "https:", "ftp:", "gopher:", "nntp:", "news:", "mailto:", "file:"};

// The known scheme that starts url, or null.
const char* known_scheme(const std::string& url) {
    for (const char* scheme : kUrlSchemes) {
        size_t k = 0;
        while (scheme[k] != 0 && k < url.size() &&
               (url[k] | 0x20) == scheme[k]) // the schemes are lower case letters and ':'
            ++k;
        if (scheme[k] == 0) return scheme;
    }
    return nullptr;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// The local path of a "file:" URL (the text after the scheme), or "" when
// it names another host, is not absolute or holds a bad or NUL escape.
std::string file_url_path(const std::string& rest) {
    size_t at = 0;
    if (rest.compare(0, 2, "//") == 0) {
        at = rest.find('/', 2);
        if (at == std::string::npos) return "";
        std::string host = rest.substr(2, at - 2);
        for (char& c : host)
            c = char(c | 0x20);
        if (!host.empty() && host != "localhost") return "";
    }
    if (at >= rest.size() || rest[at] != '/') return "";
    const size_t end = rest.find_first_of("?#", at);
    std::string path;
    for (size_t k = at; k < rest.size() && k < end; ++k) {
        if (rest[k] != '%') {
            path += rest[k];
            continue;
        }
        const int hi = k + 2 < rest.size() ? hex_digit(rest[k + 1]) : -1;
        const int lo = hi >= 0 ? hex_digit(rest[k + 2]) : -1;
        if (lo < 0 || (hi | lo) == 0) return "";
        path += char(hi * 16 + lo);
        k += 2;
    }
    return path;
}

// A "file:" URL is opened only for a document: an existing regular file
// that nobody may execute, since the desktop runs programs it is asked to
// open and shows folders.
bool is_document_url(const std::string& rest) {
    const std::string path = file_url_path(rest);
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

bool may_open(const std::string& url) {
    const char* scheme = known_scheme(url);
    if (scheme == nullptr) return false;
    const std::string name = scheme;
    return name != "file:" || is_document_url(url.substr(name.size()));
}

// The units as UTF-8, pairs as one sequence; false for a 0 unit or a broken
// pair, with which the text names nothing.
bool units_to_utf8(const uint16_t* units, int32_t n, std::string* out) {
    out->assign(size_t(n) * 4 + 1, '\0');
    const int length = utf16_to_utf8_file_name(units, n, reinterpret_cast<uint8_t*>(out->data()));
    out->resize(length < 0 ? 0 : size_t(length));
    return length >= 0;
}

} // namespace

void set_url_opener(UrlOpenerFn fn, uintptr_t arg) {
    g_opener = fn;
    g_opener_arg = arg;
}

int builtin_getenv(EngineContext* ctx, int, int, uintptr_t) {
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, 0, &units, &n)) return st;
    std::string name;
    const char* value = units_to_utf8(units, n, &name) ? std::getenv(name.c_str()) : nullptr;
    // Pushed above the name, which stays as it was until the push succeeded.
    if (int st = push_string_utf8(ctx, value ? -1 : 0, value ? value : "")) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_launchurl(EngineContext* ctx, int, int nargout, uintptr_t) {
    uint16_t* units;
    int32_t n;
    if (arg_get_string16(ctx, 0, &units, &n) != 0) return ST_WRONG_ARG_TYPE;
    // The text ends at its first 0 unit.
    int32_t length = 0;
    while (length < n && units[length] != 0)
        ++length;
    std::string url;
    const bool named = units_to_utf8(units, length, &url);
    // The room for the result first: the opener must not run twice.
    if (int st = stack_check_room(ctx, 1, 2)) return st;
    const bool opened =
        named && g_opener != nullptr && may_open(url) && g_opener(url.c_str(), g_opener_arg);
    pop_top(ctx);
    if (nargout > 0) return push_bool(ctx, opened);
    return nargout < 0 ? push_null(ctx) : 0;
}
