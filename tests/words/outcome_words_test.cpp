// The window's words for the outcomes: every other test reads them from here, so the
// Russian texts themselves are held here, letter for letter, with the names programs rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "link/outcome.h"
#include "window_words/outcome_words.h"

namespace brimsel::testing {
namespace {

using Kind = Outcome::Kind;

// A plain function pointer takes only lambdas without captures, so each case writes its values out
// in full; without one the outcome stays as Outcome::Of makes it.
Outcome With(Kind kind, void (*fill)(Outcome&) = nullptr) {
    Outcome o = Outcome::Of(kind);
    if (fill) fill(o);
    return o;
}

TEST(OutcomeTable, EveryKindHasItsNameAndText) {
    struct Case {
        Outcome outcome;
        const char* name;
        const char* text;
    };
    // Kinds whose text depends on their fields take several rows. Addresses are shown in
    // upper-case hex without leading zeros, so 0x1A0 reads 1A0h and 0x20 reads 20h. Some texts are
    // shared, as by no_connection and line_lost, so a program can tell such outcomes apart only by
    // name. NoRoom and ImageTooBig differ by nothing but the exclamation mark, which is held too.
    const Case cases[] = {
        {With(Kind::Done), "done", "Операция успешно завершена."},
        {With(Kind::Programmed), "programmed", "Программирование успешно завершено"},
        {With(Kind::VerifyError, [](Outcome& o) { o.address = 0x1A0; }), "verify_error",
         "Ошибка верификации по адресу 1A0h!"},
        {With(Kind::VerifyError, [](Outcome& o) { o.address = 0x20; o.eeprom = true; }), "verify_error",
         "Ошибка верификации EEPROM по адресу 20h!"},
        {With(Kind::NoConnection), "no_connection", "Нет связи с устройством!"},
        {With(Kind::NoAnswer), "no_answer", "Устройство не отвечает на команду!"},
        {With(Kind::LineLost), "line_lost", "Нет связи с устройством!"},
        {With(Kind::PortNotOpened), "port_not_opened", "Невозможно открыть порт!"},
        {With(Kind::PortNotOpened, [](Outcome& o) { o.port = PortFailure::AccessDenied; }), "port_not_opened",
         "Невозможно открыть порт!"},
        {With(Kind::Refused, [](Outcome& o) { o.refusal = RefusalReason::NoRoom; }), "refused", "Файл слишком большой"},
        {With(Kind::Refused, [](Outcome& o) { o.refusal = RefusalReason::ImageTooBig; }), "refused",
         "Файл слишком большой!"},
        {With(Kind::Refused, [](Outcome& o) { o.refusal = RefusalReason::ImageEmpty; }), "refused", "Файл пуст"},
        {With(Kind::Refused, [](Outcome& o) { o.refusal = RefusalReason::BadFormat; }), "refused",
         "Неверный формат файла"},
        {With(Kind::NotStored, [](Outcome& o) { o.file = "PLAN.YPL"; }), "not_stored",
         "Файл \"PLAN.YPL\" не сохранен в устройстве!"},
        // A name is never read as a format.
        {With(Kind::NotStored, [](Outcome& o) { o.file = "100%s%d.x0"; }), "not_stored",
         "Файл \"100%s%d.x0\" не сохранен в устройстве!"},
        {With(Kind::Interrupted), "interrupted", "Операция прервана!"},
        {With(Kind::ListingMismatch, [](Outcome& o) { o.listing.notStored = {"A.X0"}; }), "listing_mismatch",
         "Список файлов устройства не совпадает с ожидаемым! Файл \"A.X0\" не сохранен в устройстве."},
    };
    // Repeated kinds collapse in the set, so its size counts distinct kinds and not rows: the two
    // verify_error rows add one.
    std::set<Kind> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(OutcomeName(c.outcome.kind), c.name);
        // No language is passed, so this also holds that the default for OutcomeText is Russian.
        EXPECT_EQ(OutcomeText(c.outcome), c.text);
        // The name must lead back to the same kind, so a renaming has to reach both directions of
        // the lookup.
        EXPECT_EQ(OutcomeNamed(c.name), c.outcome.kind);
        seen.insert(c.outcome.kind);
    }
    // A kind added to the enum and its count without a row above fails here, even though every
    // existing row still matches.
    EXPECT_EQ(seen.size(), kOutcomeKindCount) << "a kind's text is held nowhere";
}

TEST(OutcomeTable, NamesAreDistinctAndUnknownNamesNameNothing) {
    std::set<std::string> names;
    // Two kinds sharing a name would leave the set smaller than the count, and the name could then
    // lead back to only one of them.
    for (std::size_t i = 0; i < kOutcomeKindCount; ++i) names.insert(OutcomeName(static_cast<Kind>(i)));
    EXPECT_EQ(names.size(), kOutcomeKindCount);
    // The lookup is exact: a capital letter, a hyphen for the underscore or a trailing space each
    // make a name unknown, and so does an empty one.
    for (const char* other : {"", "Done", "verify-error", "done "}) EXPECT_FALSE(OutcomeNamed(other)) << other;
}

TEST(OutcomeTable, RefusalsHaveTheirNames) {
    const std::pair<RefusalReason, const char*> cases[] = {{RefusalReason::NoRoom, "no_room"},
                                                           {RefusalReason::ImageTooBig, "image_too_big"},
                                                           {RefusalReason::ImageEmpty, "image_empty"},
                                                           {RefusalReason::BadFormat, "bad_format"}};
    for (const auto& [reason, name] : cases) EXPECT_STREQ(RefusalName(reason), name);
    // The loop checks only the rows listed, so the count is what makes a newly added reason fail
    // until it gets a row.
    EXPECT_EQ(std::size(cases), kRefusalReasonCount);
}

TEST(OutcomeTable, PortFailuresHaveTheWindowsTexts) {
    // CannotOpen and AccessDenied deliberately read the same here, so the text alone does not tell
    // a missing right from another failure to open.
    const std::pair<PortFailure, const char*> cases[] = {
        {PortFailure::CannotOpen, "Невозможно открыть порт!"},
        {PortFailure::AccessDenied, "Невозможно открыть порт!"},
        {PortFailure::AlreadyOpen, "Заданный порт уже открыт!"},
        {PortFailure::NotSerial, "Задан не COM-порт"},
        {PortFailure::BadSettings, "Неверно заданы параметры порта!"},
    };
    // As with the outcomes, the language is left to its default, and the characters are compared
    // rather than the pointers.
    for (const auto& [failure, text] : cases) EXPECT_STREQ(PortFailureText(failure), text);
}

}  // namespace
}  // namespace brimsel::testing
