// The file types in temporary XDG folders: the files written, what the
// desktop's own tools make of them, and the states of command 10103 as the
// executable moves.
#include "shell/file_types.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/shell/qt_app.h"

namespace {

// Returns the file's bytes, or the marker "(missing)" when it cannot be opened, so a comparison
// against expected contents (even empty ones) fails with a readable value instead of passing.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Parent folders are made first because QFile does not create them. The ASSERT_TRUE only returns
// from this helper on failure, so the calling test goes on. The executable flag adds owner-execute
// to the permissions the file already has.
void write(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Each test gets a fresh temporary root with its own XDG data and config homes, and every
// registration call below is handed these folders explicitly.
class FileTypes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // The first path becomes data_home and the second config_home, which desktop_entry,
        // package and mimeapps rely on.
        folders_ = {root_.path() + "/data", root_.path() + "/config"};
        // The folder name holds a space, so the Exec line of the desktop entry has to quote the
        // path.
        app_.exe = root_.path() + "/Velkorn Runtime/ozm-demo";
        app_.name = "Measurements";
        app_.wm_class = "ozm-demo";
        // The executable must really exist, because later tests link to its folder and rename it.
        write(app_.exe, "#!/bin/sh\n", true);
    }
    // The desktop entry is named after the application's id, so two applications with different
    // ids never share a file.
    QString desktop_entry(const AppEntry& app) const {
        return folders_.data_home + "/applications/" + app.id() + ".desktop";
    }
    QString package() const { return folders_.data_home + "/mime/packages/" + kMimePackageName; }
    QString mimeapps() const { return folders_.config_home + "/mimeapps.list"; }

    QTemporaryDir root_;
    XdgFolders folders_;
    AppEntry app_;
};

// A mimeapps list already holds the user's associations and defaults; registration must leave it
// byte for byte as it was.
TEST_F(FileTypes, RegistrationWritesEveryFileExactly) {
    const QByteArray others = "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                              "[Default Applications]\ntext/html=firefox.desktop\n";
    write(mimeapps(), others);
    ASSERT_TRUE(register_file_type(kVkFileType, folders_));
    ASSERT_TRUE(register_file_type(kVkdFileType, folders_));
    ASSERT_TRUE(register_app_path(app_, folders_));
    // The id "velkorn-ozm-demo" names the entry file, its Icon key and the apps icon checked
    // below.
    EXPECT_EQ(app_.id(), "velkorn-ozm-demo");
    // The application's own entry: it opens no file, so it names no type.
    EXPECT_EQ(contents(desktop_entry(app_)),
              "[Desktop Entry]\nType=Application\nName=Measurements\n"
              "Comment=Measurements on the Velkorn runtime\nExec=\"" +
                  app_.exe.toUtf8() +
                  "\"\nIcon=velkorn-ozm-demo\nCategories=Education;Science;\n"
                  "StartupWMClass=ozm-demo\nTerminal=false\n");
    // Both types go into one package, in the order they were registered, and each icon name is the
    // MIME type with the slash turned into a dash, e.g. application/x-velkorn becomes
    // application-x-velkorn.
    EXPECT_EQ(contents(package()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-velkorn\">\n"
              "    <comment>Velkorn VK File</comment>\n"
              "    <icon name=\"application-x-velkorn\"/>\n"
              "    <glob pattern=\"*.vk\"/>\n"
              "  </mime-type>\n"
              "  <mime-type type=\"application/x-velkorn-data\">\n"
              "    <comment>Velkorn VKD File</comment>\n"
              "    <icon name=\"application-x-velkorn-data\"/>\n"
              "    <glob pattern=\"*.vkd\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    EXPECT_EQ(contents(mimeapps()), others) << "the user's defaults are the user's";
    // Three 48x48 PNGs in the hicolor theme: one per MIME type and one for the application.
    for (const char* icon : {"mimetypes/application-x-velkorn",
                             "mimetypes/application-x-velkorn-data", "apps/velkorn-ozm-demo"}) {
        const QImage image(folders_.data_home + "/icons/hicolor/48x48/" + icon + ".png");
        EXPECT_EQ(image.size(), QSize(48, 48)) << icon;
    }
    // Registering again changes nothing.
    const QByteArray package_before = contents(package());
    // A second registration of an already registered type has to produce identical bytes.
    ASSERT_TRUE(register_file_type(kVkFileType, folders_));
    EXPECT_EQ(contents(package()), package_before);
}

// Each packaged application has its entry; the entry an earlier version
// shared, and the defaults that sent every VK file to it, go; other
// defaults stay.
TEST_F(FileTypes, EachApplicationItsOwnEntryAndNoSharedOne) {
    // The shared entry an earlier version wrote, with an Exec that takes a file argument.
    write(folders_.data_home + "/applications/" + kSharedEntryName,
          "[Desktop Entry]\nType=Application\nName=Velkorn\nExec=/old/app %f\n");
    // Only defaults naming velkorn-runtime.desktop are affected: the VK line goes entirely, the
    // VKD line keeps mine.desktop, and the text/html line stays.
    write(mimeapps(), "[Default Applications]\ntext/html=firefox.desktop\n"
                      "application/x-velkorn=velkorn-runtime.desktop\n"
                      "application/x-velkorn-data=mine.desktop;velkorn-runtime.desktop;\n");
    AppEntry other = app_;
    other.exe = root_.path() + "/bin/Spin app";
    other.name = "Spinner";
    other.wm_class = "Spin app";
    // Both applications run the same start-up routine; the second must not undo the first's entry.
    register_missing_file_types(app_, folders_);
    register_missing_file_types(other, folders_);
    EXPECT_FALSE(QFile::exists(folders_.data_home + "/applications/" + kSharedEntryName));
    EXPECT_EQ(contents(mimeapps()), "[Default Applications]\ntext/html=firefox.desktop\n"
                                    "application/x-velkorn-data=mine.desktop;\n");
    // The space in "Spin app" becomes a dash in the id.
    EXPECT_EQ(other.id(), "velkorn-Spin-app");
    EXPECT_TRUE(app_path_matches(app_, folders_));
    EXPECT_TRUE(app_path_matches(other, folders_));
    EXPECT_TRUE(contents(desktop_entry(other)).contains("Name=Spinner\n"));
    EXPECT_TRUE(contents(desktop_entry(app_)).contains("Name=Measurements\n"));
}

// The desktop's own tools: the MIME database names both types, and the
// desktop entry passes the validator for a path that needs every escape.
TEST_F(FileTypes, TheDesktopReadsTheRegistration) {
    // The test needs the real MIME tool, so it is skipped where that is not installed.
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "no update-mime-database here";
    // Where QStandardPaths, and so the MIME database, looks.
    const QByteArray data_before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(folders_.data_home));
    // XdgFolders::current reads the environment, so it must now report the temporary data home.
    const XdgFolders current = XdgFolders::current();
    EXPECT_EQ(current.data_home, folders_.data_home);
    run_file_types_command(app_, current);
    // mime.cache appearing shows update-mime-database was run over this data home.
    EXPECT_TRUE(QFile::exists(folders_.data_home + "/mime/mime.cache"));
    // MatchExtension lets the database answer from the file name alone; neither file has to exist.
    QMimeDatabase db;
    EXPECT_EQ(db.mimeTypeForFile("a.vk", QMimeDatabase::MatchExtension).name(),
              "application/x-velkorn");
    EXPECT_EQ(db.mimeTypeForFile("b.vkd", QMimeDatabase::MatchExtension).name(),
              "application/x-velkorn-data");
    qputenv("XDG_DATA_HOME", data_before);
}

// The path holds a percent sign, double quotes, a dollar, a backtick, a backslash and spaces, and
// the name holds a newline, a semicolon, a backslash and a tab, each of which the desktop entry
// must escape.
TEST_F(FileTypes, TheDesktopEntryValidatesForAnAwkwardPathAndName) {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty()) GTEST_SKIP() << "no desktop-file-validate here";
    AppEntry app = app_;
    app.exe = root_.path() + "/50% \"quoted\" $x `y` \\z/ozm app";
    app.name = "Two\nlines;\\ and a tab\t";
    write(app.exe, "#!/bin/sh\n", true);
    run_file_types_command(app, folders_);
    QProcess process;
    process.start(validator, {desktop_entry(app)});
    // Gives the validator up to 30 seconds before the test fails.
    ASSERT_TRUE(process.waitForFinished(30000));
    // Both streams are joined because the validator may report on either.
    const QByteArray said = process.readAllStandardOutput() + process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
    // A zero exit is not enough: any "error" in the output also fails.
    EXPECT_FALSE(said.contains("error")) << said.toStdString();
    EXPECT_TRUE(app_path_matches(app, folders_));
    EXPECT_TRUE(file_types_command_checked(app, folders_));
}

// Registered: checked and disabled. Moved: enabled again, and start-up
// points the application's entry at where it is now, while it finds the
// types registered and rewrites their package. The canonical path counts as
// the executable's.
TEST_F(FileTypes, CommandStateFollowsTheExecutable) {
    // On clean folders neither type is registered and the command is offered, unchecked.
    for (const FileType* type : {&kVkFileType, &kVkdFileType})
        EXPECT_FALSE(file_type_registered(*type, folders_));
    EXPECT_FALSE(app_path_registered(app_, folders_));
    EXPECT_TRUE(file_types_command_enabled(app_, folders_));
    register_missing_file_types(app_, folders_);
    EXPECT_TRUE(registration_matches(app_, folders_));
    EXPECT_TRUE(file_types_command_checked(app_, folders_));
    EXPECT_FALSE(file_types_command_enabled(app_, folders_));
    // A symlink to the executable's folder; reaching the same file through it must still count as
    // registered.
    ASSERT_TRUE(QFile::link(QFileInfo(app_.exe).absolutePath(), root_.path() + "/link"));
    AppEntry linked = app_;
    linked.exe = root_.path() + "/link/ozm-demo";
    EXPECT_TRUE(file_types_command_checked(linked, folders_));

    AppEntry moved = app_;
    moved.exe = root_.path() + "/moved/ozm-demo";
    QDir().mkpath(root_.path() + "/moved");
    // After the move, the registered entry points at a path that no longer holds the executable.
    ASSERT_TRUE(QFile::rename(app_.exe, moved.exe));
    EXPECT_FALSE(file_types_command_checked(moved, folders_));
    EXPECT_TRUE(file_types_command_enabled(moved, folders_));
    // Snapshots taken before start-up runs again, to show which file it rewrites.
    const QByteArray entry = contents(desktop_entry(app_));
    const QByteArray package_before = contents(package());
    // Start-up rewrites the entry for the new path but leaves the package bytes as they were.
    register_missing_file_types(moved, folders_);
    EXPECT_NE(contents(desktop_entry(app_)), entry);
    EXPECT_EQ(contents(package()), package_before);
    EXPECT_TRUE(app_path_matches(moved, folders_));
    EXPECT_TRUE(file_types_command_checked(moved, folders_));
}

// Two applications packed into executables of the same file name, in two
// folders: each has its own entry (keyed by what is appended), running its
// own executable; the entry an earlier version named after the file name
// alone goes when it ran one of them.
TEST_F(FileTypes, ApplicationsOfTheSameFileNameHaveAnEntryEach) {
    // Registered with no key, so its entry is named after the file name alone, as an earlier
    // version named it.
    AppEntry unkeyed = app_;
    register_app_path(unkeyed, folders_);
    AppEntry first = app_;
    // A key is appended to the id, so two executables of the same file name get different entries.
    first.key = "0123456789ab";
    AppEntry second = app_;
    second.exe = root_.path() + "/other/ozm-demo";
    second.name = "Spinner";
    second.key = "ba9876543210";
    write(second.exe, "#!/bin/sh\n", true);
    register_missing_file_types(first, folders_);
    register_missing_file_types(second, folders_);
    EXPECT_NE(first.id(), second.id());
    EXPECT_TRUE(app_path_matches(first, folders_));
    EXPECT_TRUE(app_path_matches(second, folders_));
    EXPECT_TRUE(contents(desktop_entry(first)).contains("Name=Measurements\n"));
    EXPECT_TRUE(contents(desktop_entry(second)).contains("Name=Spinner\n"));
    // The unkeyed entry ran the same executable as first, so registering first removes it.
    EXPECT_FALSE(QFile::exists(desktop_entry(unkeyed)));
}

TEST_F(FileTypes, WithoutAMimeTypeNothingNamesOne) {
    // A type with a null MIME type registers and reports itself registered, yet writes no package,
    // no mimeapps list and no icons.
    const FileType plain = {"Plain File", "Velkorn.Plain", ".vkp", nullptr, 1};
    ASSERT_TRUE(register_file_type(plain, folders_));
    EXPECT_TRUE(file_type_registered(plain, folders_));
    EXPECT_FALSE(QFile::exists(package()));
    EXPECT_FALSE(QFile::exists(mimeapps()));
    EXPECT_FALSE(QDir(folders_.data_home + "/icons").exists());
}

// A data folder that cannot be made: every answer false, start-up goes on.
TEST_F(FileTypes, AnUnwritableFolderIsNoRegistration) {
    // A plain file named where the data folder's parent should be, so mkpath under it fails.
    write(root_.path() + "/blocked", "a file where a folder should be");
    const XdgFolders blocked = {root_.path() + "/blocked/data", root_.path() + "/blocked/config"};
    EXPECT_FALSE(register_file_type(kVkFileType, blocked));
    EXPECT_FALSE(register_app_path(app_, blocked));
    // Both return nothing; they must simply return without registering anything, and the command
    // stays enabled so the user can retry.
    register_missing_file_types(app_, blocked);
    run_file_types_command(app_, blocked);
    EXPECT_FALSE(file_type_registered(kVkFileType, blocked));
    EXPECT_TRUE(file_types_command_enabled(app_, blocked));
}

} // namespace
