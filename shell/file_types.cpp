// File types and applications on the XDG desktop. Every file is written
// whole through QSaveFile, so that a failure leaves the old one; the MIME
// package is read back to merge in the other type's entry, and
// mimeapps.list, which other programs share, changes only where it names
// the shared entry of an earlier version. Tools run with an argument list,
// never through a shell.
#include "shell/file_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <string>
#include <vector>

#include "shell/xdg_keyfile.h"

// icon_index sets the document icon's band colour in write_icon: 1 is blue, anything else green.
// Any value above 0 makes register_file_type draw an icon and name it in the package entry.
const FileType kVkFileType = {"Velkorn VK File", "Velkorn.VKFile", ".vk", "application/x-velkorn",
                              1};
const FileType kVkdFileType = {"Velkorn VKD File", "Velkorn.VKDFile", ".vkd",
                               "application/x-velkorn-data", 2};

namespace {

constexpr char kEntryGroup[] = "Desktop Entry";
constexpr char kDefaultsGroup[] = "Default Applications";
// The pixel side of every icon written here; it also names the hicolor size folder, so 48 lands in
// icons/hicolor/48x48/.
constexpr int kIconSize = 48;

// One mime-type element of the package as it is read and written here. The defaulted equality lets
// vk_type_matches require every field to match exactly.
struct MimeEntry {
    QString type, comment, glob, icon;
    bool operator==(const MimeEntry&) const = default;
};

QString entry_path(const QString& file_name, const XdgFolders& f) {
    return f.data_home + "/applications/" + file_name;
}
// The file name comes from AppEntry::id, so a keyed and an unkeyed entry for one executable can
// lie side by side.
QString desktop_entry_path(const AppEntry& app, const XdgFolders& f) {
    return entry_path(app.id() + ".desktop", f);
}
QString app_icon_path(const AppEntry& app, const XdgFolders& f) {
    return f.data_home + QString("/icons/hicolor/%1x%1/apps/").arg(kIconSize) + app.id() + ".png";
}
QString mime_folder(const XdgFolders& f) {
    return f.data_home + "/mime";
}
QString package_path(const XdgFolders& f) {
    return mime_folder(f) + "/packages/" + kMimePackageName;
}
QString mimeapps_path(const XdgFolders& f) {
    return f.config_home + "/mimeapps.list";
}
// Document icons are looked up by the MIME type's name, '/' made '-'.
QString icon_name(const FileType& type) {
    return QString::fromUtf8(type.mime_type).replace('/', '-');
}
QString icon_path(const FileType& type, const XdgFolders& f) {
    return f.data_home + QString("/icons/hicolor/%1x%1/mimetypes/").arg(kIconSize) +
           icon_name(type) + ".png";
}

// The package entry this code writes for a type. The glob is '*' before the extension, so ".vk"
// gives "*.vk", and the icon is named only when the type has one.
MimeEntry expected_entry(const FileType& type) {
    return {QString::fromUtf8(type.mime_type), QString::fromUtf8(type.description),
            "*" + QString::fromUtf8(type.extension),
            type.icon_index > 0 ? icon_name(type) : QString()};
}

// A missing or unreadable file reads as empty, which callers treat as holding no entries or keys.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder is made first. QSaveFile replaces the target only on commit, so a failed or short
// write leaves the previous file in place.
bool write_file(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The answer is empty both when the file or key is absent and when the value is empty;
// app_path_registered treats either as unregistered.
std::string key_value(const QString& path, const char* group, const char* key) {
    std::string value;
    const QByteArray text = read_file(path);
    return keyfile_get(text.toStdString(), group, key, &value) ? value : std::string();
}

// The root mime-info is entered, not skipped, and every other top-level element is skipped whole.
// Inside each mime-type only the comment text, glob pattern and icon name are kept, and a later
// glob overwrites an earlier one. An XML error ends the loop with what was read so far.
std::vector<MimeEntry> read_package(const XdgFolders& folders) {
    std::vector<MimeEntry> entries;
    QXmlStreamReader xml(read_file(package_path(folders)));
    while (xml.readNextStartElement()) {
        if (xml.name() == u"mime-info") continue;
        if (xml.name() != u"mime-type") {
            xml.skipCurrentElement();
            continue;
        }
        MimeEntry e;
        e.type = xml.attributes().value("type").toString();
        // The loop walks the mime-type's children until its end. readElementText consumes the
        // comment's end, and skipCurrentElement consumes the end of the others, so the next call
        // sees the next sibling.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"comment") {
                e.comment = xml.readElementText();
                continue;
            }
            if (xml.name() == u"glob") e.glob = xml.attributes().value("pattern").toString();
            if (xml.name() == u"icon") e.icon = xml.attributes().value("name").toString();
            xml.skipCurrentElement();
        }
        entries.push_back(e);
    }
    return entries;
}

// The whole package is rewritten from the entries, dropping any elements and attributes
// read_package did not keep; in each mime-type the icon comes before the glob.
bool write_package(const std::vector<MimeEntry>& entries, const XdgFolders& folders) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement("mime-info");
    xml.writeDefaultNamespace("http://www.freedesktop.org/standards/shared-mime-info");
    for (const MimeEntry& e : entries) {
        xml.writeStartElement("mime-type");
        xml.writeAttribute("type", e.type);
        xml.writeTextElement("comment", e.comment);
        if (!e.icon.isEmpty()) {
            xml.writeEmptyElement("icon");
            xml.writeAttribute("name", e.icon);
        }
        xml.writeEmptyElement("glob");
        xml.writeAttribute("pattern", e.glob);
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return write_file(package_path(folders), bytes);
}

// Every entry of the same type is replaced, so duplicates all take the new values. A new type is
// appended after the others, whose order is kept.
bool add_to_package(const FileType& type, const XdgFolders& folders) {
    std::vector<MimeEntry> entries = read_package(folders);
    const MimeEntry entry = expected_entry(type);
    bool replaced = false;
    for (MimeEntry& e : entries)
        if (e.type == entry.type) {
            e = entry;
            replaced = true;
        }
    if (!replaced) entries.push_back(entry);
    return write_package(entries, folders);
}

// Runs a tool of the desktop's, when it is installed, on one folder.
bool run_tool(const char* name, const QString& folder) {
    // A tool that is not installed counts as success, so registration goes on without it.
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) return true;
    QProcess process;
    process.setProgram(program);
    process.setArguments({folder});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // The wait is at most 60 seconds; a tool still running then is killed and reaped, and the step
    // fails. Only register_file_type passes this result on.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A string value on one line.
std::string one_line(const QString& text) {
    QString line = text;
    // Control characters, the newline included, become spaces so a value cannot begin another
    // line. For example "a\nb" gives "a b" before trimming and desktop_string_value.
    line.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")), QStringLiteral(" "));
    return desktop_string_value(line.trimmed().toStdString());
}

// The application's entry: it starts the executable with no file.
bool write_desktop_entry(const AppEntry& app, const XdgFolders& folders) {
    // A blank name falls back to the executable's file name, so /opt/x/plot gives plot.
    const QString name = app.name.trimmed().isEmpty() ? QFileInfo(app.exe).fileName() : app.name;
    std::string text = std::string("[") + kEntryGroup + "]\n";
    text += "Type=Application\n";
    text += "Name=" + one_line(name) + "\n";
    text += "Comment=" + one_line(name + " on the Velkorn runtime") + "\n";
    text += "Exec=" + desktop_exec_value(app.exe.toStdString()) + "\n";
    // The Icon key is the same id as the PNG that write_app_icon stores under hicolor.
    text += "Icon=" + app.id().toStdString() + "\n";
    text += "Categories=Education;Science;\n";
    text += "StartupWMClass=" + one_line(app.wm_class) + "\n";
    text += "Terminal=false\n";
    // Only a failed write fails; the database tool's result is ignored.
    if (!write_file(desktop_entry_path(app, folders), QByteArray::fromStdString(text)))
        return false;
    run_tool("update-desktop-database", folders.data_home + "/applications");
    return true;
}

// The window's icon when it has one, else a small figure: a framed plot
// with a rising line.
bool write_app_icon(const AppEntry& app, const XdgFolders& folders) {
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon window_icon = QGuiApplication::windowIcon();
    // The window icon is scaled into the whole image. Without one, the fallback plot is drawn in
    // fixed coordinates sized for 48 pixels.
    if (!window_icon.isNull()) {
        window_icon.paint(&painter, image.rect());
    } else {
        painter.setPen(QPen(QColor(80, 80, 80), 1.5));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(3, 5, 42, 38), 4, 4);
        painter.setPen(QPen(QColor(40, 90, 170), 3, Qt::SolidLine, Qt::RoundCap));
        const QPointF line[] = {{9, 36}, {19, 26}, {27, 30}, {39, 13}};
        painter.drawPolyline(line, 4);
    }
    painter.end();
    const QString path = app_icon_path(app, folders);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// A page with a folded corner, its band in the type's colour.
bool write_icon(const FileType& type, const XdgFolders& folders) {
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(8, 2);
    page.lineTo(30, 2);
    page.lineTo(40, 12);
    page.lineTo(40, 46);
    page.lineTo(8, 46);
    page.closeSubpath();
    painter.setPen(QPen(QColor(80, 80, 80), 1.5));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.drawLine(QPointF(30, 2), QPointF(30, 12));
    painter.drawLine(QPointF(30, 12), QPointF(40, 12));
    painter.setPen(Qt::NoPen);
    // Blue for icon_index 1, green otherwise, so the two types' icons differ.
    painter.setBrush(type.icon_index == 1 ? QColor(40, 90, 170) : QColor(40, 140, 80));
    painter.drawRect(QRectF(12, 24, 24, 14));
    painter.end();
    const QString path = icon_path(type, folders);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// The shared entry of an earlier version opened every VK file with
// whichever application ran first: it goes, and so do the defaults that
// name it (other defaults stay).
void forget_shared_entry(const XdgFolders& folders) {
    // The desktop database is rebuilt only when a file was actually removed.
    const QString shared = entry_path(kSharedEntryName, folders);
    if (QFile::exists(shared) && QFile::remove(shared))
        run_tool("update-desktop-database", folders.data_home + "/applications");
    const QString path = mimeapps_path(folders);
    const std::string before = read_file(path).toStdString();
    std::string text = before;
    // For each type, every mention of the shared entry leaves that type's default list, and a list
    // left empty loses its key. For example, "A;S;" with S the shared entry becomes "A;".
    for (const FileType* type : {&kVkFileType, &kVkdFileType}) {
        std::string value;
        if (!keyfile_get(text, kDefaultsGroup, type->mime_type, &value)) continue;
        QStringList names = QString::fromStdString(value).split(';', Qt::SkipEmptyParts);
        if (names.removeAll(kSharedEntryName) == 0) continue;
        text = names.isEmpty() ? keyfile_remove(text, kDefaultsGroup, type->mime_type)
                               : keyfile_set(text, kDefaultsGroup, type->mime_type,
                                             (names.join(';') + ';').toStdString());
    }
    // mimeapps.list is written only when a default changed, so a file that names no shared entry
    // is left as it was.
    if (text != before) write_file(path, QByteArray::fromStdString(text));
}

// This is true only when the entry's Exec splits into exactly one argument equal to exe. An Exec
// with more arguments, or a missing entry, does not match.
bool runs_exe(const AppEntry& app, const QString& exe, const XdgFolders& folders) {
    std::vector<std::string> arguments;
    return desktop_exec_split(key_value(desktop_entry_path(app, folders), kEntryGroup, "Exec"),
                              &arguments) &&
           arguments == std::vector<std::string>{exe.toStdString()};
}

// The VK file type's package entry and icon, exactly.
bool vk_type_matches(const XdgFolders& folders) {
    // This matches only when a package entry equals expected_entry in every field and the icon
    // file exists, so an entry with a changed comment or glob fails.
    const FileType& type = kVkFileType;
    bool in_package = false;
    for (const MimeEntry& e : read_package(folders))
        in_package = in_package || e == expected_entry(type);
    return in_package && QFileInfo::exists(icon_path(type, folders));
}

// exe, or its canonical path when it has one.
template <typename Check> bool for_exe_or_canonical(const QString& exe, Check check) {
    // The path is tried as given, then in its canonical form when that is non-empty and differs. A
    // missing file has an empty canonical path, which skips the second check.
    if (check(exe)) return true;
    const QString canonical = QFileInfo(exe).canonicalFilePath();
    return !canonical.isEmpty() && canonical != exe && check(canonical);
}

// The entry an earlier version named after the executable alone, with its
// icon, when it runs this executable (another application of the same file
// name keeps its own).
void forget_unkeyed_entry(const AppEntry& app, const XdgFolders& folders) {
    // Without a key the two ids coincide, and the entry would remove itself.
    if (app.key.isEmpty()) return;
    AppEntry unkeyed = app;
    unkeyed.key.clear();
    const bool runs_this = for_exe_or_canonical(
        app.exe, [&](const QString& e) { return runs_exe(unkeyed, e, folders); });
    // An unkeyed entry that runs another executable of the same file name keeps its files.
    if (!runs_this) return;
    QFile::remove(desktop_entry_path(unkeyed, folders));
    QFile::remove(app_icon_path(unkeyed, folders));
    run_tool("update-desktop-database", folders.data_home + "/applications");
}

} // namespace

// The user's writable data and config homes, taken from Qt's standard locations.
XdgFolders XdgFolders::current() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

// The id is "velkorn-" plus the executable's file name, with every character other than ASCII
// letters, digits, '-' and '_' made '-'. When there is a key, '-' and the key follow. For example
// "my plot.bin" with key "a1" gives "velkorn-my-plot-bin-a1".
QString AppEntry::id() const {
    QString base = QFileInfo(exe).fileName();
    for (QChar& c : base)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '-' && c != '_') c = '-';
    QString id = QStringLiteral("velkorn-") + base;
    if (!key.isEmpty()) id += QLatin1Char('-') + key;
    return id;
}

bool register_file_type(const FileType& type, const XdgFolders& folders) {
    // A type without a MIME name has nothing to register and counts as done.
    if (type.mime_type == nullptr || type.mime_type[0] == 0) return true;
    // The steps run in this order: icon, package, then database. A failure stops before the later
    // steps, and the database tool's result is the function's result.
    if (type.icon_index > 0 && !write_icon(type, folders)) return false;
    if (!add_to_package(type, folders)) return false;
    return run_tool("update-mime-database", mime_folder(folders));
}

// Only the MIME name is compared, so an outdated entry still counts as registered and
// register_missing_file_types leaves it.
bool file_type_registered(const FileType& type, const XdgFolders& folders) {
    if (type.mime_type == nullptr || type.mime_type[0] == 0) return true;
    for (const MimeEntry& e : read_package(folders))
        if (e.type == type.mime_type) return true;
    return false;
}

// Unlike file_types_command_checked, this compares only against app.exe as given, not its
// canonical path.
bool registration_matches(const AppEntry& app, const XdgFolders& folders) {
    return vk_type_matches(folders) && runs_exe(app, app.exe, folders);
}

// The icon is written first, and a failure there leaves the desktop entry unwritten.
bool register_app_path(const AppEntry& app, const XdgFolders& folders) {
    return write_app_icon(app, folders) && write_desktop_entry(app, folders);
}

// Any entry with a non-empty Exec counts, whatever it runs; app_path_matches checks which
// executable.
bool app_path_registered(const AppEntry& app, const XdgFolders& folders) {
    return !key_value(desktop_entry_path(app, folders), kEntryGroup, "Exec").empty();
}

bool app_path_matches(const AppEntry& app, const XdgFolders& folders) {
    return runs_exe(app, app.exe, folders);
}

// Older entries are cleaned up first. Then only types absent from the package are registered, and
// the application's entry is written only when none runs this executable by either path. Unlike
// run_file_types_command, it never rewrites a present type entry, and its results are ignored.
void register_missing_file_types(const AppEntry& app, const XdgFolders& folders) {
    forget_shared_entry(folders);
    forget_unkeyed_entry(app, folders);
    for (const FileType* type : {&kVkFileType, &kVkdFileType})
        if (!file_type_registered(*type, folders)) register_file_type(*type, folders);
    const bool runs_this =
        for_exe_or_canonical(app.exe, [&](const QString& e) { return runs_exe(app, e, folders); });
    if (!runs_this) register_app_path(app, folders);
}

// Checked means the VK type is exactly as written here and an entry runs this executable; the VKD
// type is not examined.
bool file_types_command_checked(const AppEntry& app, const XdgFolders& folders) {
    // The entry named after the path the application started by may run
    // that path or its canonical one.
    return vk_type_matches(folders) && for_exe_or_canonical(app.exe, [&](const QString& e) {
               return runs_exe(app, e, folders);
           });
}

// The command is offered only while the check above fails.
bool file_types_command_enabled(const AppEntry& app, const XdgFolders& folders) {
    return !file_types_command_checked(app, folders);
}

// Both types and the application's entry are rewritten unconditionally, and failures are not
// reported to the caller.
void run_file_types_command(const AppEntry& app, const XdgFolders& folders) {
    forget_shared_entry(folders);
    register_file_type(kVkFileType, folders);
    register_file_type(kVkdFileType, folders);
    register_app_path(app, folders);
}
