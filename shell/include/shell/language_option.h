#pragma once
// The window program's --language option: the language the window speaks for one run, in
// place of the stored one ("Language", platform/settings/load_save.h), which it leaves as it
// is. Its help and its refusal are the command line's English, as the rest of --help.
#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>
#include <string>

#include "window_words/language.h"

namespace brimsel {

// "--language <code>", its help naming the codes of kLanguages.
QCommandLineOption LanguageOption();

// The language a parsed command line chose with `option`; none when it was not given. A
// code that names no window language sets `refusal` to a line saying so and naming the
// codes there are, and chooses none.
std::optional<Language> ChosenLanguage(const QCommandLineParser& parser, const QCommandLineOption& option,
                                       std::string& refusal);

}  // namespace brimsel
