// File types on the XDG desktop. Every file is written whole through
// QSaveFile, so that a failure leaves the old one; the MIME package and the
// desktop entry are read back to merge in the other type's lines, and
// mimeapps.list, which other programs share, changes by one line. Tools
// run with an argument list, never through a shell.
#include "shell/file_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <string>
#include <vector>

#include "shell/xdg_keyfile.h"

const FileType kVkFileType = {"Velkorn VK File", "Velkorn.VKFile", ".vk", "application/x-velkorn",
                              1};
const FileType kVkdFileType = {"Velkorn VKD File", "Velkorn.VKDFile", ".vkd",
                               "application/x-velkorn-data", 2};

namespace {

constexpr char kEntryGroup[] = "Desktop Entry";
constexpr char kDefaultsGroup[] = "Default Applications";
constexpr int kIconSize = 48;

struct MimeEntry {
    QString type, comment, glob, icon;
    bool operator==(const MimeEntry&) const = default;
};

QString desktop_entry_path(const XdgFolders& f) {
    return f.data_home + "/applications/" + kDesktopEntryName;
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

MimeEntry expected_entry(const FileType& type) {
    return {QString::fromUtf8(type.mime_type), QString::fromUtf8(type.description),
            "*" + QString::fromUtf8(type.extension),
            type.icon_index > 0 ? icon_name(type) : QString()};
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::string key_value(const QString& path, const char* group, const char* key) {
    std::string value;
    const QByteArray text = read_file(path);
    return keyfile_get(text.toStdString(), group, key, &value) ? value : std::string();
}

// The ';'-separated list of a key (its last ';' optional).
QStringList key_list(const QString& path, const char* group, const char* key) {
    return QString::fromStdString(key_value(path, group, key)).split(';', Qt::SkipEmptyParts);
}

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
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) return true;
    QProcess process;
    process.setProgram(program);
    process.setArguments({folder});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The desktop entry for exe with these MIME types.
bool write_desktop_entry(const QString& exe, const QStringList& mime_types,
                         const XdgFolders& folders) {
    std::string text = std::string("[") + kEntryGroup + "]\n";
    text += "Type=Application\n";
    text += "Name=Velkorn\n";
    text += "Exec=" + desktop_exec_value(exe.toStdString()) + "\n";
    text += "Terminal=false\n";
    if (!mime_types.isEmpty())
        text += "MimeType=" + (mime_types.join(';') + ';').toStdString() + "\n";
    if (!write_file(desktop_entry_path(folders), QByteArray::fromStdString(text))) return false;
    run_tool("update-desktop-database", folders.data_home + "/applications");
    return true;
}

QStringList entry_mime_types(const XdgFolders& folders) {
    return key_list(desktop_entry_path(folders), kEntryGroup, "MimeType");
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
    painter.setBrush(type.icon_index == 1 ? QColor(40, 90, 170) : QColor(40, 140, 80));
    painter.drawRect(QRectF(12, 24, 24, 14));
    painter.end();
    const QString path = icon_path(type, folders);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

bool set_default_application(const FileType& type, const XdgFolders& folders) {
    const QString path = mimeapps_path(folders);
    const std::string text = keyfile_set(read_file(path).toStdString(), kDefaultsGroup,
                                         type.mime_type, kDesktopEntryName);
    return write_file(path, QByteArray::fromStdString(text));
}

bool runs_exe(const QString& exe, const XdgFolders& folders) {
    std::vector<std::string> arguments;
    return desktop_exec_split(key_value(desktop_entry_path(folders), kEntryGroup, "Exec"),
                              &arguments) &&
           !arguments.empty() && arguments[0] == exe.toStdString();
}

// exe, or its canonical path when it has one.
template <typename Check> bool for_exe_or_canonical(const QString& exe, Check check) {
    if (check(exe)) return true;
    const QString canonical = QFileInfo(exe).canonicalFilePath();
    return !canonical.isEmpty() && canonical != exe && check(canonical);
}

} // namespace

XdgFolders XdgFolders::current() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

bool register_file_type(const FileType& type, const QString& exe, const XdgFolders& folders) {
    QStringList mime_types = entry_mime_types(folders);
    const bool has_mime = type.mime_type != nullptr && type.mime_type[0] != 0;
    if (has_mime && !mime_types.contains(type.mime_type)) mime_types << type.mime_type;
    if (!write_desktop_entry(exe, mime_types, folders)) return false;
    if (!has_mime) return true;
    if (type.icon_index > 0 && !write_icon(type, folders)) return false;
    if (!add_to_package(type, folders)) return false;
    if (!run_tool("update-mime-database", mime_folder(folders))) return false;
    return set_default_application(type, folders);
}

bool file_type_registered(const FileType& type, const XdgFolders& folders) {
    if (type.mime_type == nullptr || type.mime_type[0] == 0)
        return QFileInfo::exists(desktop_entry_path(folders));
    if (entry_mime_types(folders).contains(type.mime_type)) return true;
    for (const MimeEntry& e : read_package(folders))
        if (e.type == type.mime_type) return true;
    return false;
}

bool registration_matches(const QString& exe, const XdgFolders& folders) {
    const FileType& type = kVkFileType;
    bool in_package = false;
    for (const MimeEntry& e : read_package(folders))
        in_package = in_package || e == expected_entry(type);
    const QStringList defaults = key_list(mimeapps_path(folders), kDefaultsGroup, type.mime_type);
    return in_package && runs_exe(exe, folders) &&
           entry_mime_types(folders).contains(type.mime_type) && !defaults.isEmpty() &&
           defaults.first() == kDesktopEntryName && QFileInfo::exists(icon_path(type, folders));
}

bool register_app_path(const QString& exe, const XdgFolders& folders) {
    return write_desktop_entry(exe, entry_mime_types(folders), folders);
}

bool app_path_registered(const XdgFolders& folders) {
    return !key_value(desktop_entry_path(folders), kEntryGroup, "Exec").empty();
}

bool app_path_matches(const QString& exe, const XdgFolders& folders) {
    return runs_exe(exe, folders);
}

void register_missing_file_types(const QString& exe, const XdgFolders& folders) {
    for (const FileType* type : {&kVkFileType, &kVkdFileType})
        if (!file_type_registered(*type, folders)) register_file_type(*type, exe, folders);
    if (!app_path_registered(folders)) register_app_path(exe, folders);
}

bool file_types_command_checked(const QString& exe, const XdgFolders& folders) {
    return for_exe_or_canonical(
               exe, [&](const QString& e) { return registration_matches(e, folders); }) &&
           for_exe_or_canonical(exe,
                                [&](const QString& e) { return app_path_matches(e, folders); });
}

bool file_types_command_enabled(const QString& exe, const XdgFolders& folders) {
    return !file_types_command_checked(exe, folders);
}

void run_file_types_command(const QString& exe, const XdgFolders& folders) {
    register_file_type(kVkFileType, exe, folders);
    register_file_type(kVkdFileType, exe, folders);
    register_app_path(exe, folders);
}
