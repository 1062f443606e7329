// The window's own texts (its title, hints, questions and boxes) are said in every window
// language, the English window's without a Russian letter, and every translation keeps the
// places its Russian fills: a place lost would drop a file's name from a box.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "russian_letters.h"
#include "window_words/action_words.h"
#include "window_words/file_kind_words.h"
#include "window_words/file_read_words.h"
#include "window_words/main_window_words.h"
#include "window_words/network_trouble_words.h"
#include "window_words/progress_words.h"
#include "window_words/settings_dialog_words.h"
#include "window_words/settings_file_words.h"
#include "window_words/slow_line_words.h"
#include "window_words/warning_caption.h"

namespace brimsel::testing {
namespace {

// The places Filled fills ("%1", "%2", "%3"), as a set: a language may order them its way.
std::set<std::string> Places(const std::string& text) {
    // A place used twice is kept once, and only 1 to 3 count as its digit, so "%2 of %1, 50%"
    // gives {"%1", "%2"}.
    std::set<std::string> places;
    // The search resumes one character after the last percent sign, so in "%%1" the second sign
    // still yields "%1". A sign at the very end stops the loop, which keeps text[at + 1] inside
    // the text.
    for (std::size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size(); at = text.find('%', at + 1))
        if (text[at + 1] >= '1' && text[at + 1] <= '3') places.insert(text.substr(at, 2));
    return places;
}

// The reference binds to the constant itself, so the constant must outlive the table.
struct Row {
    const char* name;
    const Said& said;
};

// The argument serves as both the spelled-out name and the object, so a failure names the very
// constant checked: ROW(kWarningCaption) gives Row{"kWarningCaption", kWarningCaption}.
#define ROW(text) Row{#text, text}
// Both tests walk this table and nothing gathers the texts by itself, so a new text is checked
// only once it has a row here. The file kind captions are listed by index, so a further one needs
// its own row too.
const Row kRows[] = {
    ROW(kWarningCaption),
    ROW(main_window_words::kTitle),
    ROW(main_window_words::kTitleAfterDevice),
    ROW(main_window_words::kWindowHint),
    ROW(main_window_words::kTableHint),
    ROW(main_window_words::kSettingsHint),
    ROW(main_window_words::kRefreshHint),
    ROW(main_window_words::kEraseAllHint),
    ROW(main_window_words::kAddFileHint),
    ROW(main_window_words::kQueueCaption),
    ROW(main_window_words::kSettingsSaved),
    ROW(main_window_words::kNoAccessToPort),
    ROW(main_window_words::kNotInGroup),
    ROW(main_window_words::kJoinGroup),
    ROW(main_window_words::kNoRights),
    ROW(main_window_words::kCloseQuestion),
    ROW(main_window_words::kSettingsQuestion),
    ROW(main_window_words::kDeviceQuestion),
    ROW(main_window_words::kStopQuestion),
    ROW(main_window_words::kDeleteQuestion),
    ROW(settings_dialog_words::kTitle),
    ROW(settings_dialog_words::kPortCaption),
    ROW(settings_dialog_words::kOk),
    ROW(progress_words::kProgramming),
    ROW(progress_words::kVerifying),
    ROW(progress_words::kPercent),
    ROW(progress_words::kDecimalMark),
    ROW(progress_words::kBytesPerSecond),
    ROW(progress_words::kKilobytesPerSecond),
    ROW(progress_words::kTimeLeft),
    ROW(slow_line_words::kAdapterDelay),
    ROW(slow_line_words::kWindowsFix),
    ROW(slow_line_words::kLinuxFix),
    ROW(slow_line_words::kLinuxRuleFix),
    ROW(slow_line_words::kLineDelay),
    ROW(slow_line_words::kServerFix),
    ROW(slow_line_words::kRoundTrip),
    ROW(network_trouble_words::kRefused),
    ROW(network_trouble_words::kNoSuchHost),
    ROW(network_trouble_words::kNoAnswer),
    ROW(network_trouble_words::kSpeaksTelnet),
    ROW(network_trouble_words::kNoComPortControl),
    ROW(network_trouble_words::kSettingsRefused),
    ROW(network_trouble_words::kSettingsUnconfirmed),
    ROW(network_trouble_words::kClosed),
    ROW(network_trouble_words::kClosedSaying),
    ROW(network_trouble_words::kFailed),
    ROW(network_trouble_words::kNoParity),
    ROW(network_trouble_words::kOddParity),
    ROW(network_trouble_words::kEvenParity),
    ROW(network_trouble_words::kOtherParity),
    ROW(action_words::kEraseAllQuestion),
    ROW(action_words::kWriteImageQuestion),
    ROW(action_words::kNameOutsideCp1251),
    ROW(action_words::kRenameFile),
    ROW(action_words::kRenameFolder),
    ROW(action_words::kRenameFileAndFolder),
    ROW(action_words::kNameCutQuestion),
    ROW(action_words::kLastPartQuestion),
    ROW(action_words::kEmptyFile),
    ROW(action_words::kFileNotAdded),
    ROW(action_words::kOneImageAlone),
    ROW(action_words::kFolderDropped),
    ROW(action_words::kNotLocalDropped),
    ROW(kFileKindCaptions[0].said),
    ROW(kFileKindCaptions[1].said),
    ROW(kFileKindCaptions[2].said),
    ROW(kFileKindCaptions[3].said),
    ROW(kKnownKindsCaption),
    ROW(kAllFilesCaption),
    ROW(action_words::kEncryptedImages),
    ROW(settings_file_words::kRefused),
    ROW(settings_file_words::kNotAFile),
    ROW(settings_file_words::kTooLarge),
    ROW(settings_file_words::kDamaged),
    ROW(file_read_words::kNotFound),
    ROW(file_read_words::kChanged),
    ROW(file_read_words::kNotRegular),
    ROW(file_read_words::kCannotOpen),
};
#undef ROW

// Russian is the yardstick for every entry of kLanguages. The checks are EXPECT, which doesn't end
// the test, so one run reports all the bad translations and not just the first.
TEST(WindowTexts, EveryTextIsSaidInEveryLanguageWithTheSamePlaces) {
    for (const Row& row : kRows) {
        // The loops fail at the same source line whatever the text, so the traces tell which one
        // it was: this one names the text, the inner one adds the language code.
        SCOPED_TRACE(row.name);
        const std::string russian = row.said.In(Language::Russian);
        for (const LanguageRow& language : kLanguages) {
            SCOPED_TRACE(std::string(language.code));
            const std::string text = row.said.In(language.language);
            EXPECT_FALSE(text.empty());
            // Order is free, but a lost or added place fails: against a Russian "%1 %2", a
            // translation "%2 %1" passes, while "%1" alone doesn't. Where the Russian has no
            // place, the translation must have none.
            EXPECT_EQ(Places(text), Places(russian)) << text;
        }
    }
}

// Looks for Russian in the English texts by letter, then by comparing the two languages.
TEST(WindowTexts, TheEnglishWindowsTextsHaveNoRussianLetter) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string english = row.said.In(Language::English);
        EXPECT_FALSE(HasRussianLetter(english)) << english;
        // A text left untranslated reads the same in both.
        if (HasRussianLetter(row.said.In(Language::Russian))) {
            // Asked only where the Russian has a Russian letter, since a text of signs, digits or
            // Latin letters alone may rightly be the same in both.
            EXPECT_NE(english, row.said.In(Language::Russian));
        }
    }
}

}  // namespace
}  // namespace brimsel::testing
