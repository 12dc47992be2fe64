// The desktop's knowledge of VK files (.vk) and VK data files (.vkd), in
// the user's XDG folders: a MIME package naming both types with their globs,
// comments and icons; the desktop entry velkorn-runtime.desktop that opens
// them with this executable; the default application in mimeapps.list; the
// types' icons in the hicolor theme. Start-up registers what is missing,
// command 10103 everything again. Nothing here stops on a folder it cannot
// write: the answer is false.
#pragma once

#include <QString>

// Where registrations go: the writable data and configuration folders
// ($XDG_DATA_HOME, $XDG_CONFIG_HOME as QStandardPaths reports them).
struct XdgFolders {
    QString data_home;
    QString config_home;
    static XdgFolders current();
};

// A document type. No MIME type (null) leaves the package, the default and
// the icon out; icon index 0 leaves the icon out.
struct FileType {
    const char* description;
    const char* prog_id;
    const char* extension; // with its point
    const char* mime_type;
    int icon_index;
};
extern const FileType kVkFileType;  // "Velkorn.VKFile", ".vk"
extern const FileType kVkdFileType; // "Velkorn.VKDFile", ".vkd"

// The desktop entry's file name, also the default application's name.
inline constexpr char kDesktopEntryName[] = "velkorn-runtime.desktop";
// The MIME package's file name under mime/packages.
inline constexpr char kMimePackageName[] = "velkorn-runtime.xml";

// Registers the type for exe (the executable's path): the desktop entry
// (its MIME types gain the type's), the icon, the package entry, the MIME
// database, then the default. Each step only after the one before
// succeeded; true when all did.
bool register_file_type(const FileType& type, const QString& exe,
                        const XdgFolders& folders = XdgFolders::current());
// Whether any part of the type's registration is there (start-up
// registers the type only when not).
bool file_type_registered(const FileType& type, const XdgFolders& folders = XdgFolders::current());
// Whether the VK file type's registration is there for exe exactly.
bool registration_matches(const QString& exe, const XdgFolders& folders = XdgFolders::current());

// The executable's own entry: the desktop entry's Exec (its MIME types
// kept).
bool register_app_path(const QString& exe, const XdgFolders& folders = XdgFolders::current());
bool app_path_registered(const XdgFolders& folders = XdgFolders::current());
bool app_path_matches(const QString& exe, const XdgFolders& folders = XdgFolders::current());

// Start-up: each type that is not registered, then the executable's entry
// when missing.
void register_missing_file_types(const QString& exe,
                                 const XdgFolders& folders = XdgFolders::current());

// Command 10103, for the menus: checked when the registration matches exe
// or its canonical path, enabled when it does not; running it registers
// both types and the executable's entry again.
inline constexpr int kRegisterFileTypesCommand = 10103;
bool file_types_command_checked(const QString& exe,
                                const XdgFolders& folders = XdgFolders::current());
bool file_types_command_enabled(const QString& exe,
                                const XdgFolders& folders = XdgFolders::current());
void run_file_types_command(const QString& exe, const XdgFolders& folders = XdgFolders::current());
