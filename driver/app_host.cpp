// The host of ozm-app: the block, its hooks and the commands.
#include "driver/app_host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "driver/host.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_block.h"
#include "runtime/block/instance_record.h"
#include "runtime/gui_commands.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/handlers/undo_steps.h"
#include "runtime/import_export.h"
#include "runtime/languages.h"
#include "runtime/menu_print.h"
#include "runtime/menus.h"
#include "runtime/runners.h"
#include "runtime/saved/vkd_restore.h"
#include "runtime/vk/vk_compiler.h"
#include "runtime/vk/vk_record_print.h"

namespace {

int buffering_hook(EngineContext*, int fd, int, uintptr_t) {
    return fd == 1 || fd == 2 || fd == 3 ? ST_OK : ST_NOT_MY_DESCRIPTOR;
}

bool cancel_requested(void*) {
    return HostKit::break_requested(0) != 0;
}

BuiltinRecord source_record(const char* name, const std::vector<std::string>* folders) {
    BuiltinRecord r{};
    r.handler = handler_address(folder_source_hook);
    r.selector = reinterpret_cast<uintptr_t>(folders);
    std::strncpy(r.name, name, sizeof r.name - 1);
    return r;
}

// A title in double quotes at the start of args, taken off them; false,
// args unchanged, when they do not start with one.
bool take_title(std::string* args, std::string* title) {
    if (args->empty() || (*args)[0] != '"') return false;
    const size_t end = args->find('"', 1);
    if (end == std::string::npos) return false;
    *title = args->substr(1, end - 1);
    const size_t next = args->find_first_not_of(" \t", end + 1);
    *args = next == std::string::npos ? std::string() : args->substr(next);
    return true;
}

// The entry of a list titled `title` (null: the first entry), or -1.
int32_t find_entry(InstanceBlockHeader* block, int32_t id, int32_t list, const std::string* title) {
    const char* text;
    int32_t n;
    for (int32_t p = -1; enumerate_menu(block, id, list, &p, &text, &n, nullptr, nullptr) == 0;)
        if (text != nullptr &&
            (title == nullptr || title->compare(0, std::string::npos, text, size_t(n)) == 0))
            return p;
    return -1;
}

// The text of an import: a file's bytes after '@', else the argument with
// its escapes \n, \t and \\ replaced.
bool import_argument(const std::string& arg, std::string* text) {
    if (!arg.empty() && arg[0] == '@') {
        std::ifstream file(arg.substr(1), std::ios::binary);
        if (!file) return false;
        std::ostringstream bytes;
        bytes << file.rdbuf();
        *text = bytes.str();
        return true;
    }
    text->clear();
    for (size_t k = 0; k < arg.size(); ++k) {
        const char c = arg[k];
        if (c != '\\' || k + 1 == arg.size()) {
            *text += c;
            continue;
        }
        const char e = arg[++k];
        *text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    return true;
}

} // namespace

AppHost::AppHost(const Options& options) : folders_(options.folders), no_init_(options.no_init) {
    max_size = options.max_bytes;
    always_move = options.always_move;
    status_ = create_block(options.bytes, false, NEWLINE_LF);
    if (status_ != 0) return;
    sources_[0] = source_record("+readlib", &folders_);
    sources_[1] = source_record("+readfn", &folders_);
    // The value of `set NAME = EXPR` leaves the engine through this builtin.
    sources_[2].handler = handler_address(builtin_hold_value);
    sources_[2].selector = reinterpret_cast<uintptr_t>(&held_);
    std::strcpy(sources_[2].name, "ozmapp_hold");
    sources_[2].min_in = sources_[2].max_in = 1;
    const AppHostFunctions functions{console_write_hook, buffering_hook, console_iocontrol_hook, 0,
                                     on_quit};
    std::vector<const BuiltinRecord*> tables = {sources_};
    if (!options.extensions.empty()) {
        // A missing library is told here; the restore refuses the list.
        const std::string folder = HostExtensions::default_folder();
        std::vector<std::string> missing;
        extensions_.load_listed(block_engine(block), folder, options.extensions.data(),
                                int32_t(options.extensions.size()), &missing);
        for (const std::string& name : missing)
            std::fprintf(stderr,
                         "ozm-app: extension library \"%s\" is not in %s or cannot be loaded\n",
                         name.c_str(), folder.c_str());
        const BuiltinRecord* const* loaded;
        const int n = extensions_.tables(&loaded);
        tables.insert(tables.end(), loaded, loaded + n);
    }
    status_ = install_app_hooks(this, functions, nullptr, 0, tables.data(), int(tables.size()));
    if (status_ != 0) return;
    EngineContext* ctx = block_engine(block);
    ctx->optimization = options.level;
    ctx->grow_in_run = 1;
    ctx->break_fn = HostKit::break_requested;
    ctx->bom_length_fn = utf8_bom_length;
    ctx->charset_decode_fn = utf8_decode_chars;
    ctx->charset_encode_fn = utf8_encode_chars;
    block->callbacks.cancel_test = cancel_requested;
    block->callbacks.cancel_context = nullptr;
    install_time_callbacks(block, monotonic_clock, reinterpret_cast<uint8_t*>(engine_origins_),
                           monotonic_or_cpu_clock, reinterpret_cast<uint8_t*>(header_origins_));
    monotonic_clock(engine_origins_ + 1, 0, 1, 0);
    kit_.attach(*this);
}

bool AppHost::grow_engine(int overflow) {
    return grow_instance_block(&block, overflow);
}

EngineContext* AppHost::engine() {
    return block_engine(block);
}

void AppHost::on_quit(InstanceBlockHeader* block, int status) {
    auto* host = static_cast<AppHost*>(static_cast<AppWrapper*>(block->callbacks.grow_context));
    host->quitting_ = true;
    host->quit_status_ = status;
}

int AppHost::eval(const std::string& text) {
    // Handler commands grow the block by themselves, which may move it: the
    // kit follows the engine before every run.
    kit_.attach(*this);
    block->host.host_instance = instance_;
    return kit_.run_text(text.data(), text.size());
}

int AppHost::run_command(const std::string& line) {
    const size_t end = line.find_first_of(" \t");
    const std::string name = line.substr(0, end);
    const size_t from = line.find_first_not_of(" \t", end);
    const std::string rest = from == std::string::npos ? std::string() : line.substr(from);
    if (name == "eval") return eval(rest);
    if (name == "records" && rest.empty()) return records();
    if (name == "instance") return select_instance(rest);
    if (name == "dialog") return queue_dialog(rest);
    // Presentation and time.
    if (name == "clock") return set_clock(rest);
    if (name == "gui") return gui(rest);
    // Keys, idle ticks and flags.
    if (name == "key") return key(rest);
    if (name == "idle") return idle(rest);
    if (name == "flags" && rest.empty()) return flags();
    if (name == "language" && !rest.empty()) return language(rest);
    if (name == "menus" && rest.empty()) return menus();
    if (name == "export") return export_text(rest);
    int st;
    if (name == "menu" && !rest.empty())
        st = menu(rest);
    else if (name == "import" && !rest.empty())
        st = import_text(rest);
    else
        st = handler_command(name, rest);
    // Handlers ran: the flags are processed, as the shell does after them.
    if (st != 0) return st;
    return process_instance_flags(&block);
}

int AppHost::load_vk(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return ST_VK_SOURCE_UNAVAILABLE;
    std::ostringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    int32_t id = -1;
    int st;
    // A failed compilation rolls back, so it can run again in a larger block;
    // the kit grows it, so that it follows the engine.
    kit_.attach(*this);
    while ((st = compile_vk_file(block, source.data(), int64_t(source.size()), &id,
                                 base.c_str())) != 0 &&
           status_asks_block_growth(st) && kit_.grow(st)) {
    }
    if (st != 0) return st;
    instance_ = id;
    if (app_path.empty()) app_path = path;
    if (no_init_) return 0;
    // The first paint of a window: the flags processed, then the redraw
    // that initialises the instance.
    if (uint32_t* flags = instance_flags(id, block)) *flags &= ~uint32_t(NEW);
    return run_draw_handlers(&block, id);
}

int AppHost::select_instance(const std::string& id) {
    char* end = nullptr;
    const long n = std::strtol(id.c_str(), &end, 10);
    if (id.empty() || *end != 0 || n < 0 || n > INT32_MAX ||
        find_instance_record(int32_t(n), block) == nullptr)
        return ST_VK_NO_INSTANCE;
    instance_ = int32_t(n);
    return 0;
}

int AppHost::queue_dialog(const std::string& answer) {
    answers_.push_back(answer == "cancel" ? Answer{false, {}} : Answer{true, answer});
    return 0;
}

bool AppHost::dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                     char* text, int capacity, int* length, bool, bool) {
    std::string shown = "dialog [" + std::string(title, size_t(title_length)) + "] " +
                        std::string(prompt, size_t(prompt_length));
    if (text != nullptr) shown += ": " + std::string(text, size_t(*length));
    std::fflush(stdout);
    std::fprintf(stdout, "%s\n", shown.c_str());
    std::fflush(stdout);
    if (answers_.empty()) return false;
    const Answer a = answers_.front();
    answers_.pop_front();
    if (!a.ok) return false;
    if (text == nullptr) return true;
    const size_t n = a.text.size() < size_t(capacity) ? a.text.size() : size_t(capacity - 1);
    std::memcpy(text, a.text.data(), n);
    text[n] = 0;
    *length = int(n);
    return true;
}

int AppHost::records() {
    std::string out;
    if (int st = print_instance_records(block, instance_, &out)) return st;
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

namespace {

// Seeks to the stream of an executable with an appended application: the
// little-endian offset in its last four bytes, which must lie before them.
bool seek_embedded(std::FILE* f) {
    uint8_t tail[4];
    if (std::fseek(f, -4, SEEK_END) != 0 || std::fread(tail, 1, 4, f) != 4) return false;
    const long size = std::ftell(f);
    const uint32_t at = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 |
                        uint32_t(tail[3]) << 24;
    return int64_t(at) < int64_t(size) - 4 && std::fseek(f, long(at), SEEK_SET) == 0;
}

} // namespace

namespace {

// The saved application of a file at the start of its stream, its header
// and extension list read: 0, or the status why not (the file closed).
int open_saved(const std::string& path, bool embedded, std::FILE** file, int64_t* start,
               VkdHeader* header, std::string* list) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return ST_VK_SOURCE_UNAVAILABLE;
    int st = embedded && !seek_embedded(f) ? ST_END_OF_FILE : 0;
    if (st == 0) {
        chunk_file_position(false, start, f);
        st = read_vkd_extension_list(f, header, list);
    }
    if (st != 0) {
        std::fclose(f);
        return st;
    }
    chunk_file_position(true, start, f);
    *file = f;
    return 0;
}

} // namespace

int AppHost::saved_extensions(const std::string& path, bool embedded, std::string* list) {
    std::FILE* f = nullptr;
    int64_t start = 0;
    VkdHeader header{};
    const int st = open_saved(path, embedded, &f, &start, &header, list);
    if (st == 0) std::fclose(f);
    return st;
}

int AppHost::restore_vkd(const std::string& path, bool embedded) {
    std::FILE* f = nullptr;
    int64_t start = 0;
    VkdHeader header{};
    std::string list;
    int st = open_saved(path, embedded, &f, &start, &header, &list);
    if (st == 0) {
        // The application's limit bounds every growth from here on, the
        // restore's own included.
        if (header.memory_limit > 0 && header.memory_limit < max_size)
            max_size = header.memory_limit;
        int32_t limit = 0;
        const VkdExtensions check{HostExtensions::check_list, &extensions_};
        st = restore_app_dump(&limit, &block, nullptr, nullptr, f, &check);
        std::fclose(f);
    }
    // The restore grew the block by itself: the kit follows the engine.
    kit_.attach(*this);
    if (st == 0 && block->instance_count > 0)
        instance_ = instance_record_at(block, block->instance_count - 1)->id;
    return st;
}

int AppHost::language(const std::string& name) {
    const int st = select_language_by_name(int32_t(name.size()), instance_, block, name.data());
    const uint32_t* flags = instance_flags(instance_, block);
    if (st == 0 && flags != nullptr && (*flags & LANGUAGE_CHANGED) != 0) {
        run_language_init(&block, instance_);
        // The handlers may have grown the block: the kit follows the engine.
        kit_.attach(*this);
    }
    return st;
}

int AppHost::handler_command(const std::string& name, const std::string& rest) {
    std::istringstream words(rest);
    std::vector<std::string> args;
    for (std::string w; words >> w;)
        args.push_back(w);
    if (name == "init" && args.empty()) return run_init_handlers(&block, instance_);
    if (name == "undo" && args.empty()) return undo_step(instance_, &block);
    if (name == "redo" && args.empty()) return redo_step(instance_, &block);
    if (name == "print") return print_instance_variables(block, instance_, args);
    if (name == "run" && (args.size() == 1 || args.size() == 2)) {
        const int n = args.size() == 2 ? std::atoi(args[1].c_str()) : 1;
        return n < 1 ? ST_VK_UNDEFINED_ELEMENT : run_record_handler(&block, instance_, args[0], n);
    }
    const size_t equal = rest.find('=');
    if (name == "set" && equal != std::string::npos) {
        std::istringstream left(rest.substr(0, equal));
        std::string variable, extra;
        left >> variable >> extra;
        if (variable.empty() || !extra.empty()) return kUnknownCommand;
        held_.held = false;
        const std::string text = "ozmapp_hold((" + rest.substr(equal + 1) + "));";
        if (int st = eval(text)) return st;
        return store_held_value(&block, instance_, variable, held_);
    }
    return kUnknownCommand;
}

double AppHost::fixed_clock(void*, int, int, uintptr_t arg) {
    return *reinterpret_cast<const double*>(arg);
}

int AppHost::set_clock(const std::string& seconds) {
    char* end = nullptr;
    const double t = std::strtod(seconds.c_str(), &end);
    if (seconds.empty() || *end != 0) return kUnknownCommand;
    clock_seconds_ = t;
    block->callbacks.host_clock = fixed_clock;
    block->callbacks.clock_context = reinterpret_cast<uintptr_t>(&clock_seconds_);
    return 0;
}

int AppHost::gui(const std::string& args) {
    std::istringstream in(args);
    std::string name, query, extra;
    in >> name >> query >> extra;
    if (name.empty() || !extra.empty()) return kUnknownCommand;
    const int32_t code = gui_command_code(-1, name.c_str());
    if (query.empty()) return run_gui_command(code, block, instance_);
    bool on;
    uint8_t mixed = 0;
    if (query == "enabled")
        on = gui_command_enabled(code, instance_, block);
    else if (query == "checked")
        on = gui_command_checked(&mixed, block, code, instance_);
    else
        return kUnknownCommand;
    std::printf("%s %s %d%s\n", name.c_str(), query.c_str(), on ? 1 : 0, mixed ? " mixed" : "");
    return 0;
}

int AppHost::key(const std::string& args) {
    static const struct {
        const char* name;
        uint16_t code;
    } kNamed[] = {{"up", kKeyUp}, {"down", kKeyDown}, {"left", kKeyLeft}, {"right", kKeyRight}};
    int code = args.size() == 1 ? static_cast<unsigned char>(args[0]) : -1;
    for (const auto& k : kNamed)
        if (args == k.name) code = k.code;
    if (code < 0 || (code >= 0x80 && code < 0x100)) return kUnknownCommand;
    const int st = run_keydown_handler(&block, instance_, uint16_t(code));
    if (st == ST_VK_UNDEFINED_ELEMENT) {
        std::printf("key %s not taken\n", args.c_str());
        return 0;
    }
    if (st != 0) return st;
    return process_instance_flags(&block);
}

int AppHost::idle(const std::string& args) {
    char* end = nullptr;
    const long ticks = args.empty() ? 1 : std::strtol(args.c_str(), &end, 10);
    if (!args.empty() && (*end != 0 || ticks < 0)) return kUnknownCommand;
    for (long k = 0; k < ticks; ++k) {
        const int st = run_idle_handler(instance_, &block, true);
        if (st == ST_VK_NOT_NOW) continue;
        if (st != 0) return st;
        if (int status = process_instance_flags(&block)) return status;
    }
    return 0;
}

int AppHost::flags() {
    return process_instance_flags(&block);
}
int AppHost::menus() {
    std::string out;
    const int st = print_instance_menus(&block, instance_, &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return st;
}

int AppHost::menu(const std::string& args) {
    std::string rest = args, title;
    if (!take_title(&rest, &title)) title = args;
    const int32_t p = find_entry(block, instance_, kMenuList, &title);
    if (p < 0) return ST_VK_UNDEFINED_ELEMENT;
    return run_menu_handler(instance_, &block, p);
}

int AppHost::import_text(const std::string& args) {
    std::string rest = args, title, text;
    const bool titled = take_title(&rest, &title);
    const int32_t p = find_entry(block, instance_, kTitledImportList, titled ? &title : nullptr);
    if (p < 0) return ST_VK_UNDEFINED_ELEMENT;
    if (!import_argument(rest, &text)) return ST_VK_SOURCE_UNAVAILABLE;
    return run_import_handler(text.data(), &block, instance_, p, int32_t(text.size()));
}

int AppHost::export_text(const std::string& args) {
    std::string rest = args, title;
    const bool titled = take_title(&rest, &title);
    if (!rest.empty()) return kUnknownCommand;
    const int32_t p = find_entry(block, instance_, kExportList, titled ? &title : nullptr);
    if (p < 0) return ST_VK_UNDEFINED_ELEMENT;
    const char* text;
    int32_t n;
    if (int st = run_export_handler(instance_, &block, p, &text, &n)) return st;
    std::fwrite(text, 1, size_t(n), stdout);
    if (n > 0 && text[n - 1] != '\n') std::fputc('\n', stdout);
    return 0;
}
