// The desktop's knowledge of VK files (.vk) and VK data files (.vkd) and of
// the application, in the user's XDG folders: a MIME package naming both
// types with their globs, comments and icons, the types' icons in the
// hicolor theme, and for each packaged application a desktop entry of its
// own (its executable, its name, its icon, its window class). Start-up
// writes what is missing, command 10103 everything again.
//
// No entry claims the types: an application runs what is appended to it
// and reads no file from its command line, so its entry offers to open
// none, and nothing here touches the user's default applications. An entry
// that an earlier version shared between all applications, with their
// defaults, is taken away. Nothing here stops on a folder it cannot write:
// the answer is false.
#pragma once

#include <QString>

// Where registrations go: the writable data and configuration folders
// ($XDG_DATA_HOME, $XDG_CONFIG_HOME as QStandardPaths reports them).
struct XdgFolders {
    QString data_home;
    QString config_home;
    static XdgFolders current();
};

// A document type. No MIME type (null) leaves the package and the icon
// out; icon index 0 leaves the icon out.
struct FileType {
    const char* description;
    const char* prog_id;
    const char* extension; // with its point
    const char* mime_type;
    int icon_index;
};
extern const FileType kVkFileType;  // "Velkorn.VKFile", ".vk"
extern const FileType kVkdFileType; // "Velkorn.VKDFile", ".vkd"

// The MIME package's file name under mime/packages.
inline constexpr char kMimePackageName[] = "velkorn-runtime.xml";
// The entry an earlier version shared between every application.
inline constexpr char kSharedEntryName[] = "velkorn-runtime.desktop";

// An application as its desktop entry names it.
struct AppEntry {
    QString exe;      // the executable's path
    QString name;     // what menus show: the application's title
    QString wm_class; // its windows' class (StartupWMClass)
    QString key;      // application_key: which application, wherever it lies
    // "velkorn-", the executable's base name, letters, digits, '-' and '_'
    // kept and anything else made '-', then a dash and the key when there
    // is one: the entry's file name without ".desktop", and its icon's name.
    QString id() const;
};

// Registers the type: its icon, its package entry, the MIME database. Each
// step only after the one before succeeded; true when all did.
bool register_file_type(const FileType& type, const XdgFolders& folders = XdgFolders::current());
// Whether the package names the type (start-up registers it only when
// not).
bool file_type_registered(const FileType& type, const XdgFolders& folders = XdgFolders::current());
// Whether the VK file type's registration is there and the application's
// entry runs its executable exactly.
bool registration_matches(const AppEntry& app, const XdgFolders& folders = XdgFolders::current());

// The application's own entry and icon.
bool register_app_path(const AppEntry& app, const XdgFolders& folders = XdgFolders::current());
bool app_path_registered(const AppEntry& app, const XdgFolders& folders = XdgFolders::current());
bool app_path_matches(const AppEntry& app, const XdgFolders& folders = XdgFolders::current());

// Start-up: the shared entry of an earlier version and the defaults that
// name it go, and so does the entry an earlier version named after the
// executable alone when it runs this one; each type that is not
// registered, then the application's entry when missing or when it runs
// another path (the application moved), are written.
void register_missing_file_types(const AppEntry& app,
                                 const XdgFolders& folders = XdgFolders::current());

// Command 10103, for the menus: checked when the registration matches the
// executable or its canonical path, enabled when it does not; running it
// registers both types and the application's entry again.
inline constexpr int kRegisterFileTypesCommand = 10103;
bool file_types_command_checked(const AppEntry& app,
                                const XdgFolders& folders = XdgFolders::current());
bool file_types_command_enabled(const AppEntry& app,
                                const XdgFolders& folders = XdgFolders::current());
void run_file_types_command(const AppEntry& app, const XdgFolders& folders = XdgFolders::current());
