// The message boxes and file dialogs behind IDialogs, answered through the modal seam.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/dialogs/modal_seam.h"
#include "platform/dialogs/qt_dialogs.h"

namespace brimsel {
namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(QtDialogsTest, FilterShowsItsDescriptionAndCarriesItsPatterns) {
    const struct {
        FileFilter filter;
        const char* expected;
    } cases[] = {
        {{"Известные типы", "*.vmd;*.x0;*.x1;*.ypl"}, "Известные типы (*.vmd *.x0 *.x1 *.ypl)"},
        {{"Органзация перекрестка ВИРТ-6 (ведомый)", "*.x1"}, "Органзация перекрестка ВИРТ-6 (ведомый) (*.x1)"},
#ifdef Q_OS_WIN
        {{"Все файлы", "*.*"}, "Все файлы (*.*)"},
#else
        // Elsewhere "*.*" would hide every file without a dot in its name.
        {{"Все файлы", "*.*"}, "Все файлы (*)"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(QtDialogs::NameFilter(c.filter), Text(c.expected));
}

TEST(QtDialogsTest, OpenDialogStartsOnItsInitialFilterThenKeepsTheLastChoice) {
    QTemporaryDir folder;
    const QString path = folder.filePath(Text("план.ypl"));
    QFile(path).open(QIODevice::WriteOnly);

    OpenFileRequest request;
    request.dialogName = "addFileDialog";
    request.filters = {{"Модули", "*.vmd"}, {"Известные типы", "*.vmd;*.ypl"}, {"Все файлы", "*.*"}};
    request.initialFilter = 1;
    QtDialogs dialogs;

    QString filterOnOpening, folderOnOpening;
    int answer = QDialog::Accepted;
    ScopedModalAnswer operatorAnswers([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        filterOnOpening = files.selectedNameFilter();
        folderOnOpening = files.directory().absolutePath();
        files.selectNameFilter(QtDialogs::NameFilter(request.filters[2]));
        files.selectFile(path);
        return answer;
    });

    // The path as the system writes it: backslashes on Windows.
    EXPECT_EQ(dialogs.OpenFile(request), std::optional<std::string>(QDir::toNativeSeparators(path).toStdString()));
    // The dialog names a filter by its description: the patterns stay out of sight.
    EXPECT_EQ(filterOnOpening, Text("Известные типы"));

    answer = QDialog::Rejected;
    // The folder is the caller's to keep and hand back.
    request.directory = folder.path().toStdString();
    EXPECT_EQ(dialogs.OpenFile(request), std::nullopt);
    EXPECT_EQ(filterOnOpening, Text("Все файлы"));
    EXPECT_EQ(folderOnOpening, QDir(folder.path()).absolutePath());
}

// A folder holding "b.ypl" and "a.vmd", and the add dialog's request for any file.
struct TwoFiles {
    TwoFiles() {
        for (const char* name : {"b.ypl", "a.vmd"}) QFile(folder.filePath(Text(name))).open(QIODevice::WriteOnly);
        request.dialogName = "addFileDialog";
        request.filters = {{"Все файлы", "*.*"}};
    }
    // A name in the folder, as the dialog gives it back.
    std::string Native(const char* name) const { return QDir::toNativeSeparators(folder.filePath(Text(name))).toStdString(); }

    QTemporaryDir folder;
    OpenFileRequest request;
};

// Several files at once: only existing ones can be chosen, and they come back in the order
// given. The dialog opens in the request's folder, or in the home folder when it names
// none or one that has gone.
TEST(QtDialogsTest, SeveralFilesComeBackInTheirOrderFromTheFolderAsked) {
    TwoFiles two;
    const QTemporaryDir& folder = two.folder;
    OpenFileRequest& request = two.request;
    QtDialogs dialogs;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString folderOnOpening;
    ScopedModalAnswer operatorAnswers([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        mode = files.fileMode();
        folderOnOpening = files.directory().absolutePath();
        files.setDirectory(folder.path());
        files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"b.ypl\" \"a.vmd\""));
        return int(QDialog::Accepted);
    });
    const struct {
        std::string directory;
        QString opensIn;
    } cases[] = {
        {folder.path().toStdString(), folder.path()},
        {"", QDir::homePath()},
        {folder.filePath(QStringLiteral("gone")).toStdString(), QDir::homePath()},
    };
    for (const auto& c : cases) {
        request.directory = c.directory;
        EXPECT_EQ(dialogs.OpenFiles(request), (std::vector<std::string>{two.Native("b.ypl"), two.Native("a.vmd")}));
        EXPECT_EQ(mode, QFileDialog::ExistingFiles);
        EXPECT_EQ(folderOnOpening, c.opensIn) << c.directory;
    }
}

// Qt's dialog leaves out a typed name of no file beside names of files; it comes back in
// its place, for reading it to say so.
TEST(QtDialogsTest, ATypedNameOfNoFileComesBackInItsPlace) {
    TwoFiles two;
    two.request.directory = two.folder.path().toStdString();
    const auto native = [&](const char* name) { return two.Native(name); };
    const struct {
        const char* typed;
        std::vector<std::string> chosen;
    } cases[] = {
        {"\"b.ypl\" \"нет.ypl\" \"a.vmd\"", {native("b.ypl"), native("нет.ypl"), native("a.vmd")}},
        {"\"нет.ypl\" \"b.ypl\" \"нет.ypl\"", {native("нет.ypl"), native("b.ypl")}},
        {"нет.ypl", {native("нет.ypl")}},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScopedModalAnswer operatorAnswers([&](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Text(c.typed));
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(dialogs.OpenFiles(two.request), c.chosen);
    }
}

TEST(QtDialogsTest, WarningBoxHasOkAlone) {
    QMessageBox::StandardButtons offered;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    ScopedModalAnswer operatorAnswers([&](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        offered = box.standardButtons();
        icon = box.icon();
        caption = box.windowTitle();
        text = box.text();
        return int(QMessageBox::Ok);
    });
    QtDialogs().ShowWarning("Warning", "Файл \"a<b>.ypl\" не добавлен: Неверный формат файла");
    EXPECT_EQ(offered, QMessageBox::Ok);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(caption, QStringLiteral("Warning"));
    EXPECT_EQ(text, Text("Файл \"a<b>.ypl\" не добавлен: Неверный формат файла"));
}

TEST(QtDialogsTest, WarningIsAYesNoQuestionAndOnlyYesAgrees) {
    for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
        QMessageBox::StandardButtons offered;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption, text;
        ScopedModalAnswer operatorAnswers([&](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            offered = box.standardButtons();
            icon = box.icon();
            caption = box.windowTitle();
            text = box.text();
            return int(button);
        });
        QtDialogs dialogs;
        EXPECT_EQ(dialogs.AskWarningYesNo("Warning", "Удалить?"), button == QMessageBox::Yes);
        EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(icon, QMessageBox::Warning);
        EXPECT_EQ(caption, QStringLiteral("Warning"));
        EXPECT_EQ(text, Text("Удалить?"));
    }
}

TEST(QtDialogsTest, ErrorBoxCarriesTheApplicationsName) {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ScopedModalAnswer operatorAnswers([&](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        caption = box.windowTitle();
        text = box.text();
        icon = box.icon();
        return int(QMessageBox::Ok);
    });
    QtDialogs().ShowError("Невозможно открыть порт!");
    EXPECT_EQ(caption, QCoreApplication::applicationName());
    EXPECT_EQ(text, Text("Невозможно открыть порт!"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace brimsel
