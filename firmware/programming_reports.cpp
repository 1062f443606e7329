// Turns the console's answers to program and verify chunks (and its unasked EEPROM
// reports) into status texts. The dispatcher has already removed a matching head, so an
// empty queue here means the answered command was the last one.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "firmware/firmware_writer.h"

namespace brimsel {

namespace {

// Formats into a buffer of the caller's, so a report costs no allocation.
struct AddressText {
    AddressText(const char* format, const ChunkReport& report) {
        const int n = std::snprintf(text, sizeof text, format, static_cast<unsigned>(report.address));
        length = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1);
    }
    operator std::string_view() const { return {text, length}; }
    char text[128];
    std::size_t length;
};

}  // namespace

void FirmwareWriter::ReportProgram(const ChunkReport& report) {
    display_.SetStatusText(AddressText("Идет программирование по адресу %Xh", report));
}

void FirmwareWriter::ReportVerify(const ChunkReport& report) {
    if (report.verifyError != 0) {
        display_.SetStatusText(AddressText("Ошибка верификации по адресу %Xh!", report));
        link_.AbortQueue();
        return;
    }
    const CommandQueue& queue = link_.Queue();
    if (queue.empty()) {
        display_.SetStatusText(firmware_text::kProgrammingDone);
        return;
    }
    display_.SetStatusText(AddressText("Идет верификация по адресу %Xh", report));
    // The last chunk checked out; the listing queued behind it must not end the write
    // with the generic text.
    if (queue.head().code != cmdVerify) link_.SetCompletionText(firmware_text::kProgrammingDone);
}

void FirmwareWriter::ReportEepromProgram(const ChunkReport& report) {
    display_.SetStatusText(AddressText("Идет программирование EEPROM по адресу %Xh", report));
}

void FirmwareWriter::ReportEepromVerify(const ChunkReport& report) {
    if (report.verifyError != 0) {
        display_.SetStatusText(AddressText("Ошибка верификации EEPROM по адресу %Xh!", report));
        link_.AbortQueue();
        return;
    }
    if (link_.Queue().empty()) {
        display_.SetStatusText("Программирование EEPROM успешно завершено");
        return;
    }
    display_.SetStatusText(AddressText("Идет верификация EEPROM по адресу %Xh", report));
}

}  // namespace brimsel
