// The window's words for outcomes, statuses, notices, refusals and port failures: one row a
// kind in every language, so a kind added to the core without its words does not build.
#include "window_words/outcome_words.h"

#include <string>
#include <vector>

#include "printed.h"
#include "window_words/cut_write_words.h"

namespace brimsel {

namespace {

using words::Filled;
using words::Printed;
using words::Quoted;

// A text with a conversion takes the outcome's field named in link/outcome.h; the
// refusal's text is its reason's.
constexpr SaidOf<Outcome::Kind> kOutcomeWords[] = {
    {Outcome::Kind::Done, {"Операция успешно завершена.", "The operation completed successfully."}},
    {Outcome::Kind::Programmed, {"Программирование успешно завершено", "Programming completed successfully"}},
    {Outcome::Kind::VerifyError, {"Ошибка верификации по адресу %Xh!", "Verification error at address %Xh!"}},
    {Outcome::Kind::NoConnection, {"Нет связи с устройством!", "No connection with the device!"}},
    {Outcome::Kind::NoAnswer, {"Устройство не отвечает на команду!", "The device does not answer the command!"}},
    {Outcome::Kind::LineLost, {"Нет связи с устройством!", "No connection with the device!"}},
    {Outcome::Kind::PortNotOpened, {"Невозможно открыть порт!", "Cannot open the port!"}},
    {Outcome::Kind::Refused, {"", ""}},
    {Outcome::Kind::NotStored, {"Файл \"%s\" не сохранен в устройстве!", "The file \"%s\" was not stored in the device!"}},
    {Outcome::Kind::Interrupted, {"Операция прервана!", "The operation was interrupted!"}},
    {Outcome::Kind::ListingMismatch,
     {"Список файлов устройства не совпадает с ожидаемым!", "The device's list of files is not as expected!"}},
};
// SaidFor uses the enumerator's value as the row's index and checks nothing at run time. The count
// and the order proved here are what keep each kind on its own text, so a new kind needs its row
// at the same position as in the enum.
static_assert(std::size(kOutcomeWords) == kOutcomeKindCount && SaidInOrder(kOutcomeWords));

// Takes the place of the VerifyError row when the outcome's eeprom flag is set. It must keep the
// same single %X, because KindText passes the address to whichever of the two it picks.
constexpr Said kEepromVerifyError{"Ошибка верификации EEPROM по адресу %Xh!", "EEPROM verification error at address %Xh!"};
// Starts with a space because OutcomeText appends it straight after the kind's text.
constexpr Said kRenumbered{" Номера файлов в устройстве изменились.", " The device's file numbers have changed."};

constexpr SaidOf<RefusalReason> kRefusalWords[] = {
    {RefusalReason::NoRoom, {"Файл слишком большой", "The file is too big"}},
    {RefusalReason::ImageTooBig, {"Файл слишком большой!", "The file is too big!"}},
    {RefusalReason::ImageEmpty, {"Файл пуст", "The file is empty"}},
    {RefusalReason::BadFormat, {"Неверный формат файла", "Wrong file format"}},
};
// These texts also serve as the outcome's text for Outcome::Kind::Refused, whose own row is blank.
static_assert(std::size(kRefusalWords) == kRefusalReasonCount && SaidInOrder(kRefusalWords));

// "%s" is the file's name.
constexpr SaidOf<Notice::Kind> kNoticeWords[] = {
    {Notice::Kind::AlreadyDeleting, {"Файл \"%s\" уже удаляется.", "The file \"%s\" is already being deleted."}},
    {Notice::Kind::FileGone, {"Файла \"%s\" уже нет в устройстве.", "The file \"%s\" is no longer in the device."}},
};
static_assert(std::size(kNoticeWords) == kNoticeKindCount && SaidInOrder(kNoticeWords));

// No access is one of the ways a port cannot be opened; the window says more of it where
// it can name the group and the fix.
constexpr SaidOf<PortFailure> kPortFailureWords[] = {
    {PortFailure::CannotOpen, {"Невозможно открыть порт!", "Cannot open the port!"}},
    {PortFailure::AlreadyOpen, {"Заданный порт уже открыт!", "The port is already open!"}},
    {PortFailure::NotSerial, {"Задан не COM-порт", "The port given is not a COM port"}},
    {PortFailure::BadSettings, {"Неверно заданы параметры порта!", "Wrong port settings!"}},
    {PortFailure::AccessDenied, {"Невозможно открыть порт!", "Cannot open the port!"}},
};
static_assert(std::size(kPortFailureWords) == kPortFailureCount && SaidInOrder(kPortFailureWords));

// "%Xh" is the chunk's address.
constexpr SaidOf<Status::Kind> kStatusWords[] = {
    {Status::Kind::PortOpened, {"Порт открыт", "Port open"}},
    {Status::Kind::Programming, {"Идет программирование по адресу %Xh", "Programming at address %Xh"}},
    {Status::Kind::Verifying, {"Идет верификация по адресу %Xh", "Verifying at address %Xh"}},
    {Status::Kind::ProgrammingEeprom, {"Идет программирование EEPROM по адресу %Xh", "Programming EEPROM at address %Xh"}},
    {Status::Kind::VerifyingEeprom, {"Идет верификация EEPROM по адресу %Xh", "Verifying EEPROM at address %Xh"}},
    {Status::Kind::EepromProgrammed, {"Программирование EEPROM успешно завершено", "EEPROM programming completed successfully"}},
};
// Four of the six rows hold a %X. StatusText must send exactly those through Printed, so a row
// that gains or loses its conversion has to move to the other group of cases there.
static_assert(std::size(kStatusWords) == kStatusKindCount && SaidInOrder(kStatusWords));

// "A", "A и B", "A, B и C"; "A", "A and B", "A, B and C".
std::string Enumerated(const std::vector<std::string>& items, Language language) {
    // Carries its own spaces, as it is joined on without any others. A language other than English
    // gets the Russian word, so a further language needs its choice made here.
    const char* const last = language == Language::English ? " and " : " и ";
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // No separator goes before the first item, and the joining word goes before the last. With
        // three items, i = 1 adds ", " and i = 2 adds the word; with two, i = 1 is already the
        // last, so no comma appears. One item is returned bare and an empty list gives an empty
        // text.
        if (i > 0) text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

// Quotes each name before joining, so the commas and the joining word stay outside the quotes.
std::string QuotedList(const std::vector<std::string>& names, Language language) {
    std::vector<std::string> quoted;
    for (const std::string& name : names) quoted.push_back(Quoted(name));
    return Enumerated(quoted, language);
}

// What the device holds, told from what the changes must have left.
std::string DiffTextRussian(const ListingDiff& diff) {
    // Each part of the difference adds a whole sentence that begins with a space, so the parts can
    // follow the kind's text in any combination. DiffTextEnglish goes through the same parts in
    // the same order; a change to one belongs in the other too.
    constexpr Language ru = Language::Russian;
    const auto number = [](int n) { return "№ " + std::to_string(n); };
    std::string text;
    if (!diff.deleted.empty())
        text += " Устройство удалило больше файлов, чем указано: удалены " + QuotedList(diff.deleted, ru) + ".";
    // One name and several need different sentences, because the noun and the verb both change in
    // number. An empty list matches neither test and adds nothing.
    if (diff.notStored.size() == 1) text += " Файл " + Quoted(diff.notStored[0]) + " не сохранен в устройстве.";
    if (diff.notStored.size() > 1) text += " Файлы " + QuotedList(diff.notStored, ru) + " не сохранены в устройстве.";
    // One sentence for each name held more than once. Numbers 3 and 7 give "дважды: № 3 и № 7",
    // while any count other than two reads "несколько раз".
    for (const ListingDiff::Copies& copies : diff.copies) {
        std::vector<std::string> numbers;
        for (int n : copies.numbers) numbers.push_back(number(n));
        text += " Файл " + Quoted(copies.name) + " записан в устройстве " +
                (copies.numbers.size() == 2 ? "дважды" : "несколько раз") + ": " + Enumerated(numbers, ru) + ".";
    }
    if (!diff.unexpected.empty()) {
        std::vector<std::string> listed;
        for (const ListingDiff::Listed& file : diff.unexpected) listed.push_back(Quoted(file.name) + " (" + number(file.number) + ")");
        // The list is not empty here, so listed[0] exists; the singular sentence takes it without
        // going through Enumerated.
        text += diff.unexpected.size() == 1 ? " В устройстве лишний файл " + listed[0] + "."
                                            : " В устройстве лишние файлы: " + Enumerated(listed, ru) + ".";
    }
    // With no difference to name, the sentence speaks of order or size, so that the mismatch is
    // not left without a detail.
    if (diff.Empty()) text += " Файлы те же, но в другом порядке или другого размера.";
    return text;
}

// The English twin of DiffTextRussian, written apart because the word order differs and not just
// the words: the copies' sentence, for one, puts the device first and the file after it.
std::string DiffTextEnglish(const ListingDiff& diff) {
    constexpr Language en = Language::English;
    const auto number = [](int n) { return "no. " + std::to_string(n); };
    std::string text;
    if (!diff.deleted.empty())
        text += " The device deleted more files than asked: " + QuotedList(diff.deleted, en) + " deleted.";
    if (diff.notStored.size() == 1) text += " The file " + Quoted(diff.notStored[0]) + " was not stored in the device.";
    if (diff.notStored.size() > 1) text += " The files " + QuotedList(diff.notStored, en) + " were not stored in the device.";
    for (const ListingDiff::Copies& copies : diff.copies) {
        std::vector<std::string> numbers;
        for (int n : copies.numbers) numbers.push_back(number(n));
        // Copies numbered 3 and 7 end the sentence with "twice: no. 3 and no. 7."
        text += " The device holds the file " + Quoted(copies.name) + " " +
                (copies.numbers.size() == 2 ? "twice" : "several times") + ": " + Enumerated(numbers, en) + ".";
    }
    if (!diff.unexpected.empty()) {
        std::vector<std::string> listed;
        for (const ListingDiff::Listed& file : diff.unexpected) listed.push_back(Quoted(file.name) + " (" + number(file.number) + ")");
        text += diff.unexpected.size() == 1 ? " The device holds a file it should not: " + listed[0] + "."
                                            : " The device holds files it should not: " + Enumerated(listed, en) + ".";
    }
    if (diff.Empty()) text += " The files are the same, but in another order or of another size.";
    return text;
}

// Each language has a function of its own, so a new one needs a case here besides its rows in the
// tables. The switch has no default, which lets a compiler that checks enum switches point out the
// omission.
std::string DiffText(const ListingDiff& diff, Language language) {
    switch (language) {
        case Language::Russian: return DiffTextRussian(diff);
        case Language::English: return DiffTextEnglish(diff);
    }
    return {};
}

std::string NotStartedText(const std::vector<std::string>& names, Language language) {
    // Empty in, empty out: OutcomeText appends the result without testing the list itself.
    if (names.empty()) return {};
    switch (language) {
        case Language::Russian:
            if (names.size() == 1) return " Файл " + Quoted(names[0]) + " не записан.";
            return " Файлы " + QuotedList(names, language) + " не записаны.";
        case Language::English:
            if (names.size() == 1) return " The file " + Quoted(names[0]) + " was not written.";
            return " The files " + QuotedList(names, language) + " were not written.";
    }
    return {};
}

// The first part of an outcome's text, with the outcome's own fields put in. Kinds that need no
// field fall to the default and return their row as it stands, so a new row with a conversion also
// needs a case here.
std::string KindText(const Outcome& o, Language language) {
    const char* const text = SaidFor(kOutcomeWords, o.kind, language);
    switch (o.kind) {
        case Outcome::Kind::VerifyError:
            // The cast gives %X the unsigned type it expects. Address 0x1F00 reads "Verification
            // error at address 1F00h!".
            return Printed(o.eeprom ? kEepromVerifyError.In(language) : text, static_cast<unsigned>(o.address));
        // Replaces the blank row's text instead of adding to it.
        case Outcome::Kind::Refused: return RefusalText(o.refusal, language);
        case Outcome::Kind::NotStored: return Filled(text, o.file);
        // The row's sentence comes first, and DiffText's sentences bring their own leading spaces.
        case Outcome::Kind::ListingMismatch: return text + DiffText(o.listing, language);
        default: return text;
    }
}

}  // namespace

std::string OutcomeText(const Outcome& outcome, Language language) {
    // The order is the kind's text, the renumbering, the notices, the cut write and last the
    // uploads not begun. A Done outcome with renumbered set reads "The operation completed
    // successfully. The device's file numbers have changed."
    std::string text = KindText(outcome, language) + (outcome.renumbered ? kRenumbered.In(language) : "");
    // NoticeText is also shown by itself and so has no leading space; it is added here. The other
    // parts carry theirs.
    for (const Notice& notice : outcome.notices) text += " " + NoticeText(notice, language);
    return text + CutText(outcome.cut, language) + NotStartedText(outcome.notStarted, language);
}

std::string StatusText(const Status& status, Language language) {
    const char* const text = SaidFor(kStatusWords, status.kind, language);
    // The kinds are split by whether their text holds a conversion: the first two return the row
    // as it is, the other four print the address into it.
    switch (status.kind) {
        case Status::Kind::PortOpened:
        case Status::Kind::EepromProgrammed: return text;
        case Status::Kind::Programming:
        case Status::Kind::Verifying:
        case Status::Kind::ProgrammingEeprom:
        case Status::Kind::VerifyingEeprom: return Printed(text, static_cast<unsigned>(status.address));
    }
    return text;
}

std::string NoticeText(const Notice& notice, Language language) {
    return Filled(SaidFor(kNoticeWords, notice.kind, language), notice.file);
}

// Returns a pointer to a string literal in the table, which stays valid for the whole run, so the
// caller has nothing to free.
const char* RefusalText(RefusalReason reason, Language language) noexcept {
    return SaidFor(kRefusalWords, reason, language);
}

std::string NotQueuedText(const QueueOutcome& queued, Language language) {
    // A notice takes precedence over an outcome when both are present.
    if (queued.noticed) return NoticeText(*queued.noticed, language);
    return queued.notQueued ? OutcomeText(*queued.notQueued, language) : std::string();
}

const char* PortFailureText(PortFailure failure, Language language) noexcept {
    return SaidFor(kPortFailureWords, failure, language);
}

}  // namespace brimsel
