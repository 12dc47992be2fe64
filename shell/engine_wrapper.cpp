// The engine wrapper and the callbacks it answers with the window.
#include "shell/engine_wrapper.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>
#include <ctime>
#include <string_view>

#include "shell/main_frame.h"
#include "shell/message_box.h"
#include "system/host_kit.h"

namespace {

// Descriptors 1 to 3 take the language's output for the window's output
// window (a menu item that prints shows what it printed); the errors
// (descriptor 2) are also kept for the message the window shows.
int write_hook(EngineContext*, int fd, const char* bytes, int length, uintptr_t data) {
    if (fd < 1 || fd > 3) return ST_NOT_MY_DESCRIPTOR;
    auto* wrapper = reinterpret_cast<VKWin*>(data);
    if (wrapper != nullptr && length > 0) {
        // The block's growth is told on the errors' descriptor, a line in
        // two writes; it is news, not an error.
        if (fd == 2 && wrapper->take_note_line(bytes, length)) fd = 1;
        if (fd == 2) wrapper->keep_error_output(bytes, size_t(length));
        if (wrapper->show_output) wrapper->show_output(fd, bytes, length);
    }
    return ST_OK;
}

// What is kept of the errors until the window shows them: the latest.
constexpr size_t kErrorOutputBytes = 4096;

int buffering_hook(EngineContext*, int fd, int, uintptr_t) {
    return fd >= 1 && fd <= 3 ? ST_OK : ST_NOT_MY_DESCRIPTOR;
}

int control_hook(EngineContext*, int fd, int, int64_t*, uintptr_t) {
    return fd == 1 || fd == 2 ? ST_OK : ST_NOT_MY_DESCRIPTOR;
}

// The saved application counts its builtins over the same records ozm-app
// registers, so the shell has them too; it serves no source files.
int no_source_hook(EngineContext*, const char*, const char*, const char*, char*, int, int*, int,
                   int*, uint8_t*, uintptr_t) {
    return ST_NOT_HERE;
}

BuiltinRecord source_record(const char* name) {
    BuiltinRecord r{};
    r.handler = handler_address(no_source_hook);
    std::strncpy(r.name, name, sizeof r.name - 1);
    return r;
}

int64_t clock_ns(clockid_t id, bool* ok) {
    timespec t{};
    *ok = clock_gettime(id, &t) == 0;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The input dialog: the prompt above a multi-line field, OK and Cancel.
class SettingDialog : public QDialog {
public:
    SettingDialog(QWidget* owner, const QString& title, const QString& prompt, const QString& value)
        : QDialog(owner) {
        setWindowTitle(title);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(prompt.isEmpty() ? QStringLiteral("Prompt") : prompt, this);
        label->setObjectName(QStringLiteral("prompt"));
        layout->addWidget(label);
        edit_ = new QPlainTextEdit(value, this);
        edit_->setObjectName(QStringLiteral("value"));
        edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        layout->addWidget(edit_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
    QString value() const { return edit_->toPlainText(); }

private:
    QPlainTextEdit* edit_;
};

QString from_utf8(const char* text, int length) {
    return text != nullptr && length > 0 ? QString::fromUtf8(text, length) : QString();
}

} // namespace

VKWin::VKWin(const Settings& settings, const std::string& folder)
    : settings_(settings), folder_(folder), runtime_(options(std::string())) {
    apply_settings();
}

VKWin::~VKWin() = default;

AppRuntime::Options VKWin::options(const std::string& extensions) {
    AppRuntime::Options o;
    o.host = this;
    o.level = settings_.code_optimization != 0 ? 4 : 0;
    o.bytes = settings_.mem_min;
    o.max_bytes = settings_.mem_max;
    // A packed application's limit is its own.
    o.saved_limit_replaces = true;
    o.write = write_hook;
    o.hook_data = reinterpret_cast<uintptr_t>(this);
    o.buffering = buffering_hook;
    o.control = control_hook;
    o.records = {source_record("+readlib"), source_record("+readfn")};
    o.engine_clock = host_timer;
    o.header_clock = host_timer;
    o.extensions = extensions;
    o.app_path = folder_;
    o.break_test = break_test;
    return o;
}

int VKWin::renew(const std::string& extensions) {
    runtime_.restart(options(extensions));
    return apply_settings();
}

int VKWin::apply_settings() {
    EngineContext* ctx = runtime_.engine();
    if (runtime_.status() != 0 || ctx == nullptr) return runtime_.status();
    engine_discard_assertions(ctx, settings_.discard_assert != 0);
    engine_set_number_format(ctx, NumberFormat{settings_.format_digits, settings_.format_type,
                                               settings_.format_imag, settings_.format_loose});
    runtime_.set_interactive_highlight(uint8_t(settings_.interactive_highlight) != 0);
    return 0;
}

void VKWin::print(const char*, size_t) {}

bool VKWin::take_note_line(const char* bytes, int length) {
    static constexpr char kGrowthNote[] = "VK memory expanded to ";
    constexpr int kNoteLength = int(sizeof kGrowthNote) - 1;
    const std::string_view text(bytes, size_t(length));
    if (length >= kNoteLength && std::memcmp(bytes, kGrowthNote, kNoteLength) == 0) {
        in_note_ = text.back() != '\n';
        return true;
    }
    // The line's end, written after it.
    const bool end = in_note_ && (text == "\n" || text == "\r\n");
    in_note_ = false;
    return end;
}

void VKWin::keep_error_output(const char* bytes, size_t length) {
    error_output_.append(bytes, length);
    if (error_output_.size() <= kErrorOutputBytes) return;
    // The oldest lines go, whole.
    size_t cut = error_output_.size() - kErrorOutputBytes;
    const size_t line = error_output_.find('\n', cut);
    cut = line == std::string::npos ? cut : line + 1;
    error_output_.erase(0, cut);
}

QString VKWin::take_error_output() {
    QString text = QString::fromUtf8(error_output_.data(), qsizetype(error_output_.size()));
    error_output_.clear();
    return text.trimmed();
}

bool VKWin::dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                   char* text, int capacity, int* length, bool edit, bool) {
    // Untitled, a dialog takes the application's title as its boxes do.
    QString caption = from_utf8(title, title_length);
    if (caption.isEmpty()) caption = caption_of(frame);
    const QString message = from_utf8(prompt, prompt_length);
    if (text == nullptr) {
        QMessageBox box(QMessageBox::NoIcon, caption, message,
                        edit ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, frame);
        const int answer = box.exec();
        return edit && answer == QMessageBox::Ok;
    }
    // The value shown is bounded by the buffer it lies in.
    int shown = length != nullptr ? *length : 0;
    shown = shown < 0 ? 0 : shown > capacity ? capacity : shown;
    SettingDialog box(frame, caption, message, from_utf8(text, shown));
    if (box.exec() != QDialog::Accepted) return false;
    const QByteArray bytes = box.value().toUtf8();
    // Room for the terminator; a cut falls between characters.
    const size_t room = capacity > 0 ? size_t(capacity) - 1 : 0;
    const size_t n = utf8_prefix(bytes.constData(), size_t(bytes.size()), room);
    if (capacity > 0) {
        std::memcpy(text, bytes.constData(), n);
        text[n] = 0;
    }
    if (length != nullptr) *length = int(n);
    return true;
}

void VKWin::progress(int flag, double, double fraction) {
    if (show_progress) show_progress(progress_text(flag != 0, fraction));
}

void VKWin::status(const char* text) {
    if (show_status) show_status(QString::fromUtf8(text != nullptr ? text : ""));
}

int VKWin::window(int op, int32_t* size, const char* text) {
    switch (op) {
    case 'S':
        if (size == nullptr || view == nullptr || frame == nullptr) return 0;
        if (size[0] <= 0 || size[1] <= 0) return 0;
        frame->resize(frame->size() + QSize(size[0], size[1]) - view->size());
        fit_to_screen(frame);
        frame->raise();
        return 1;
    case 's':
        if (size == nullptr || view == nullptr) return 0;
        size[0] = view->width();
        size[1] = view->height();
        return 1;
    case 't':
        if (text == nullptr) return 0;
        if (show_title)
            show_title(QString::fromUtf8(text));
        else if (frame != nullptr)
            frame->setWindowTitle(QString::fromUtf8(text));
        return 1;
    case 'u':
        // A handler may ask from inside a paint: schedule, never paint now.
        if (view == nullptr) return 0;
        (frame != nullptr ? frame : view)->update();
        return 1;
    case 'f':
        if (frame == nullptr) return 0;
        frame->raise();
        frame->activateWindow();
        return 1;
    default:
        return 0;
    }
}

void VKWin::quit(int) {
    // The frame closes as for the user, once the handler has returned; the
    // handler is not asked to stop.
    if (close_frame)
        close_frame();
    else if (frame != nullptr)
        QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
}

size_t utf8_prefix(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t n = limit;
    // Back over continuation bytes to the start of the character that does
    // not fit whole.
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

QString progress_text(bool running, double fraction) {
    if (!running) return QString();
    if (fraction < 0) return QStringLiteral("Running");
    return QStringLiteral("%1 %").arg(int(fraction * 100));
}

double host_timer(void* slot, int cpu, int reset, uintptr_t) {
    bool ok = false;
    const int64_t now = clock_ns(cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &ok);
    if (!ok || slot == nullptr) return 0;
    int64_t origin;
    std::memcpy(&origin, slot, sizeof origin);
    if (reset) std::memcpy(slot, &now, sizeof now);
    return double(now - origin) * 1e-9;
}

void request_break() {
    HostKit::request_break();
}

int break_test(uintptr_t) {
    static int64_t last_pump = 0;
    static bool pumping = false;
    bool ok = false;
    const int64_t now = clock_ns(CLOCK_MONOTONIC, &ok);
    if (ok && !pumping && now - last_pump >= 50000000 && QCoreApplication::instance() != nullptr) {
        last_pump = now;
        pumping = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        pumping = false;
    }
    if (!HostKit::break_requested(0)) return 0;
    HostKit::withdraw_break();
    return 1;
}

bool BreakKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // X11 gives Ctrl+Pause as the keysym Break, which Qt leaves unnamed.
        constexpr quint32 kXkBreak = 0xFF6B;
        const bool is_break = key->key() == Qt::Key_Pause || key->key() == Qt::Key_Cancel ||
                              key->nativeVirtualKey() == kXkBreak;
        if (is_break && (key->modifiers() & Qt::ControlModifier)) {
            request_break();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
