// An application runtime: its block and tables, loading and restoring
// applications, texts and the current instance.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/block/app_errors.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/instance_strings.h"
#include "runtime/block/record_search.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/host/runtime_body.h"
#include "runtime/menus.h"
#include "runtime/runners.h"
#include "runtime/saved/vkd_restore.h"
#include "runtime/saved/vkd_writer.h"
#include "runtime/vk/vk_compiler.h"

// The base host answers every dialog as cancelled and ignores progress, status and quit.
bool RuntimeHost::dialog(const char*, int, const char*, int, char*, int, int*, bool, bool) {
    return false;
}

void RuntimeHost::progress(int, double, double) {}

void RuntimeHost::status(const char*) {}

// -1 tells Body::window_op the host did not handle the request, so the Body's own client size
// serves it.
int RuntimeHost::window(int, int32_t*, const char*) {
    return -1;
}

void RuntimeHost::quit(int) {}

// The context is the Body; its break test with its argument decides, nonzero meaning cancel.
bool AppRuntime::Body::cancel_requested(void* context) {
    const Body* body = static_cast<const Body*>(context);
    return body->break_test(body->break_arg) != 0;
}

// create_block puts the wrapper in the block's grow context, and the Body is that wrapper, so the
// Body is reached through it; quitting and the status are recorded before the host hears of it.
void AppRuntime::Body::on_quit(InstanceBlockHeader* block, int status) {
    auto* body = static_cast<Body*>(static_cast<AppWrapper*>(block->callbacks.grow_context));
    body->quitting = true;
    body->quit_status = status;
    if (body->host != nullptr) body->host->quit(status);
}

// The runner's window: 'S' takes the size asked for as its client size (the
// figure follows it at the next paint, outside the handler that asked), 's'
// tells it.
bool AppRuntime::Body::window_op(InstanceBlockHeader*, int32_t, int op, void* pointer, int32_t,
                                 int32_t, void* context) {
    // The host is asked first, and any answer of 0 or more is final, nonzero meaning done; for 't'
    // the pointer is text and no size is passed.
    auto* body = static_cast<Body*>(context);
    auto* size = static_cast<int32_t*>(pointer);
    if (body->host != nullptr) {
        const char* text = op == 't' ? static_cast<const char*>(pointer) : nullptr;
        const int done = body->host->window(op, op == 't' ? nullptr : size, text);
        if (done >= 0) return done != 0;
    }
    // Also reached by a 't' the host did not handle.
    if (size == nullptr) return false;
    if (op == 'S') {
        // A zero or negative size is refused and the stored size kept; 'S' with {640, 480} makes
        // the client 640 by 480, which a later 's' reports.
        if (size[0] <= 0 || size[1] <= 0) return false;
        body->client_width = size[0];
        body->client_height = size[1];
        return true;
    }
    if (op == 's') {
        size[0] = int32_t(body->client_width);
        size[1] = int32_t(body->client_height);
        return true;
    }
    return false;
}

// Without a break test in the options, HostKit::break_requested is used with 0; the options'
// break_arg is kept only alongside their own test.
AppRuntime::Body::Body(const Options& options)
    : host(options.host), no_init(options.no_init),
      saved_limit_replaces(options.saved_limit_replaces),
      break_test(options.break_test ? options.break_test : HostKit::break_requested),
      break_arg(options.break_test ? options.break_arg : 0) {
    // Set before create_block so that growth during hook registration already keeps to them.
    max_size = options.max_bytes;
    always_move = options.always_move;
    // One instance shows at a time, as in the shell: figures are made
    // without a window of their own.
    status = create_block(options.bytes, true, NEWLINE_LF);
    // A failure stays in status for AppRuntime::status(); nothing further is set up.
    if (status != 0) return;
    records = options.records;
    // The hold builtin: exactly one input, its selector the address of this Body's held value, so
    // builtin_hold_value fills that value.
    BuiltinRecord hold{};
    hold.handler = handler_address(builtin_hold_value);
    hold.selector = reinterpret_cast<uintptr_t>(&held);
    std::strcpy(hold.name, "ozmapp_hold");
    hold.min_in = hold.max_in = 1;
    records.push_back(hold);
    // The empty record ends the table, where find_builtin_record stops.
    records.push_back(BuiltinRecord{});
    const AppHostFunctions functions{options.write, options.buffering, options.control,
                                     options.hook_data, on_quit};
    // The Body's own records come first, then each loaded extension's table.
    std::vector<const BuiltinRecord*> tables = {records.data()};
    if (!options.extensions.empty()) {
        // A missing library is told by the host; the restore refuses the list.
        extensions.load_listed(block_engine(block), extension_folder(), options.extensions.data(),
                               int32_t(options.extensions.size()), &missing);
        const BuiltinRecord* const* loaded;
        const int n = extensions.tables(&loaded);
        tables.insert(tables.end(), loaded, loaded + n);
    }
    status = install_app_hooks(this, functions, options.app_path.data(),
                               int(options.app_path.size()), tables.data(), int(tables.size()));
    if (status != 0) return;
    EngineContext* ctx = block_engine(block);
    engine_set_optimization(ctx, options.level);
    engine_set_growth_offer(ctx, 1);
    engine_set_break_poll(ctx, break_test, break_arg);
    engine_set_charsets(ctx, utf8_bom_length, utf8_decode_chars, utf8_encode_chars);
    // Set only after install_app_hooks, which clears window_op and window_context; set earlier,
    // the window callback would be wiped.
    block->callbacks.cancel_test = cancel_requested;
    block->callbacks.cancel_context = this;
    block->callbacks.window_op = window_op;
    block->callbacks.window_context = this;
    block->callbacks.status_message = show_status;
    block->callbacks.status_context = this;
    measure_with_fixed_metrics();
    install_time_callbacks(block, options.engine_clock, reinterpret_cast<uint8_t*>(engine_origins),
                           options.header_clock, reinterpret_cast<uint8_t*>(header_origins));
    if (options.engine_clock != nullptr) options.engine_clock(engine_origins + 1, 0, 1, 0);
    // Lets the kit work on the block as it stands after creation and registration, either of which
    // may have grown it.
    follow_engine();
}

// Growth may move the block; block is updated through the pointer.
bool AppRuntime::Body::grow_engine(int overflow) {
    return grow_instance_block(&block, overflow);
}

EngineContext* AppRuntime::Body::engine() {
    return block_engine(block);
}

// With no host every dialog counts as cancelled.
bool AppRuntime::Body::dialog(const char* title, int title_length, const char* prompt,
                              int prompt_length, char* text, int capacity, int* length, bool edit,
                              bool ok_default) {
    return host != nullptr && host->dialog(title, title_length, prompt, prompt_length, text,
                                           capacity, length, edit, ok_default);
}

void AppRuntime::Body::progress(int flag, double seconds, double fraction) {
    if (host != nullptr) host->progress(flag, seconds, fraction);
}

void AppRuntime::Body::show_status(InstanceBlockHeader*, int32_t, const char* text, void* context) {
    const Body* body = static_cast<const Body*>(context);
    if (body->host != nullptr) body->host->status(text);
}

AppRuntime::AppRuntime(const Options& options) : body_(new Body(options)) {}

AppRuntime::~AppRuntime() = default;

int AppRuntime::status() const {
    return body_->status;
}

int AppRuntime::restart(const Options& options) {
    // The old block goes first: two at their full size may not fit.
    body_.reset();
    body_.reset(new Body(options));
    return body_->status;
}

// With no block there are no files, so 0; otherwise the kit is brought up to date with the block
// before it closes them.
int AppRuntime::close_files() {
    if (body_->block == nullptr) return 0;
    body_->follow_engine();
    return body_->kit.close_files();
}

bool AppRuntime::busy() const {
    return body_->block != nullptr && engine_busy(body_->block);
}

EngineContext* AppRuntime::engine() const {
    return body_->block != nullptr ? block_engine(body_->block) : nullptr;
}

void AppRuntime::set_interactive_highlight(bool on) {
    if (body_->block != nullptr) body_->block->interactive_highlight = on ? 1 : 0;
}

const std::vector<std::string>& AppRuntime::missing_extensions() const {
    return body_->missing;
}

std::string AppRuntime::extension_folder() {
    return HostExtensions::default_folder();
}

// A noted failure with the same status and some text takes precedence over the generic message;
// that pointer lasts until the thread's note changes.
const char* AppRuntime::error_text(int status) const {
    const FailureNote& note = failure_note();
    if (note.status == status && !note.text.empty()) return note.text.c_str();
    return format_app_error(body_->block, status);
}

InstanceBlockHeader* AppRuntime::block() const {
    return body_->block;
}

std::string AppRuntime::saved_stream() const {
    return encode_vkd(vkd_of(body_->block));
}

// Keeps AppRuntime's public value equal to the block status it answers with.
static_assert(AppRuntime::kExhausted == ST_VK_EXHAUSTED);

int64_t AppRuntime::memory_limit() const {
    return body_->max_size;
}

bool AppRuntime::quitting() const {
    return body_->quitting;
}

int AppRuntime::quit_status() const {
    return body_->quit_status;
}

int32_t AppRuntime::instance() const {
    return body_->instance;
}

// A negative id or one without an instance record leaves the current instance unchanged.
int AppRuntime::select_instance(int32_t id) {
    if (id < 0 || find_instance_record(body_->block, id) == nullptr) return ST_VK_NO_INSTANCE;
    body_->instance = id;
    return 0;
}

int32_t AppRuntime::first_instance() const {
    return body_->block != nullptr ? first_instance_id(body_->block) : -1;
}

// text is emptied first and filled only on success with a non-empty string, so a 0 status can come
// with an empty text.
int AppRuntime::instance_text(int32_t id, int letter, std::string* text) const {
    text->clear();
    const char* bytes = nullptr;
    int32_t length = 0;
    const int st = instance_string_by_code(body_->block, id, letter, &bytes, &length);
    if (st == 0 && bytes != nullptr && length > 0) text->assign(bytes, size_t(length));
    return st;
}

// On false *flags is left as it was.
bool AppRuntime::flags_of(int32_t id, uint32_t* flags) const {
    const uint32_t* word = ::instance_flags(body_->block, id);
    if (word == nullptr) return false;
    *flags = *word;
    return true;
}

void AppRuntime::clear_flags(int32_t id, uint32_t bits) {
    if (uint32_t* word = ::instance_flags(body_->block, id)) *word &= ~bits;
}

int32_t AppRuntime::next_changed(int32_t id) const {
    return ::next_changed_instance(body_->block, id);
}

bool AppRuntime::instance_options(int32_t id, int32_t* options) const {
    const InstanceRecord* r = find_instance_record(body_->block, id);
    if (r == nullptr) return false;
    *options = r->ui_options;
    return true;
}

bool AppRuntime::fixed_window_size(int32_t id, double* width, double* height) const {
    return ::instance_window_size(body_->block, id, width, height);
}

bool AppRuntime::has_header_record(int32_t id) const {
    int32_t position = -1;
    return find_instance_header(body_->block, id, &position) == 0;
}

// The kit follows the engine before and after, since draw handlers may grow the block.
int AppRuntime::redraw(int32_t id) {
    body_->follow_engine();
    const int st = run_draw_handlers(&body_->block, id);
    body_->follow_engine();
    return st;
}

// Builtins run from the text see the current instance as their environment.
int AppRuntime::eval(const std::string& text) {
    Body& b = *body_;
    b.follow_engine();
    b.block->environment = BuiltinEnvironment{b.block, b.instance, 0, 0};
    return b.kit.run_text(text.data(), text.size());
}

// One note per thread; load_vk, restore and run_command clear it before they work.
FailureNote& failure_note() {
    static thread_local FailureNote note;
    return note;
}

// Returns the status so a caller can return note_failure(...) directly.
int note_failure(int status, const std::string& text) {
    failure_note() = FailureNote{status, text};
    return status;
}

void clear_failure_note() {
    failure_note() = FailureNote{};
}

namespace {

// 10059 with the file and the system's reason.
int unavailable(const std::string& path, int error) {
    return note_failure(ST_VK_SOURCE_UNAVAILABLE,
                        format_app_error(nullptr, ST_VK_SOURCE_UNAVAILABLE) + std::string(" (") +
                            path + ": " + std::strerror(error) + ")");
}

// Opens a file to read, refusing a directory, which the C library opens.
int open_to_read(const std::string& path, std::FILE** file) {
    // fopen can open a directory, so fstat checks the kind; when fstat itself fails the file is
    // accepted.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return unavailable(path, errno);
    struct stat info;
    if (::fstat(::fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(f);
        return unavailable(path, EISDIR);
    }
    *file = f;
    return 0;
}

} // namespace

// Reads in 64 KiB chunks; the bound is tested as n > limit - size, which cannot wrap since text
// never exceeds kMaxHostFileBytes. Any failure leaves text empty, and a read error is reported
// with errno through unavailable.
int read_host_file(const std::string& path, std::string* text) {
    text->clear();
    std::FILE* f = nullptr;
    if (int st = open_to_read(path, &f)) return st;
    char chunk[65536];
    size_t n;
    int st = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (n > kMaxHostFileBytes - text->size()) {
            st = ST_TOO_LARGE;
            break;
        }
        text->append(chunk, n);
    }
    if (st == 0 && std::ferror(f) != 0) st = unavailable(path, errno);
    std::fclose(f);
    if (st != 0) text->clear();
    return st;
}

int AppRuntime::load_vk(const std::string& path) {
    Body& b = *body_;
    clear_failure_note();
    std::string source;
    if (int st = read_host_file(path, &source)) return st;
    // Only the base name after the last '/' goes to the compiler: "/apps/demo.vk" gives "demo.vk".
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    int32_t id = -1;
    int st;
    // A failed compilation rolls back, so it can run again in a larger block;
    // the kit grows it, so that it follows the engine.
    b.follow_engine();
    // Each attempt that asks for growth is retried after the kit grew the block; a status asking
    // for none, or a refused growth, ends the loop.
    while ((st = compile_vk_file(b.block, source.data(), int64_t(source.size()), &id,
                                 base.c_str())) != 0 &&
           status_asks_block_growth(st) && b.kit.grow(st)) {
    }
    // ST_VK_NO_UNDO_SET has two causes told apart here: a blank text, and a text of functions
    // only.
    if (st == ST_VK_NO_UNDO_SET && vk_text_is_blank(source.data(), int64_t(source.size())))
        return note_failure(st, "Empty VK file: no statement makes an instance");
    // Functions alone compile as a library: no application.
    if (st == ST_VK_NO_UNDO_SET)
        return note_failure(st, "Functions only: no statement makes an instance (a variable, "
                                "figure or menu)");
    // Statuses under 10000 are treated as the engine's; with a known line the message is noted
    // with it, otherwise the bare status is returned.
    if (st != 0 && st < 10000) {
        // A handler that does not compile: the engine's message at the VK
        // line the compiler left.
        const int32_t line = err_location_line(block_engine(b.block));
        if (line > 0)
            return note_failure(st, std::string(format_app_error(b.block, st)) + " (line " +
                                        std::to_string(line) + ")");
    }
    if (st != 0) return st;
    // The compiled instance becomes current; app_path is taken from the first load only.
    b.instance = id;
    if (b.app_path.empty()) b.app_path = path;
    if (b.no_init) return 0;
    // The first paint of a window: the flags processed, then the redraw
    // that initialises the instance.
    if (uint32_t* flags = instance_flags(b.block, id)) *flags &= ~uint32_t(NEW);
    // The draw handlers' status is the load's result.
    return run_draw_handlers(&b.block, id);
}

namespace {

// Seeks to the stream of an executable with an appended application: the
// little-endian offset in its last four bytes, which must lie before them.
bool seek_embedded(std::FILE* f) {
    // The last four bytes are a little-endian offset, and ftell after reading them gives the file
    // size: a 1000-byte file whose tail reads 600 seeks to 600, while a tail of 996 or more is
    // refused.
    uint8_t tail[4];
    if (std::fseek(f, -4, SEEK_END) != 0 || std::fread(tail, 1, 4, f) != 4) return false;
    const long size = std::ftell(f);
    const uint32_t at = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 |
                        uint32_t(tail[3]) << 24;
    return int64_t(at) < int64_t(size) - 4 && std::fseek(f, long(at), SEEK_SET) == 0;
}

// The saved application of a file at the start of its stream, its header
// and extension list read: 0, or the status why not (the file closed).
int open_saved(const std::string& path, bool embedded, std::FILE** file, int64_t* start,
               VkdHeader* header, std::string* list) {
    std::FILE* f = nullptr;
    if (int st = open_to_read(path, &f)) return st;
    // A file without a usable embedded offset reports ST_END_OF_FILE.
    int st = embedded && !seek_embedded(f) ? ST_END_OF_FILE : 0;
    if (st == 0) {
        // The false call records the stream's start in start; after the header and list are read,
        // the true call puts the file back there for the restore.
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

// Only the extension list is wanted; the file is closed at once on success, and open_saved has
// already closed it on failure.
int AppRuntime::saved_extensions(const std::string& path, bool embedded, std::string* list) {
    std::FILE* f = nullptr;
    int64_t start = 0;
    VkdHeader header{};
    const int st = open_saved(path, embedded, &f, &start, &header, list);
    if (st == 0) std::fclose(f);
    return st;
}

int AppRuntime::restore(const std::string& path, bool embedded) {
    Body& b = *body_;
    clear_failure_note();
    std::FILE* f = nullptr;
    int64_t start = 0;
    VkdHeader header{};
    std::string list;
    int st = open_saved(path, embedded, &f, &start, &header, &list);
    if (st == 0) {
        // The application's limit bounds every growth from here on, the
        // restore's own included.
        if (header.memory_limit > 0 && (header.memory_limit < b.max_size || b.saved_limit_replaces))
            b.max_size = header.memory_limit;
        int32_t limit = 0;
        const VkdExtensions check{HostExtensions::check_list, &b.extensions};
        // The extension check gives the restore the list of loaded libraries, so it can refuse an
        // application whose libraries are missing.
        st = restore_app_dump(&limit, &b.block, nullptr, nullptr, f, &check);
        std::fclose(f);
    }
    // The restore grew the block by itself: the kit follows the engine.
    b.follow_engine();
    // Missing extensions already explain a failure, so the corrupt-file note is only for a restore
    // with none missing.
    if ((st == ST_INIT_FAILED || st == ST_END_OF_FILE) && b.missing.empty())
        note_failure(st, std::string("Corrupt saved application (") +
                             format_app_error(b.block, st) + ")");
    // The last instance record becomes current.
    if (st == 0 && b.block->instance_count > 0)
        b.instance = instance_record_at(b.block, b.block->instance_count - 1)->id;
    return st;
}
