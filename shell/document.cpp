// The document and the application appended to the executable.
#include "shell/document.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QToolBar>
#include <vector>

#include "shell/engine_wrapper.h"
#include "shell/main_frame.h"
#include "shell/message_box.h"
#include "shell/runtime_port.h"
#include "shell/settings.h"

namespace {

// Titles are cut to this many UTF-16 units by refresh_title.
constexpr int kTitleUnits = 120;
// Option bits read through instance_options in prepare_frame: this one hides the toolbar, the next
// fixes the frame's size. An instance with no options record gets both.
constexpr int32_t kNoToolbar = 0x40;
constexpr int32_t kNoResize = 0x80;
// The bit of entry_state that marks the checked language entry.
constexpr uint8_t kEntryChecked = 2;
const QString kLanguageKey = QStringLiteral("Language");

} // namespace

// Steps back one unit when the last unit kept would be a high surrogate. For example, "abc"
// followed by one surrogate pair is 5 units; with units = 4, text.at(3) is the high surrogate, so
// n drops to 3 and "abc" is returned.
QString cut_between_characters(const QString& text, int units) {
    if (text.size() <= units) return text;
    int n = units;
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

VKDoc::VKDoc(VKWin& wrapper, QObject* parent)
    : QObject(parent), executable(QCoreApplication::applicationFilePath()), wrapper_(wrapper),
      port_(wrapper.port()) {
    choose_file = [this] {
        return QFileDialog::getOpenFileName(frame, QString(), QString(),
                                            QStringLiteral("All files (*)"));
    };
}

// The instance is closed only when a block exists, an instance was found and selecting it
// succeeds. The format starts from these values before number_format is called, and whatever it
// holds afterwards goes to the settings.
VKDoc::~VKDoc() {
    if (wrapper_.has_block() && instance_id_ >= 0 && port_.select_instance(instance_id_) == 0)
        port_.close();
    NumberFormat format{4, 'g', 'j', 0};
    port_.number_format(&format);
    auto settings = open_settings();
    write_number_format(*settings, format);
}

// The path is encoded with the file system's encoding. The first attempt keeps the block made at
// start unless the file names saved extensions. A later attempt, or one that needs extensions,
// gets a block renewed with them. With no block, the wrapper's start error is returned in place of
// a restore status.
int VKDoc::load_from(const QString& path, bool fresh) {
    const std::string file = QFile::encodeName(path).toStdString();
    std::string extensions;
    port_.saved_extensions(file, true, &extensions);
    // A fresh block, its hooks and its limit for each attempt.
    if (!fresh || !extensions.empty()) wrapper_.renew(extensions);
    if (!wrapper_.has_block()) return wrapper_.start_error();
    return port_.restore(file, true);
}

// The limit is shown in MB with one decimal, so 268435456 bytes reads "256.0". The MemMax hint is
// added only when the limit equals the settings' mem_max. Any other limit came packed with the
// application, so the settings cannot raise it.
QString VKDoc::out_of_memory_text(const QString& shown) const {
    const int64_t limit = wrapper_.runtime().memory_limit();
    QString text = tr("The application appended to %1 ran out of memory: it may use at most "
                      "%2 MB.")
                       .arg(shown, QString::number(double(limit) / 1048576, 'f', 1));
    if (limit == wrapper_.settings().mem_max) {
        auto settings = open_settings();
        text +=
            QLatin1Char(' ') + tr("Raise MemMax (in bytes) in section [1.0] of %1 to give it more.")
                                   .arg(QDir::toNativeSeparators(settings->fileName()));
    } else {
        text += QLatin1Char(' ') + tr("That is the limit packed with it.");
    }
    return text;
}

void VKDoc::message(const QString& text) {
    if (show_message)
        show_message(text);
    else
        show_message_box(frame, caption_of(frame), text);
}

// Each pass checks that the file is readable and large enough, then restores it. Only a successful
// restore leaves the loop. A failure shows why and offers another file.
bool VKDoc::LoadEmbeddedApp() {
    QString path = executable;
    bool fresh = true;
    for (;;) {
        const QString shown = QDir::toNativeSeparators(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            message(tr("%1 cannot be read: %2").arg(shown, file.errorString()));
            return false;
        }
        // A file shorter than 4 bytes is refused before any restore is tried.
        if (file.size() < 4) {
            message(tr("%1 holds no application.").arg(shown));
            return false;
        }
        file.close();
        const int st = load_from(path, fresh);
        if (st == 0) break;
        // The user closed the window while the restore ran: nothing to say
        // nor to offer.
        if (auto* main = qobject_cast<VKMainFrame*>(frame); main != nullptr && main->closing()) {
            // Drops what the failed restore wrote, so it is never shown. The empty block left
            // behind holds nothing half restored.
            wrapper_.take_error_output();
            wrapper_.renew(std::string());
            return false;
        }
        // Why, before another file is offered; what a failed restore's
        // handlers wrote is no news after that.
        const QString said = wrapper_.take_error_output();
        // Either the status or the handlers' own text can report a memory shortage, so both are
        // checked.
        if (st == AppRuntime::kExhausted || said.contains(QLatin1String("VK memory cannot expand")))
            message(out_of_memory_text(shown));
        else
            message(tr("The application appended to %1 is damaged: %2")
                        .arg(shown, QString::fromStdString(port_.error_text(st))));
        fresh = false;
        path = choose_file ? choose_file() : QString();
        if (path.isEmpty()) {
            // No application: an empty block rather than a damaged one.
            wrapper_.renew(std::string());
            return false;
        }
    }

    // The stored language is applied before the title and version are read, so the about text and
    // caption are in that language.
    instance_id_ = port_.first_instance();
    if (instance_id_ >= 0) port_.select_instance(instance_id_);
    apply_stored_language();

    std::string title, version;
    const bool has_title = port_.instance_text(instance_id_, 't', &title) == 0;
    const bool has_version = port_.instance_text(instance_id_, 'v', &version) == 0;
    QString about;
    // Title, name and version are joined with "\r\n". A missing title or version leaves its line
    // out.
    if (has_title) about += QString::fromUtf8(title.data(), qsizetype(title.size())) + "\r\n";
    about += wrapper_.app_name;
    if (has_version) about += "\r\n" + QString::fromUtf8(version.data(), qsizetype(version.size()));
    about_text_ = about.toUtf8();
    refresh_title();
    if (has_title) set_document_title(title_);
    if (rebuild_menus) rebuild_menus(true);
    // The items that name the application (its help, its about text).
    if (texts_changed) texts_changed();
    prepare_frame();
    update_views();
    return true;
}

void VKDoc::prepare_frame() {
    if (frame == nullptr || view == nullptr) return;
    int32_t options = 0;
    // Without an options record, has_record is false, and the toolbar is hidden and the frame
    // fixed as if both bits were set.
    const bool has_record = port_.instance_options(instance_id_, &options);
    if (toolbar != nullptr && (!has_record || (options & kNoToolbar) != 0)) {
        toolbar->hide();
        toolbar->setAllowedAreas(Qt::NoToolBarArea);
    }
    double width = 0, height = 0;
    if (port_.fixed_window_size(instance_id_, &width, &height)) {
        // The frame grows by the gap between the wanted view size and the view's present size. For
        // example, a frame of 800 x 600 around a 780 x 520 view, with a wanted size of 640 x 480,
        // becomes 660 x 560.
        frame->resize(frame->size() + QSize(int(width), int(height)) - view->size());
        fit_to_screen(frame);
    }
    if (!has_record || (options & kNoResize) != 0) {
        // Fixed at the size just reached, the window size included when there was one.
        frame->setFixedSize(frame->size());
        const bool shown = frame->isVisible();
        frame->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        // A changed flag hides a shown window.
        if (shown) frame->show();
    }
}

void VKDoc::update_views() {
    if (view != nullptr) view->update();
}

void VKDoc::RefreshFigures() {
    uint32_t flags = 0;
    // Nothing runs while the engine is busy, or when no flags can be read for the instance.
    if (!wrapper_.has_block() || port_.engine_busy() || !port_.flags_of(instance_id_, &flags))
        return;
    // kNew is cleared on every tick that reads the flags, whether or not a redraw follows.
    port_.clear_flags(instance_id_, AppRuntime::kNew);
    if ((flags & AppRuntime::kRedraw) == 0) return;
    if (port_.redraw(instance_id_) == 0)
        update_views();
    else
        // Its error is shown; drawing again every tick would only fail again.
        port_.clear_flags(instance_id_, AppRuntime::kRedraw);
}

void VKDoc::update_changed_instances() {
    if (!wrapper_.has_block() || port_.engine_busy()) return;
    // Starting from -1, next_changed yields each changed instance in turn until it returns a
    // negative id.
    for (int32_t id = port_.next_changed(-1); id >= 0; id = port_.next_changed(id)) {
        // One window shows the one instance of this document.
        if (id != instance_id_ || view == nullptr) continue;
        update_views();
        if (frame != nullptr && frame->isMinimized()) frame->showNormal();
    }
    // New texts count even when the display stayed (a change of language
    // without init records of its own redraws nothing).
    uint32_t flags = 0;
    // Checked apart from the loop, so new texts are taken even when no instance was listed as
    // changed.
    if (port_.flags_of(instance_id_, &flags) && (flags & AppRuntime::kTextsChanged) != 0) {
        update_texts();
        port_.clear_flags(instance_id_, AppRuntime::kTextsChanged);
    }
}

void VKDoc::refresh_title() {
    std::string text;
    if (wrapper_.has_block() && port_.instance_text(instance_id_, 't', &text) == 0)
        title_ = cut_between_characters(QString::fromUtf8(text.data(), qsizetype(text.size())),
                                        kTitleUnits);
    else
        title_.clear();
}

void VKDoc::store_language() {
    std::vector<RuntimePort::MenuStep> languages;
    // When the languages menu cannot be listed, or no entry is checked, the stored language stays
    // as it was.
    if (port_.menu_steps(RuntimePort::MenuList::languages, &languages) != 0) return;
    for (const RuntimePort::MenuStep& language : languages)
        if ((port_.entry_state(language.position, 0, nullptr) & kEntryChecked) != 0) {
            open_settings()->setValue(kLanguageKey, QString::fromStdString(language.title));
            return;
        }
}

void VKDoc::apply_stored_language() {
    if (instance_id_ < 0) return;
    // An empty stored name, or one matching no entry, leaves the application's own language in
    // place.
    const QString stored = settings_text(*open_settings(), kLanguageKey, QString());
    if (stored.isEmpty()) return;
    std::vector<RuntimePort::MenuStep> languages;
    if (port_.menu_steps(RuntimePort::MenuList::languages, &languages) != 0) return;
    for (const RuntimePort::MenuStep& language : languages)
        if (QString::fromStdString(language.title) == stored) {
            // Runs process_flags after a successful switch, so the flags the change raised are
            // handled at once.
            if (port_.set_language(language.position) == 0) port_.process_flags();
            return;
        }
}

void VKDoc::update_texts() {
    store_language();
    if (rebuild_menus) rebuild_menus(false);
    refresh_title();
    set_document_title(title_);
    // New texts alone are nothing to save: what changed them marks.
    if (texts_changed) texts_changed();
}

bool VKDoc::reset_enabled() const {
    return wrapper_.has_block() && port_.has_header_record(instance_id_);
}

bool VKDoc::reset_data() {
    // Each step runs only if the previous one returned 0: the select (or start error when there is
    // no block), then init.
    int st = wrapper_.has_block() ? port_.select_instance(instance_id_) : wrapper_.start_error();
    if (st == 0) st = port_.init();
    if (st == 0) {
        port_.process_flags();
        // A reset document counts as unmodified, so set_modified(false) follows the redraw.
        port_.redraw(instance_id_);
        update_views();
        set_modified(false);
        return true;
    }
    // The handler's error with where it happened, else the status's text.
    QString text = wrapper_.take_error_output();
    // Each fallback is used only when the text before it came back empty, ending at a fixed
    // string.
    if (text.isEmpty()) text = QString::fromStdString(port_.error_text(st));
    if (text.isEmpty()) text = QStringLiteral("Reset error");
    message(text);
    return false;
}

void VKDoc::set_document_title(const QString& title) {
    document_title_ = title;
    // Qt replaces "[*]" with its modified mark only while setWindowModified is on, which
    // set_modified sets.
    if (frame != nullptr) frame->setWindowTitle(title + QStringLiteral("[*]"));
    emit title_changed(title);
}

void VKDoc::set_modified(bool on) {
    modified_ = on;
    if (frame != nullptr) frame->setWindowModified(on);
}
