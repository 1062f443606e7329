// The status texts of the outcomes, and the names of what went wrong, in one place.
#include "link/outcome.h"

#include <cstdio>

#include "link/wire_frame.h"

namespace brimsel {

namespace {

std::string Format(const char* format, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string KindText(const Outcome& o) {
    using Kind = Outcome::Kind;
    switch (o.kind) {
        case Kind::Done: return "Операция успешно завершена.";
        case Kind::Programmed: return "Программирование успешно завершено";
        case Kind::VerifyError:
            return Format(o.eeprom ? "Ошибка верификации EEPROM по адресу %Xh!" : "Ошибка верификации по адресу %Xh!",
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
        case Kind::ListingMismatch: return "Список файлов устройства не совпадает с ожидаемым!";
    }
    return {};
}

std::string CutText(const CutWrite& cut) {
    switch (cut.what) {
        case CutWrite::What::None: return {};
        case CutWrite::What::Upload:
            if (cut.created)
                return " Файл " + Quoted(cut.name) +
                       Format(" записан не полностью (%zu из %zu байт): удалите файл № %d.", cut.bytesDone,
                              cut.bytesTotal, cut.number);
            return " Файл " + Quoted(cut.name) + Format(" мог остаться в устройстве неполным: проверьте файл № %d.",
                                                         cut.number);
        case CutWrite::What::Image:
            if (cut.stage == CutWrite::Stage::Programming)
                return Format(" В пульте неполная программа (программирование, адрес %Xh, записано %zu из %zu байт): "
                              "запишите ее заново перед перезапуском пульта.",
                              static_cast<unsigned>(cut.address), cut.bytesDone, cut.bytesTotal);
            return Format(" Программа записана, но не проверена (верификация, адрес %Xh): "
                          "запишите ее заново перед перезапуском пульта.",
                          static_cast<unsigned>(cut.address));
    }
    return {};
}

}  // namespace

std::string OutcomeText(const Outcome& outcome) { return KindText(outcome) + CutText(outcome.cut); }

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
