#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <string_view>

namespace brimsel {
namespace {

// The one translator installed, kept for as long as the application asks it.
std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The name of Qt's translation file for `language` ("qtbase_ru"); empty for Qt's own English.
QString QtTranslationName(Language language) {
    if (language == Language::English) return {};
    const std::string_view code = LanguageCode(language);
    return QStringLiteral("qtbase_") + QString::fromLatin1(code.data(), qsizetype(code.size()));
}

}  // namespace

bool SpeakQtIn(Language language) {
    if (Installed()) {
        QCoreApplication::removeTranslator(Installed().get());
        Installed().reset();
    }
    const QString name = QtTranslationName(language);
    if (name.isEmpty()) return true;
    // A Windows installation carries the file beside the program; Qt's own folder is where
    // a Linux system's package puts it.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        if (!translator->load(name, folder)) continue;
        QCoreApplication::installTranslator(translator.get());
        Installed() = std::move(translator);
        return true;
    }
    return false;
}

}  // namespace brimsel
