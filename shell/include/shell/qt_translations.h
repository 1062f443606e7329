#pragma once
// Qt's own windows and words (the file dialogs, an edit box's menu) in the window's
// language, from the translation Qt ships for it: on Linux Qt's translations folder
// (Debian's qt6-translations-l10n), else a "translations" folder beside the program. English
// is Qt's own and needs none. The window's boxes keep their own buttons' words
// (QtDialogs).
#include "window_words/language.h"

namespace brimsel {

// Qt speaks `language` from now on, for the whole process; a language spoken before is
// dropped. False when Qt's translation for it was not found: Qt's own words stay English.
bool SpeakQtIn(Language language);

}  // namespace brimsel
