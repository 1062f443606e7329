// The status texts of the outcomes, and the names of what went wrong, in one place.
#include "link/outcome.h"

#include <cstdio>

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

std::string KindText(const Outcome& o) {
    using Kind = Outcome::Kind;
    switch (o.kind) {
        case Kind::Done: return "Операция успешно завершена.";
        case Kind::Programmed: return "Программирование успешно завершено";
        case Kind::VerifyError:
            return detail::Formatted(o.eeprom ? "Ошибка верификации EEPROM по адресу %Xh!" : "Ошибка верификации по адресу %Xh!",
                          static_cast<unsigned>(o.address));
        case Kind::NoConnection:
        case Kind::LineLost: return "Нет связи с устройством!";
        case Kind::NoAnswer: return "Устройство не отвечает на команду!";
        case Kind::PortNotOpened: return "Невозможно открыть порт!";
        case Kind::Refused:
            switch (o.refusal) {
                case RefusalReason::NoRoom: return "Файл слишком большой";
                case RefusalReason::ImageTooBig: return "Файл слишком большой!";
                case RefusalReason::ImageEmpty: return "Файл пуст";
                case RefusalReason::BadFormat: return "Неверный формат файла";
            }
            return {};
        case Kind::NotStored: return "Файл " + Quoted(o.file) + " не сохранен в устройстве!";
        case Kind::Interrupted: return "Операция прервана!";
        case Kind::ListingMismatch:
            return "Список файлов устройства не совпадает с ожидаемым!" + DiffText(o.listing);
    }
    return {};
}

}  // namespace

std::string OutcomeText(const Outcome& outcome) {
    return KindText(outcome) + CutText(outcome.cut) + NotStartedText(outcome.notStarted);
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
