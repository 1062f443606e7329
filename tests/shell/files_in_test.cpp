// Files brought to the window the way people bring them: several chosen at once in the add
// dialog, or dropped from the system's file manager as a real drop event. A
// pseudo-terminal stands in for the port, so these run where pseudo-terminals exist.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <functional>

#include "event_wait.h"
#include "link/cp1251.h"
#include "pseudo_terminal.h"
#include "shell_fixture.h"
#include "upload_data.h"

namespace brimsel::testing {
namespace {

class FilesIntoTheWindow : public ShellTest {
protected:
    // The window on a line of its own, nothing queued.
    void StartOnALine() {
        Store("ComPort", QString::fromStdString(line_.Path()));
        Store("Device", 0);
        Start();
    }
    QString Make(const QString& name, const QByteArray& content) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString Folder() const { return folder_.path(); }
    static QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

    // The mouse lets go over the file table with what a file manager's drag carries.
    bool Dropped(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPointF over(300, 200);
        QDragEnterEvent enter(over.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        return drop.isAccepted();
    }
    // Waits until the drop, handled from the event loop, has shown what it shows: a box, or
    // commands queued.
    bool Handled() {
        return RunEventsUntil([this] { return !modal.messages.empty() || !window->Session().link.Queue().empty(); },
                              10000);
    }
    // The names the queued creates carry, in the queue's order.
    std::vector<QString> Created() const {
        std::vector<QString> names;
        const auto& queue = window->Session().link.Queue();
        for (std::size_t i = 0; i < queue.size(); ++i)
            if (queue[i].code == CommandCode::CreateFile)
                names.push_back(QString::fromStdString(Cp1251ToUtf8(queue[i].payload + 5, queue[i].payload[4])).trimmed());
        return names;
    }
    bool ImageQueued() const {
        const auto& queue = window->Session().link.Queue();
        return !queue.empty() && queue[0].code != CommandCode::CreateFile;
    }

    QTemporaryDir folder_;

private:
    PseudoTerminal line_;
};

TEST_F(FilesIntoTheWindow, SeveralChosenInTheAddDialogGoInTheirOrder) {
    StartOnALine();
    const QString second = Make(Text("второй.ypl"), QByteArray(40, 'a'));
    const QString first = Make(Text("первый.vmd"), QByteArray(10, 'b'));
    bool several = false;
    modal.dialogAnswer = [&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        several = files.fileMode() == QFileDialog::ExistingFiles;
        files.setDirectory(Folder());
        // Typed as the dialog writes several names picked in its list.
        Child<QLineEdit>(files, "fileNameEdit")->setText(Text("\"второй.ypl\" \"первый.vmd\""));
        return int(QDialog::Accepted);
    };
    Child<QToolButton>(*window, "addFileButton")->click();
    EXPECT_TRUE(several);
    EXPECT_EQ(Created(), (std::vector<QString>{Native(second), Native(first)}));
    EXPECT_TRUE(modal.messages.empty());
}

// A name typed in the add dialog that names no file is said in its box, as a dropped file
// that has gone is, and the files beside it still go: the dialog itself leaves it out
// without a word.
TEST_F(FilesIntoTheWindow, ANameOfNoFileIsSaidWhetherTypedOrDropped) {
    StartOnALine();
    const QString second = Make(Text("второй.ypl"), QByteArray(40, 'a'));
    const QString first = Make(Text("первый.vmd"), QByteArray(10, 'b'));
    const QString gone = folder_.filePath(Text("нет такого.ypl"));
    const struct {
        const char* how;
        std::function<void()> bring;
    } cases[] = {
        {"typed in the add dialog",
         [&] {
             modal.dialogAnswer = [&](QDialog& dialog) {
                 auto& files = dynamic_cast<QFileDialog&>(dialog);
                 files.setDirectory(Folder());
                 Child<QLineEdit>(files, "fileNameEdit")->setText(Text("\"второй.ypl\" \"нет такого.ypl\" \"первый.vmd\""));
                 return int(QDialog::Accepted);
             };
             Child<QToolButton>(*window, "addFileButton")->click();
             modal.dialogAnswer = nullptr;
         }},
        {"dropped",
         [&] {
             ASSERT_TRUE(Dropped({QUrl::fromLocalFile(second), QUrl::fromLocalFile(gone), QUrl::fromLocalFile(first)}));
             ASSERT_TRUE(Handled());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        modal.messages.clear();
        c.bring();
        EXPECT_EQ(modal.messages, std::vector<QString>{Text("Файл \"") + Native(gone) + Text("\" не найден.")});
        EXPECT_EQ(Created(), (std::vector<QString>{Native(second), Native(first)}));
        window->Session().link.AbortQueue();
    }
}

TEST_F(FilesIntoTheWindow, DroppedFilesAreAddedInTheOrderDropped) {
    StartOnALine();
    const QString plan = Make(Text("план.ypl"), QByteArray(40, 'a'));
    const QString module = Make(Text("модуль.vmd"), QByteArray(10, 'b'));
    ASSERT_TRUE(Dropped({QUrl::fromLocalFile(plan), QUrl::fromLocalFile(module)}));
    ASSERT_TRUE(Handled());
    EXPECT_EQ(Created(), (std::vector<QString>{Native(plan), Native(module)}));
    EXPECT_TRUE(modal.messages.empty());
}

// A drag is taken only while it carries a file or folder of this computer.
TEST_F(FilesIntoTheWindow, OnlyADragOfLocalFilesIsTaken) {
    Start();
    const QString plan = Make(Text("план.ypl"), QByteArray(4, 'a'));
    const struct {
        const char* name;
        QList<QUrl> urls;
        bool taken;
    } cases[] = {
        {"a local file", {QUrl::fromLocalFile(plan)}, true},
        {"a folder", {QUrl::fromLocalFile(Folder())}, true},
        {"an address beside a file", {QUrl(QStringLiteral("https://example.org/a.ypl")), QUrl::fromLocalFile(plan)}, true},
        {"addresses only", {QUrl(QStringLiteral("https://example.org/a.ypl"))}, false},
        {"no address", {}, false},
    };
    for (const auto& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        data.setText(QStringLiteral("text"));
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.name;
    }
}

// A dropped image erases the device: the image button's question comes first, and only Yes
// writes it.
TEST_F(FilesIntoTheWindow, ADroppedImageAsksFirstAndIsWrittenOnlyOnYes) {
    StartOnALine();
    const QString image = Make(Text("прошивка.FWB"), QByteArray(100, 'i'));
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        modal.messages.clear();
        modal.messageAnswer = answer;
        ASSERT_TRUE(Dropped({QUrl::fromLocalFile(image)}));
        ASSERT_TRUE(Handled());
        EXPECT_EQ(modal.messages, std::vector<QString>{Text("Все данные в пульте будут утеряны!\n\rПодтвердите операцию")});
        EXPECT_EQ(ImageQueued(), answer == QMessageBox::Yes);
    }
}

// An image is written alone: beside another image or a file, nothing of the drop is done.
// A folder is refused by name, and the files beside it still go.
TEST_F(FilesIntoTheWindow, TwoImagesAreRefusedAndAFolderIsNamed) {
    StartOnALine();
    const QString one = Make(Text("первая.fwb"), QByteArray(100, 'i'));
    const QString two = Make(Text("вторая.fwb"), QByteArray(100, 'i'));
    const QString plan = Make(Text("план.ypl"), QByteArray(40, 'a'));
    for (const QList<QUrl>& urls : {QList<QUrl>{QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)},
                                    QList<QUrl>{QUrl::fromLocalFile(plan), QUrl::fromLocalFile(one)}}) {
        modal.messages.clear();
        ASSERT_TRUE(Dropped(urls));
        ASSERT_TRUE(Handled());
        EXPECT_EQ(modal.messages, std::vector<QString>{Text("Основную программу можно записать только одну и без "
                                                            "других файлов: перетащите файл *.fwb отдельно.")});
        EXPECT_TRUE(window->Session().link.Queue().empty());
    }

    QTemporaryDir inner;
    modal.messages.clear();
    ASSERT_TRUE(Dropped({QUrl::fromLocalFile(inner.path()), QUrl::fromLocalFile(plan)}));
    ASSERT_TRUE(RunEventsUntil([this] { return !modal.messages.empty(); }, 10000));
    EXPECT_EQ(modal.messages, std::vector<QString>{Text("\"") + Native(inner.path()) +
                                                   Text("\" - папка, а не файл: добавлять можно только файлы.")});
    EXPECT_EQ(Created(), std::vector<QString>{Native(plan)});
}

}  // namespace
}  // namespace brimsel::testing
