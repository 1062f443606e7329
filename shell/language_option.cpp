/*
 * Defines the command line's language option and turns its value into a language; the help and the
 * refusal both list their codes from kLanguages, so they cannot disagree.
 */
#include "shell/language_option.h"

#include <QStringList>

namespace brimsel {
namespace {

// "ru or en"; "ru, en or de".
std::string CodesOffered() {
    std::string codes;
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        // The last code takes " or ": with three, i = 1 adds ", " and i = 2 adds " or ".
        if (i > 0) codes += i + 1 == kLanguageCount ? " or " : ", ";
        codes += kLanguages[i].code;
    }
    return codes;
}

}  // namespace

QCommandLineOption LanguageOption() {
    const std::string help = "Show the window in language <code> (" + CodesOffered() +
                             ") for this run instead of the stored one; without either, Russian.";
    return QCommandLineOption(QStringLiteral("language"), QString::fromStdString(help), QStringLiteral("code"));
}

std::optional<Language> ChosenLanguage(const QCommandLineParser& parser, const QCommandLineOption& option,
                                       std::string& refusal) {
    if (!parser.isSet(option)) return std::nullopt;
    const std::string code = parser.value(option).toStdString();
    const std::optional<Language> language = LanguageNamed(code);
    // An empty result also means the option was absent, so only this text tells an unknown code
    // apart; `refusal` must come in empty.
    if (!language) refusal = "unknown language \"" + code + "\" for --language: choose " + CodesOffered();
    return language;
}

}  // namespace brimsel
