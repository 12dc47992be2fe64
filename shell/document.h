// The document: the application appended to the executable, restored into
// the wrapper's block and shown in the window. It refreshes the view when
// the runtime flags an instance, takes new texts and menus when they
// change, resets the application on request, and when it goes it closes
// the instance and keeps the engine's number format in the settings. The
// language shown is kept there too, for the next start.
//
// A restore that fails leaves its block partly overwritten: every attempt,
// the first after a failure included, starts on a fresh block.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QMainWindow;
class QToolBar;
class QWidget;
class RuntimePort;
class VKWin;

class VKDoc : public QObject {
    Q_OBJECT
public:
    explicit VKDoc(VKWin& wrapper, QObject* parent = nullptr);
    ~VKDoc() override;

    // Where the application is appended: the running executable unless a
    // test says otherwise.
    QString executable;
    // Asked for another file when the application cannot be restored (once
    // the message said why): its path, or empty to give up. By default a
    // file dialog.
    std::function<QString()> choose_file;
    // Shows a message to the user (unset: a box on the frame).
    std::function<void(const QString& text)> show_message;
    // The window, once it exists (either may stay null).
    QMainWindow* frame = nullptr;
    QWidget* view = nullptr;
    QToolBar* toolbar = nullptr;
    // The menus built again from the application (and the menu bar too).
    std::function<void(bool menu_bar)> rebuild_menus;
    // The about and help windows take the new texts.
    std::function<void()> texts_changed;

    // Restores the application and prepares the window; false when there is
    // none: the file was unreadable or damaged, said so, and no other file
    // was chosen.
    bool LoadEmbeddedApp();
    // The 10 ms refresh: redraws an instance that asked for it.
    void RefreshFigures();
    // After handlers ran: shows each instance whose display changed, and
    // takes its texts when they changed.
    void update_changed_instances();
    void refresh_title();
    void update_texts();
    // Reset Data: the application initialised again; false (with a message
    // box) when that fails.
    bool reset_data();
    bool reset_enabled() const;

    int32_t instance_id() const { return instance_id_; }
    const QString& title() const { return title_; }
    // The document title shown in the frame's caption (title_changed).
    void set_document_title(const QString& title);
    const QString& document_title() const { return document_title_; }
    bool modified() const { return modified_; }
    void set_modified(bool on);
    // The title, the application's name and its version, one a line (UTF-8).
    const QByteArray& about_text() const { return about_text_; }

signals:
    void title_changed(const QString& title);

private:
    int load_from(const QString& path, bool fresh);
    void message(const QString& text);
    // Why an application did not restore for want of memory, and how to
    // give it more.
    QString out_of_memory_text(const QString& shown) const;
    void prepare_frame();
    void update_views();
    // The language last shown is kept in the settings by its name, and
    // shown again at the next start.
    void store_language();
    void apply_stored_language();

    VKWin& wrapper_;
    // The wrapper's port: the document calls the runtime through it alone.
    RuntimePort& port_;
    int32_t instance_id_ = -1;
    QString title_;
    QString document_title_;
    bool modified_ = false;
    QByteArray about_text_;
};

// The longest prefix of a text of at most `units` UTF-16 units that does
// not split a surrogate pair.
QString cut_between_characters(const QString& text, int units);
