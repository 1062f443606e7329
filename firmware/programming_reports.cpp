// Turns the console's answers to program and verify chunks (and its unasked EEPROM
// reports) into status texts. The dispatcher has already removed a matching head, so an
// empty queue here means the answered command was the last one.
#include <cstdio>

#include "firmware_writer.h"

namespace brimsel {

namespace {

unsigned AddressOf(Bytes body) { return body[2] | (body[3] << 8); }

std::string WithAddress(const char* format, Bytes body) {
    char text[128];
    std::snprintf(text, sizeof text, format, AddressOf(body));
    return text;
}

}  // namespace

void FirmwareWriter::ReportProgram(Bytes body) {
    display_.SetStatusText(WithAddress("Идет программирование по адресу %Xh", body));
}

void FirmwareWriter::ReportVerify(Bytes body) {
    if (body[4] != 0) {
        display_.SetStatusText(WithAddress("Ошибка верификации по адресу %Xh!", body));
        link_.AbortQueue();
        return;
    }
    display_.SetStatusText(link_.Queue().empty()
                               ? std::string("Программирование успешно завершено")
                               : WithAddress("Идет верификация по адресу %Xh", body));
}

void FirmwareWriter::ReportEepromProgram(Bytes body) {
    display_.SetStatusText(WithAddress("Идет программирование EEPROM по адресу %Xh", body));
}

void FirmwareWriter::ReportEepromVerify(Bytes body) {
    if (body[4] != 0) {
        display_.SetStatusText(WithAddress("Ошибка верификации EEPROM по адресу %Xh!", body));
        link_.AbortQueue();
        return;
    }
    display_.SetStatusText(link_.Queue().empty()
                               ? std::string("Программирование EEPROM успешно завершено")
                               : WithAddress("Идет верификация EEPROM по адресу %Xh", body));
}

}  // namespace brimsel
