#include "platform/dialogs/qt_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "platform/dialogs/modal_seam.h"

namespace brimsel {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The names typed in the dialog's name field, read as the dialog reads them: each of
// several in double quotes, or the whole text as one.
QStringList TypedNames(const QString& text) {
    if (!text.contains(u'"')) return text.isEmpty() ? QStringList{} : QStringList{text};
    const QStringList parts = text.split(u'"');
    QStringList names;
    for (qsizetype i = 1; i < parts.size(); i += 2) names << parts[i];
    return names;
}

// Choosing existing files, Qt's own dialog leaves out, without a word, a typed name that
// names no file when other names beside it do. It is put back in its place among them, so
// that reading it says the file is not there, as it says of a dropped file that has gone.
// A system's dialog has no such field and refuses the name itself.
QStringList WithTypedNamesOfNoFile(const QFileDialog& dialog, const QStringList& chosen) {
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field == nullptr) return chosen;
    QStringList paths;
    for (const QString& name : TypedNames(field->text())) {
        const QString path = QDir::cleanPath(dialog.directory().absoluteFilePath(name));
        if (!paths.contains(path) && (chosen.contains(path) || !QFileInfo::exists(path))) paths << path;
    }
    for (const QString& path : chosen)
        if (!paths.contains(path)) paths << path;
    return paths;
}

}  // namespace

bool QtDialogs::AskWarningYesNo(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, FromUtf8(caption), FromUtf8(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    // The questions answer Yes or No in English in every window language, as the device's
    // own tools always did (Alt+Y among them): Qt's translation, loaded for its own dialogs,
    // would put its words on these buttons too.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    // Both questions destroy what the device holds: Enter alone must not say yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return RunModal(box) == QMessageBox::Yes;
}

QString QtDialogs::NameFilter(const FileFilter& filter) {
    QStringList patterns = FromUtf8(filter.patterns).split(u';', Qt::SkipEmptyParts);
#ifndef Q_OS_WIN
    for (QString& pattern : patterns) {
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
#endif
    return FromUtf8(filter.description) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

std::optional<std::string> QtDialogs::OpenFile(const OpenFileRequest& request) {
    // The caller decides what to do with a name that does not exist.
    const std::vector<std::string> chosen = Choose(request, QFileDialog::AnyFile);
    if (chosen.empty()) return std::nullopt;
    return chosen.front();
}

std::vector<std::string> QtDialogs::OpenFiles(const OpenFileRequest& request) {
    return Choose(request, QFileDialog::ExistingFiles);
}

std::vector<std::string> QtDialogs::Choose(const OpenFileRequest& request, int mode) {
    QFileDialog dialog(parent_);
    dialog.setObjectName(FromUtf8(request.dialogName));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::FileMode(mode));
    dialog.setOption(QFileDialog::HideNameFilterDetails);

    QStringList filters;
    for (const FileFilter& filter : request.filters) filters << NameFilter(filter);
    dialog.setNameFilters(filters);
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(FromUtf8(request.defaultExtension));

    // The folder is the caller's to keep (the settings keep it from run to run); one that
    // has gone since opens as a fresh start would, in the home folder.
    const QString folder = FromUtf8(request.directory);
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());

    const auto known = rememberedFilter_.find(request.dialogName);
    const int filter = known != rememberedFilter_.end() ? known->second : request.initialFilter;
    if (filter >= 0 && filter < filters.size()) dialog.selectNameFilter(filters[filter]);

    if (RunModal(dialog) != QDialog::Accepted) return {};
    QStringList chosen = dialog.selectedFiles();
    if (mode == QFileDialog::ExistingFiles) chosen = WithTypedNamesOfNoFile(dialog, chosen);
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        // The device keeps the path as the file's name, written the way the system writes
        // it (backslashes on Windows).
        if (!path.isEmpty()) paths.push_back(QDir::toNativeSeparators(path).toStdString());
    if (paths.empty()) return {};

    // With the patterns hidden the dialog names the chosen filter by its description.
    const QString shown = dialog.selectedNameFilter();
    const auto used = std::find_if(filters.cbegin(), filters.cend(), [&](const QString& candidate) {
        return candidate == shown || candidate.startsWith(shown + QStringLiteral(" ("));
    });
    rememberedFilter_[request.dialogName] = used != filters.cend() ? int(used - filters.cbegin()) : filter;
    return paths;
}

void QtDialogs::ShowError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), FromUtf8(text),
                    QMessageBox::Ok, parent_);
    // Texts name files and paths, which may hold anything; none is markup.
    box.setTextFormat(Qt::PlainText);
    RunModal(box);
}

void QtDialogs::ShowWarning(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    RunModal(box);
}

}  // namespace brimsel
