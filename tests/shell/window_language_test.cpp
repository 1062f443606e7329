// How the window's language is chosen: the stored "Language" (Russian when there is none or
// it names no language), the command line's --language over it for one run, and neither
// ever written; the boxes about the settings file already speak the run's language; Qt's
// own dialogs follow it while the questions keep their English Yes and No.
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "english_window_fixture.h"
#include "platform/dialogs/qt_dialogs.h"
#include "shell/language_option.h"
#include "shell/qt_translations.h"

namespace brimsel::testing {
namespace {

using WindowLanguage = EnglishWindowTest;

// The title is compared along with the language setting, so a run whose setting is right but whose
// window is worded in the other language still fails.
const char* const kRussianTitle = "ЛУМ-9. Менеджер файлов";
const char* const kEnglishTitle = "LUM-9. File manager";

TEST_F(WindowLanguage, TheStoredLanguageChoosesItAndRussianIsTheDefault) {
    const struct {
        const char* name;
        // No value and an empty QString are separate rows: the first leaves the key out of the
        // store, the second stores it with nothing in it. Both must give Russian.
        std::optional<QString> stored;  // none: no value
        Language language;
    } cases[] = {
        {"nothing stored", std::nullopt, Language::Russian},
        {"ru", QStringLiteral("ru"), Language::Russian},
        {"en", QStringLiteral("en"), Language::English},
        {"a code of no language", QStringLiteral("de"), Language::Russian},
        {"a code in capitals", QStringLiteral("EN"), Language::Russian},
        {"empty", QString(), Language::Russian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the value stored by the row before out of this one. It
        // is removed when the row ends, so the window has to be stopped by then.
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        // Stored before Start, so the window finds the value when it comes up.
        if (c.stored) Store("Language", *c.stored);
        modal.messages.clear();
        Start();
        EXPECT_EQ(window->settings().language, c.language);
        EXPECT_EQ(window->windowTitle(), Text(c.language == Language::English ? kEnglishTitle : kRussianTitle));
        EXPECT_TRUE(modal.messages.empty()) << "no box for a language not understood";
        window->close();
        // The store is looked at only after the window has closed and stopped, so a write made on
        // the way out is caught too.
        Stop();
        // The program never writes it.
        EXPECT_EQ(Stored("Language").isValid(), c.stored.has_value());
        // The text itself is compared because a value put right in passing would also break the
        // rule: "EN" must stay "EN" and "de" must stay "de", though both ran as Russian.
        if (c.stored) {
            EXPECT_EQ(Stored("Language").toString(), *c.stored);
        }
    }
}

TEST_F(WindowLanguage, TheCommandLineChoosesForTheRunAndStoresNothing) {
    const struct {
        const char* name;
        QStringList arguments;
        const char* stored;
        // What the option alone gives, as against the language the window ends up in. With no
        // option this is empty while the window is still English, from the stored "en".
        std::optional<Language> chosen;
        Language language;
        const char* refusal;
    } cases[] = {
        {"English over Russian", {"--language", "en"}, "ru", Language::English, Language::English, ""},
        {"Russian over English", {"--language=ru"}, "en", Language::Russian, Language::Russian, ""},
        {"no option", {}, "en", std::nullopt, Language::English, ""},
        {"a code of no language", {"--language", "de"}, "en", std::nullopt, Language::English,
         "unknown language \"de\" for --language: choose ru or en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        Store("Language", QString::fromLatin1(c.stored));
        QCommandLineParser parser;
        const QCommandLineOption option = LanguageOption();
        parser.addOption(option);
        // parse() returns false on an error, where process() would end the test program. The first
        // element stands for the program's name and is not read as an argument. "de" gets through
        // here, since the parser takes any value; ChosenLanguage is what refuses it.
        ASSERT_TRUE(parser.parse(QStringList{QStringLiteral("brimsel")} + c.arguments)) << parser.errorText().toStdString();
        std::string refusal;
        const std::optional<Language> chosen = ChosenLanguage(parser, option, refusal);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(refusal, c.refusal);
        if (!refusal.empty()) continue;  // the program ends there
        // An empty choice leaves the stored language in force.
        Start(chosen);
        EXPECT_EQ(window->settings().language, c.language);
        EXPECT_EQ(window->windowTitle(), Text(c.language == Language::English ? kEnglishTitle : kRussianTitle));
        window->close();
        Stop();
        EXPECT_EQ(Stored("Language").toString(), QString::fromLatin1(c.stored)) << "the run's choice is not stored";
    }
}

TEST_F(WindowLanguage, TheSettingsFilesBoxSpeaksTheRunsLanguage) {
    const struct {
        const char* name;
        // The broken line comes after Language=en, so the stored language can still be read from a
        // damaged file and the box about that file can use it.
        const char* content;  // null: the file is a folder
        std::optional<Language> chosen;
        const char* text;     // %1: the file's path
    } cases[] = {
        {"damaged, English stored", "[General]\nLanguage=en\n[[[\n", std::nullopt,
         "The settings file is damaged: %1\nThe values that could be read are used."},
        {"damaged, English stored, Russian chosen", "[General]\nLanguage=en\n[[[\n", Language::Russian,
         "Файл настроек поврежден: %1\nИспользованы значения, которые удалось прочитать."},
        {"refused unread, English chosen", nullptr, Language::English,
         "The settings file was not read: %1\nIt is not a regular file. The default values are used; no settings are "
         "saved to this file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseSettings;
        SettingsStore::UseDirectory(caseSettings.path());
        const QString file = caseSettings.path() + QStringLiteral("/Tarvelon/Brimsel.ini");
        if (c.content) {
            QDir().mkpath(caseSettings.path() + QStringLiteral("/Tarvelon"));
            // Leaving this block closes the file and flushes it to disk before Start reads it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        } else {
            // A folder under the settings file's own name: the path exists but is no regular file.
            QDir().mkpath(file);
        }
        modal.messages.clear();
        Start(c.chosen);
        // Comparing the whole list also proves that Start showed exactly one box.
        EXPECT_EQ(modal.messages, std::vector<QString>{Text(c.text).arg(QDir::toNativeSeparators(file))});
        Stop();
    }
}

// Qt's Russian, where this machine has it, turns Qt's own dialogs Russian and leaves the
// questions' caption and buttons as they are; English takes it away again.
TEST(QtTranslations, FollowTheWindowsLanguageButLeaveTheQuestionsEnglish) {
    // Qt's language holds for the whole process, so it is put back on every way out, including the
    // skip and a failed ASSERT, both of which return early.
    struct SpeakEnglishAfter {
        ~SpeakEnglishAfter() { SpeakQtIn(Language::English); }
    } after;
    if (!SpeakQtIn(Language::Russian)) GTEST_SKIP() << "Qt's Russian translation is not installed";

    QString caption;
    QStringList buttons;
    QString cancel;
    // One handler answers both kinds of dialog: a message box gives its caption and buttons, and
    // what remains is taken as the file dialog. The texts are copied out while the dialog still
    // exists.
    ScopedModalAnswer answer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            caption = box->windowTitle();
            buttons.clear();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            return int(QMessageBox::No);
        }
        cancel = Child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->text();
        return int(QDialog::Rejected);
    });
    QtDialogs dialogs;
    EXPECT_FALSE(dialogs.AskWarningYesNo("Warning", "Удалить?"));
    EXPECT_EQ(caption, QStringLiteral("Warning"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    dialogs.OpenFile({"imageDialog", {{"Зашифрованные прошивки", "*.fwb"}}, 0, "fwb", {}});
    // Looking for a Russian letter, not a set word, keeps the test independent of how Qt's
    // translation words the button.
    EXPECT_TRUE(HasRussianLetter(cancel.toStdString())) << cancel.toStdString();

    ASSERT_TRUE(SpeakQtIn(Language::English));
    // A second dialog is opened because the handler overwrites the Cancel text each time; without
    // it the Russian text would still be there.
    dialogs.OpenFile({"imageDialog", {{"Encrypted firmware", "*.fwb"}}, 0, "fwb", {}});
    EXPECT_EQ(cancel, QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace brimsel::testing
