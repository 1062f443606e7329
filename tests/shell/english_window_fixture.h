#pragma once
// The window chosen to speak English, and what a person reads in it, for the tests that
// hold it to saying nothing in Russian.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "file_table_grid.h"
#include "russian_letters.h"
#include "shell_fixture.h"

namespace brimsel::testing {

// Every text a person reads in `top`: its title, and in it and every widget inside it the
// hint, a label's or a button's text; in the file table the headings and each cell the
// window words (a file's name is the device's own, in whatever letters it has).
inline std::vector<std::string> ReadableTexts(const QWidget& top) {
    std::vector<std::string> texts;
    const auto add = [&texts](const QObject& where, const char* what, const QString& text) {
        if (!text.isEmpty()) texts.push_back(where.objectName().toStdString() + " " + what + ": " + text.toStdString());
    };
    add(top, "title", top.windowTitle());
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(&top));
    for (const QWidget* widget : widgets) {
        add(*widget, "hint", widget->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(widget)) add(*widget, "text", label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) add(*widget, "text", button->text());
    }
    if (const auto* table = top.findChild<const FileTable*>()) {
        for (int row = 0; row < GridRowCount(*table); ++row)
            for (int column = 0; column < kListingColumns; ++column)
                if (row == 0 || row == GridRowCount(*table) - 1 || column != kNameColumn)
                    add(*table, "cell", GridCellText(*table, column, row));
    }
    return texts;
}

inline void ExpectNoRussian(const std::vector<std::string>& texts) {
    EXPECT_FALSE(texts.empty());
    for (const std::string& text : texts) EXPECT_FALSE(HasRussianLetter(text)) << text;
}

// A box as the technician meets it.
struct Box {
    QString caption;
    QString text;
    std::vector<QString> buttons;
};

class EnglishWindowTest : public ShellTest {
protected:
    // The window as the stored setting chooses it.
    void StartInEnglish() {
        Store("Language", QStringLiteral("en"));
        Start();
    }
    // Notes every message box and answers it with `answer`; a file dialog's filters are
    // noted and it is cancelled.
    void NoteBoxes(QMessageBox::StandardButton answer) {
        noted_.reset();  // the answer it replaced comes back first
        noted_ = std::make_unique<ScopedModalAnswer>([this, answer](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                filters = files->nameFilters();
                return int(QDialog::Rejected);
            }
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (box == nullptr) return int(QDialog::Rejected);
            Box seen{box->windowTitle(), box->text(), {}};
            for (QAbstractButton* button : box->buttons()) seen.buttons.push_back(button->text());
            boxes.push_back(seen);
            return int(answer);
        });
    }

    std::vector<Box> boxes;
    QStringList filters;

private:
    std::unique_ptr<ScopedModalAnswer> noted_;
};

}  // namespace brimsel::testing
