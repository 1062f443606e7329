// Every value the core reports has its words in every window language, and the English
// window says nothing in Russian. The core and the command line hold no Russian at all:
// their words are the window's (in its languages) or the command line's own English.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "window_words/cut_write_words.h"
#include "window_words/device_words.h"
#include "window_words/listing_words.h"
#include "window_words/outcome_words.h"

namespace brimsel::testing {
namespace {

// Cyrillic letters in UTF-8: U+0400 to U+04FF.
bool HasCyrillic(const std::string& text) {
    // Comparing i + 1 with the size keeps text[i + 1] in range, and an empty text or a single byte
    // skips the loop. Subtracting from an unsigned size of 0 would wrap round instead.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // Plain char may be signed, where the byte 0xD0 would be negative and fail every
        // comparison below.
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = static_cast<unsigned char>(text[i + 1]);
        // The lead byte carries the code point's upper bits: 0x0400 >> 6 is 0x10, giving 0xD0, and
        // 0x04FF >> 6 is 0x13, giving 0xD3. For example U+0424 is D0 A4, which matches.
        if (lead >= 0xD0 && lead <= 0xD3 && next >= 0x80 && next <= 0xBF) return true;
    }
    return false;
}

// An outcome of every kind, and the ones whose texts are sentences built from their fields.
std::vector<Outcome> Outcomes() {
    std::vector<Outcome> all;
    // The cast reaches each kind only while the enumerators run from 0 without gaps; a kind added
    // within the count then joins these checks by itself.
    for (std::size_t k = 0; k < kOutcomeKindCount; ++k) {
        Outcome o = Outcome::Of(static_cast<Outcome::Kind>(k));
        // The name is in Latin letters, so Cyrillic found in an English text comes from the words
        // around it.
        o.file = "plan.ypl";
        all.push_back(o);
    }
    // The loop above makes one refusal, with whatever reason Outcome::Of leaves; this one goes
    // through the reasons.
    for (std::size_t r = 0; r < kRefusalReasonCount; ++r) {
        Outcome o = Outcome::Of(Outcome::Kind::Refused);
        o.refusal = static_cast<RefusalReason>(r);
        all.push_back(o);
    }
    Outcome mismatch = Outcome::Of(Outcome::Kind::ListingMismatch);
    // Each list gets at least two items, so that the wording which joins them is exercised along
    // with the wording for one.
    mismatch.listing.deleted = {"a.ypl", "b.ypl"};
    mismatch.listing.notStored = {"c.ypl", "d.ypl"};
    mismatch.listing.copies = {{"e.ypl", {2, 5}}, {"f.ypl", {1, 3, 4}}};
    mismatch.listing.unexpected = {{"g.ypl", 6}, {"h.ypl", 7}};
    mismatch.renumbered = true;
    mismatch.notices = {{Notice::Kind::AlreadyDeleting, "i.ypl"}, {Notice::Kind::FileGone, "j.ypl"}};
    mismatch.notStarted = {"k.ypl", "l.ypl", "m.ypl"};
    all.push_back(mismatch);
    Outcome verify = Outcome::Of(Outcome::Kind::VerifyError);
    verify.eeprom = true;
    all.push_back(verify);
    // Eight combinations: file created or not, number zero or not, and sent either equal to the
    // fixed 64 before it or beyond it at 96, both short of 128.
    for (const bool created : {false, true})
        for (const int number : {0, 3})
            for (const std::size_t sent : {std::size_t(64), std::size_t(96)}) {
                Outcome cut = Outcome::Of(Outcome::Kind::Interrupted);
                cut.cut = {CutWrite::What::Upload, "n.ypl", number, created, 64, sent, 128};
                all.push_back(cut);
            }
    for (const CutWrite::Stage stage : {CutWrite::Stage::Programming, CutWrite::Stage::Verifying}) {
        Outcome cut = Outcome::Of(Outcome::Kind::LineLost);
        cut.cut.what = CutWrite::What::Image;
        cut.cut.stage = stage;
        all.push_back(cut);
    }
    return all;
}

std::vector<RunningWrite> RunningWrites() {
    std::vector<RunningWrite> all;
    // Outcomes that carry no cut write are passed over; the two entries added below have an empty
    // one, with the flag set and one name, then with neither.
    for (const Outcome& o : Outcomes())
        if (o.cut.Cut()) all.push_back({o.cut, false, {"a.ypl", "b.ypl"}});
    all.push_back({CutWrite{}, true, {"c.ypl"}});
    all.push_back({CutWrite{}, false, {}});
    return all;
}

// Every text the window's words make, in one language.
std::vector<std::string> EveryText(Language language) {
    // The order and number of texts must not depend on the language: the English and Russian lists
    // are later compared index by index.
    std::vector<std::string> texts;
    for (const Outcome& o : Outcomes()) texts.push_back(OutcomeText(o, language));
    for (std::size_t k = 0; k < kStatusKindCount; ++k)
        texts.push_back(StatusText({static_cast<Status::Kind>(k), 0x1A0}, language));
    for (std::size_t k = 0; k < kNoticeKindCount; ++k)
        texts.push_back(NoticeText({static_cast<Notice::Kind>(k), "plan.ypl"}, language));
    for (std::size_t f = 0; f < kPortFailureCount; ++f) texts.push_back(PortFailureText(static_cast<PortFailure>(f), language));
    for (const RunningWrite& write : RunningWrites()) texts.push_back(RunningWriteText(write, language));
    for (int column = 0; column < kListingColumns; ++column) texts.push_back(ListingHeading(column, language));
    for (const std::uint16_t type : {0x0001, 0x5A17, 0x8000, 0x1234}) texts.push_back(FileTypeText(type, language));
    DirectoryListing listing;
    // One entry makes row 0; the loop below also asks for row 1, but only in its name column,
    // because each text gathered here has to be non-empty.
    listing.entries.push_back({0, true, "plan.ypl", 0x0001, 20000});
    listing.freeMemory = 300;
    for (std::size_t row = 0; row < 2; ++row)
        for (int column = 0; column < kListingColumns; ++column)
            if (row == 0 || column == kNameColumn) texts.push_back(ListingCell(listing, row, column, language));
    for (const DeviceWords& device : kDeviceWords) {
        texts.push_back(device.name.In(language));
        texts.push_back(device.hint.In(language));
    }
    return texts;
}

TEST(WindowLanguages, EveryValueHasItsWordsInEveryLanguage) {
    for (const LanguageRow& row : kLanguages) {
        // An empty text says nothing about where it came from, so the trace adds the language code
        // to a failure.
        SCOPED_TRACE(std::string(row.code));
        for (const std::string& text : EveryText(row.language)) EXPECT_FALSE(text.empty());
    }
}

TEST(WindowLanguages, TheEnglishWindowSaysNothingInRussian) {
    const std::vector<std::string> english = EveryText(Language::English);
    const std::vector<std::string> russian = EveryText(Language::Russian);
    // This has to stop the test, since the loop reads russian with indexes bounded by the size of
    // english.
    ASSERT_EQ(english.size(), russian.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_FALSE(HasCyrillic(english[i])) << english[i];
        // A text left untranslated reads the same in both.
        if (HasCyrillic(russian[i])) {
            // A text without Cyrillic in the Russian list, such as a bare number or file name, may
            // rightly be the same in both, so it is not compared.
            EXPECT_NE(english[i], russian[i]);
        }
    }
}

TEST(WindowLanguages, CodesNameTheirLanguages) {
    for (const LanguageRow& row : kLanguages) EXPECT_EQ(LanguageNamed(row.code), row.language);
    // An unknown or empty code yields no language rather than the default, which leaves the
    // fallback to the caller.
    EXPECT_EQ(LanguageNamed("de"), std::nullopt);
    EXPECT_EQ(LanguageNamed(""), std::nullopt);
    // The default is held by position, so reordering the table changes it.
    EXPECT_EQ(kLanguages[0].language, Language::Russian) << "Russian is the default";
}

// The core reports values and the command line speaks English: a Russian word in either
// would reach a technician in the wrong place.
TEST(WindowLanguages, TheCoreAndTheCommandLineHoldNoRussian) {
#ifdef _WIN32
    // The skip returns from the test body, so the code below still compiles here but does not run.
    GTEST_SKIP() << "the sources are read on the build machine";
#endif
    const std::filesystem::path top = BRIMSEL_SOURCE_DIR;
    std::size_t files = 0;
    // The window_words folder is left out because the Russian texts belong there. A folder that is
    // missing makes the iterator throw, which fails the test.
    for (const char* folder : {"link", "store", "firmware", "session", "cli"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            // The raw bytes are searched, so Russian in a source comment fails as much as Russian
            // in a string.
            EXPECT_FALSE(HasCyrillic(text)) << entry.path();
            ++files;
        }
    }
    // With no file read, the loop would pass without having checked anything.
    EXPECT_GT(files, 0u) << "no sources found under " << top;
}

}  // namespace
}  // namespace brimsel::testing
