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

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void write(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
}

class FileTypes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        folders_ = {root_.path() + "/data", root_.path() + "/config"};
        exe_ = root_.path() + "/Velkorn Runtime/ozm-shell";
        write(exe_, "#!/bin/sh\n", true);
    }
    QString desktop_entry() const {
        return folders_.data_home + "/applications/" + kDesktopEntryName;
    }
    QString package() const { return folders_.data_home + "/mime/packages/" + kMimePackageName; }
    QString mimeapps() const { return folders_.config_home + "/mimeapps.list"; }

    QTemporaryDir root_;
    XdgFolders folders_;
    QString exe_;
};

TEST_F(FileTypes, RegistrationWritesEveryFileExactly) {
    write(mimeapps(), "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                      "[Default Applications]\ntext/html=firefox.desktop\n");
    ASSERT_TRUE(register_file_type(kVkFileType, exe_, folders_));
    ASSERT_TRUE(register_file_type(kVkdFileType, exe_, folders_));
    EXPECT_EQ(contents(desktop_entry()),
              "[Desktop Entry]\nType=Application\nName=Velkorn\nExec=\"" + exe_.toUtf8() +
                  "\" %f\nTerminal=false\n"
                  "MimeType=application/x-velkorn;application/x-velkorn-data;\n");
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
    EXPECT_EQ(contents(mimeapps()), "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                                    "[Default Applications]\ntext/html=firefox.desktop\n"
                                    "application/x-velkorn=velkorn-runtime.desktop\n"
                                    "application/x-velkorn-data=velkorn-runtime.desktop\n");
    for (const char* icon : {"application-x-velkorn", "application-x-velkorn-data"}) {
        const QImage image(folders_.data_home + "/icons/hicolor/48x48/mimetypes/" + icon + ".png");
        EXPECT_EQ(image.size(), QSize(48, 48)) << icon;
    }
    // Registering again changes nothing.
    const QByteArray package_before = contents(package());
    ASSERT_TRUE(register_file_type(kVkFileType, exe_, folders_));
    EXPECT_EQ(contents(package()), package_before);
}

// The desktop's own tools: the MIME database names both types, and the
// desktop entry passes the validator for a path that needs every escape.
TEST_F(FileTypes, TheDesktopReadsTheRegistration) {
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "no update-mime-database here";
    // Where QStandardPaths, and so the MIME database, looks.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folders_.data_home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folders_.config_home));
    const XdgFolders current = XdgFolders::current();
    EXPECT_EQ(current.data_home, folders_.data_home);
    EXPECT_EQ(current.config_home, folders_.config_home);
    run_file_types_command(exe_);
    EXPECT_TRUE(QFile::exists(folders_.data_home + "/mime/mime.cache"));
    QMimeDatabase db;
    EXPECT_EQ(db.mimeTypeForFile("a.vk", QMimeDatabase::MatchExtension).name(),
              "application/x-velkorn");
    EXPECT_EQ(db.mimeTypeForFile("b.vkd", QMimeDatabase::MatchExtension).name(),
              "application/x-velkorn-data");
}

TEST_F(FileTypes, TheDesktopEntryValidatesForAnAwkwardPath) {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty()) GTEST_SKIP() << "no desktop-file-validate here";
    const QString exe = root_.path() + "/50% \"quoted\" $x `y` \\z/ozm-shell";
    write(exe, "#!/bin/sh\n", true);
    run_file_types_command(exe, folders_);
    QProcess process;
    process.start(validator, {desktop_entry()});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray said = process.readAllStandardOutput() + process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("error")) << said.toStdString();
    EXPECT_TRUE(app_path_matches(exe, folders_));
    EXPECT_TRUE(file_types_command_checked(exe, folders_));
}

// Registered: checked and disabled. Moved: enabled again, while start-up
// still finds the types registered and rewrites nothing. The canonical
// path counts as the executable's.
TEST_F(FileTypes, CommandStateFollowsTheExecutable) {
    for (const FileType* type : {&kVkFileType, &kVkdFileType})
        EXPECT_FALSE(file_type_registered(*type, folders_));
    EXPECT_FALSE(app_path_registered(folders_));
    EXPECT_TRUE(file_types_command_enabled(exe_, folders_));
    register_missing_file_types(exe_, folders_);
    EXPECT_TRUE(registration_matches(exe_, folders_));
    EXPECT_TRUE(file_types_command_checked(exe_, folders_));
    EXPECT_FALSE(file_types_command_enabled(exe_, folders_));
    ASSERT_TRUE(QFile::link(QFileInfo(exe_).absolutePath(), root_.path() + "/link"));
    EXPECT_TRUE(file_types_command_checked(root_.path() + "/link/ozm-shell", folders_));

    const QString moved = root_.path() + "/moved/ozm-shell";
    QDir().mkpath(root_.path() + "/moved");
    ASSERT_TRUE(QFile::rename(exe_, moved));
    EXPECT_FALSE(file_types_command_checked(moved, folders_));
    EXPECT_TRUE(file_types_command_enabled(moved, folders_));
    const QByteArray entry = contents(desktop_entry());
    const QByteArray package_before = contents(package());
    register_missing_file_types(moved, folders_);
    EXPECT_EQ(contents(desktop_entry()), entry);
    EXPECT_EQ(contents(package()), package_before);
    EXPECT_TRUE(app_path_matches(exe_, folders_));
    run_file_types_command(moved, folders_);
    EXPECT_TRUE(file_types_command_checked(moved, folders_));
}

TEST_F(FileTypes, WithoutAMimeTypeNothingNamesOne) {
    const FileType plain = {"Plain File", "Velkorn.Plain", ".vkp", nullptr, 1};
    ASSERT_TRUE(register_file_type(plain, exe_, folders_));
    EXPECT_TRUE(file_type_registered(plain, folders_));
    EXPECT_FALSE(QFile::exists(package()));
    EXPECT_FALSE(QFile::exists(mimeapps()));
    EXPECT_FALSE(contents(desktop_entry()).contains("MimeType"));
    EXPECT_FALSE(QDir(folders_.data_home + "/icons").exists());
}

// A data folder that cannot be made: every answer false, start-up goes on.
TEST_F(FileTypes, AnUnwritableFolderIsNoRegistration) {
    write(root_.path() + "/blocked", "a file where a folder should be");
    const XdgFolders blocked = {root_.path() + "/blocked/data", root_.path() + "/blocked/config"};
    EXPECT_FALSE(register_file_type(kVkFileType, exe_, blocked));
    EXPECT_FALSE(register_app_path(exe_, blocked));
    register_missing_file_types(exe_, blocked);
    run_file_types_command(exe_, blocked);
    EXPECT_FALSE(file_type_registered(kVkFileType, blocked));
    EXPECT_TRUE(file_types_command_enabled(exe_, blocked));
}

} // namespace
