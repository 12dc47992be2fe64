// getenv and launchurl: the process environment, and URLs handed to the
// host's opener.
#include <cstdlib>
#include <string>

#include "engine/builtin.h"
#include "system/host_builtins.h"

namespace {

UrlOpenerFn g_opener = nullptr;
uintptr_t g_opener_arg = 0;

// The schemes handed on; any other text (a program's path, say) is not.
constexpr const char* kUrlSchemes[] = {
    "http:", "https:", "ftp:", "gopher:", "nntp:", "news:", "mailto:", "file:"};

bool has_known_scheme(const std::string& url) {
    for (const char* scheme : kUrlSchemes) {
        size_t k = 0;
        while (scheme[k] != 0 && k < url.size() &&
               (url[k] | 0x20) == scheme[k]) // the schemes are lower case letters and ':'
            ++k;
        if (scheme[k] == 0) return true;
    }
    return false;
}

// Units as UTF-8, each unit on its own (surrogates as three bytes each, as
// the engine's decoders read them); a 0 unit ends the text.
std::string units_to_utf8(const uint16_t* units, int32_t n) {
    std::string out;
    for (int32_t k = 0; k < n && units[k] != 0; ++k) {
        const unsigned u = units[k];
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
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
    for (int32_t k = 0; k < n && units[k] != 0; ++k)
        name += char(units[k] & 0xFF);
    const char* value = std::getenv(name.c_str());
    // Pushed above the name, which stays as it was until the push succeeded.
    if (int st = push_string_bytes(ctx, value ? -1 : 0, value ? value : "")) return st;
    return stack_drop_below(ctx, 1, 1);
}

int builtin_launchurl(EngineContext* ctx, int, int nargout, uintptr_t) {
    uint16_t* units;
    int32_t n;
    if (arg_get_string16(ctx, 0, &units, &n) != 0) return ST_WRONG_ARG_TYPE;
    const std::string url = units_to_utf8(units, n);
    // The room for the result first: the opener must not run twice.
    if (int st = stack_check_room(ctx, 1, 2)) return st;
    const bool opened =
        g_opener != nullptr && has_known_scheme(url) && g_opener(url.c_str(), g_opener_arg);
    pop_top(ctx);
    if (nargout > 0) return push_bool(ctx, opened);
    return nargout < 0 ? push_null(ctx) : 0;
}
