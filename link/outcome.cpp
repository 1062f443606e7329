// The status texts of the outcomes, and the names of what went wrong, in one place.
#include "link/outcome.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "formatted.h"

#include "link/cut_write_text.h"
#include "link/wire_frame.h"

namespace brimsel {

namespace {


std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// "A", "A и B", "A, B и C".
std::string Enumerated(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " и " : ", ";
        text += items[i];
    }
    return text;
}

std::string QuotedList(const std::vector<std::string>& names) {
    std::vector<std::string> quoted;
    for (const std::string& name : names) quoted.push_back(Quoted(name));
    return Enumerated(quoted);
}

std::string Number(int number) { return "№ " + std::to_string(number); }

// What the device holds, told from what the changes must have left.
std::string DiffText(const ListingDiff& diff) {
    std::string text;
    if (!diff.deleted.empty())
        text += " Устройство удалило больше файлов, чем указано: удалены " + QuotedList(diff.deleted) + ".";
    if (diff.notStored.size() == 1) text += " Файл " + Quoted(diff.notStored[0]) + " не сохранен в устройстве.";
    if (diff.notStored.size() > 1) text += " Файлы " + QuotedList(diff.notStored) + " не сохранены в устройстве.";
    for (const ListingDiff::Copies& copies : diff.copies) {
        std::vector<std::string> numbers;
        for (int n : copies.numbers) numbers.push_back(Number(n));
        text += " Файл " + Quoted(copies.name) + " записан в устройстве " +
                (copies.numbers.size() == 2 ? "дважды" : "несколько раз") + ": " + Enumerated(numbers) + ".";
    }
    if (!diff.unexpected.empty()) {
        std::vector<std::string> listed;
        for (const ListingDiff::Listed& file : diff.unexpected)
            listed.push_back(Quoted(file.name) + " (" + Number(file.number) + ")");
        text += diff.unexpected.size() == 1 ? " В устройстве лишний файл " + listed[0] + "."
                                            : " В устройстве лишние файлы: " + Enumerated(listed) + ".";
    }
    if (diff.Empty()) text += " Файлы те же, но в другом порядке или другого размера.";
    return text;
}

std::string NotStartedText(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    if (names.size() == 1) return " Файл " + Quoted(names[0]) + " не записан.";
    return " Файлы " + QuotedList(names) + " не записаны.";
}

// One row of a table of kinds: the enumerator, its stable name and its text.
template <class Key>
struct Row {
    Key key;
    const char* name;
    const char* text;
};
constexpr Row<Outcome::Kind> kKinds[] = {
#define BRIMSEL_ROW(kind, name, text) {Outcome::Kind::kind, name, text},
    BRIMSEL_OUTCOME_KINDS(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};
constexpr Row<RefusalReason> kRefusals[] = {
#define BRIMSEL_ROW(reason, name, text) {RefusalReason::reason, name, text},
    BRIMSEL_REFUSAL_REASONS(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};
constexpr Row<Notice::Kind> kNotices[] = {
#define BRIMSEL_ROW(kind, name, text) {Notice::Kind::kind, name, text},
    BRIMSEL_NOTICES(BRIMSEL_ROW)
#undef BRIMSEL_ROW
};

// The rows are looked up by the enumerator's value.
template <class Key, std::size_t N>
constexpr bool InOrder(const Row<Key> (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].key) != i) return false;
    return true;
}
static_assert(InOrder(kKinds) && InOrder(kRefusals) && InOrder(kNotices));

const Row<Outcome::Kind>& RowOf(Outcome::Kind kind) noexcept { return kKinds[static_cast<std::size_t>(kind)]; }
const Row<RefusalReason>& RowOf(RefusalReason reason) noexcept { return kRefusals[static_cast<std::size_t>(reason)]; }
const Row<Notice::Kind>& RowOf(Notice::Kind kind) noexcept { return kNotices[static_cast<std::size_t>(kind)]; }

// The text with its one "%s" replaced by `value`: a name is never read as a format.
std::string Filled(const std::string_view text, const std::string& value) {
    const std::size_t at = text.find("%s");
    if (at == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, at)) + value + std::string(text.substr(at + 2));
}

std::string KindText(const Outcome& o) {
    using Kind = Outcome::Kind;
    switch (o.kind) {
        case Kind::VerifyError:
            return detail::Formatted(o.eeprom ? kEepromVerifyErrorText : RowOf(o.kind).text,
                                     static_cast<unsigned>(o.address));
        case Kind::Refused: return RowOf(o.refusal).text;
        case Kind::NotStored: return Filled(RowOf(o.kind).text, o.file);
        case Kind::ListingMismatch: return RowOf(o.kind).text + DiffText(o.listing);
        default: return RowOf(o.kind).text;
    }
}

}  // namespace

std::string OutcomeText(const Outcome& outcome) {
    std::string text = KindText(outcome) + (outcome.renumbered ? " Номера файлов в устройстве изменились." : "");
    for (const Notice& notice : outcome.notices) text += " " + NoticeText(notice);
    return text + CutText(outcome.cut) + NotStartedText(outcome.notStarted);
}

const char* NoticeName(Notice::Kind kind) noexcept { return RowOf(kind).name; }

std::string NoticeText(const Notice& notice) { return Filled(RowOf(notice.kind).text, notice.file); }

const char* OutcomeName(Outcome::Kind kind) noexcept { return RowOf(kind).name; }

const char* RefusalName(RefusalReason reason) noexcept { return RowOf(reason).name; }

std::optional<Outcome::Kind> OutcomeNamed(std::string_view name) noexcept {
    for (const auto& row : kKinds)
        if (name == row.name) return row.key;
    return std::nullopt;
}

const char* PortFailureText(PortFailure failure) noexcept {
    switch (failure) {
        // No access is one of the ways a port cannot be opened; the window and the command
        // line say more of it where they can name the group and the fix.
        case PortFailure::CannotOpen:
        case PortFailure::AccessDenied: return "Невозможно открыть порт!";
        case PortFailure::AlreadyOpen: return "Заданный порт уже открыт!";
        case PortFailure::NotSerial: return "Задан не COM-порт";
        case PortFailure::BadSettings: return "Неверно заданы параметры порта!";
    }
    return "";
}

const char* CommandName(CommandCode code) noexcept {
    switch (code) {
        case CommandCode::Program: return "program chunk";
        case CommandCode::Verify: return "verify chunk";
        case CommandCode::Directory: return "directory request";
        case CommandCode::DirectoryEntry: return "directory entry request";
        case CommandCode::FreeSpace: return "free memory request";
        case CommandCode::ClearAll: return "erase-all command";
        case CommandCode::DeleteFile: return "delete command";
        case CommandCode::CreateFile: return "create-file command";
        case CommandCode::WriteFileData: return "file data chunk";
        default: return "command";
    }
}

}  // namespace brimsel
