// getfile and putfile through the host's file-dialog callback, and the
// filter of getfile built from MIME types.
#include <cstring>
#include <string>

#include "engine/builtin.h"
#include "system/host_builtins.h"

namespace {

// Pairs a file extension with its MIME type; getfile_filter collects the extension of every entry
// whose mime equals a requested type.
struct FileType {
    const char* extension;
    const char* mime;
};

// Table order sets the filter's order: "text/html" yields "html/htm" and "*.html;*.htm".
const FileType kFileTypes[] = {
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"c", "text/plain"},
    {"cpp", "text/plain"},
    {"cs", "text/plain"},
    {"h", "text/plain"},
    {"p", "text/plain"},
    {"f", "text/plain"},
    {"f77", "text/plain"},
    {"asm", "text/plain"},
    {"java", "text/plain"},
    {"bas", "text/plain"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"xml", "text/xml"},
    {"css", "text/css"},
    {"vk", "application/x-velkorn"},
    {"vkd", "application/x-velkorn-data"},
    {"ps", "application/postscript"},
    {"eps", "application/postscript"},
    {"epsf", "application/postscript"},
    {"pdf", "application/pdf"},
    {"class", "application/java"},
    {"js", "application/javascript"},
    {"wrl", "model/vrml"},
    {"gif", "image/gif"},
    {"tiff", "image/tiff"},
    {"tif", "image/tiff"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"mdl", "application/x-simulink-mdl"},
};

// Checked before each match is added, so the list can pass this length by one extension.
constexpr size_t kExtensionListCap = 100;
constexpr int kPathBytes = 4096;

// Null until set_file_dialog; run_dialog still reads its arguments first, then answers
// ST_NOT_SUPPORTED.
FileDialogFn g_dialog = nullptr;
uintptr_t g_dialog_arg = 0;

// The argument at position as host-encoded text.
int arg_text(EngineContext* ctx, int position, std::string* out) {
    uint8_t* bytes;
    int32_t n;
    if (int st = arg_get_string_encoded(ctx, position, false, &bytes, &n)) return st;
    out->assign(reinterpret_cast<const char*>(bytes), size_t(n));
    return 0;
}

// With two arguments the title sits at position 1 and the types or name at 0; with one, the title
// is at 0.
int run_dialog(EngineContext* ctx, int nargin, bool save) {
    if (nargin > 2) return ST_TOO_MANY_INPUTS;
    std::string title, second;
    if (nargin >= 1) {
        if (int st = arg_text(ctx, nargin - 1, &title)) return st;
    }
    if (nargin == 2) {
        if (int st = arg_text(ctx, 0, &second)) return st;
    }
    if (g_dialog == nullptr) return ST_NOT_SUPPORTED;
    // putfile hands its name through unchanged; getfile turns its MIME types into a dialog filter.
    const std::string text = save ? second : getfile_filter(second);
    char path[kPathBytes] = {};
    const int chosen =
        g_dialog(save ? 1 : 0, title.c_str(), text.c_str(), path, kPathBytes, g_dialog_arg);
    // Ends the text even when the callback filled every byte.
    path[kPathBytes - 1] = 0;
    // A zero answer (a cancelled dialog) gives ''.
    int st = chosen ? push_string_utf8(ctx, -1, path) : push_string_bytes(ctx, 0, "");
    if (st) return st;
    // Keeps the one pushed result and drops the nargin arguments beneath it.
    return stack_drop_below(ctx, 1, nargin);
}

} // namespace

void set_file_dialog(FileDialogFn fn, uintptr_t arg) {
    g_dialog = fn;
    g_dialog_arg = arg;
}

// Any byte below 32 separates types. "text/html\nimage/gif" gives
// "html/htm/gif|*.html;*.htm;*.gif|All files|*.*||". An empty string is one empty type, matches
// nothing and gives "".
std::string getfile_filter(const std::string& types) {
    std::string list, patterns;
    size_t begin = 0;
    while (begin <= types.size()) {
        size_t end = begin;
        while (end < types.size() && static_cast<unsigned char>(types[end]) >= 32)
            ++end;
        const std::string type = types.substr(begin, end - begin);
        for (const FileType& t : kFileTypes) {
            if (list.size() >= kExtensionListCap) break;
            if (type != t.mime) continue;
            if (!list.empty()) list += '/';
            list += t.extension;
            patterns += patterns.empty() ? "*." : ";*.";
            patterns += t.extension;
        }
        // After the last type, end equals the size, so begin passes it and the loop stops.
        begin = end + 1;
    }
    if (list.empty()) return "";
    return list + "|" + patterns + "|All files|*.*||";
}

int builtin_getfile(EngineContext* ctx, int nargin, int, uintptr_t) {
    return run_dialog(ctx, nargin, false);
}

int builtin_putfile(EngineContext* ctx, int nargin, int, uintptr_t) {
    return run_dialog(ctx, nargin, true);
}
