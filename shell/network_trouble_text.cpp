#include "shell/network_trouble_text.h"

namespace brimsel {
namespace {

std::string ParityText(std::uint8_t parity) {
    switch (parity) {
        case 1: return "без контроля четности";
        case 2: return "с контролем нечетности";
        case 3: return "с контролем четности";
        default: return "с контролем " + std::to_string(parity);
    }
}

}  // namespace

std::string NetworkTroubleText(const NetworkTrouble& t) {
    using Kind = NetworkTrouble::Kind;
    const std::string server = "Сервер портов " + t.hostPort;
    const std::string within = " в течение " + std::to_string(t.seconds) + " с.";
    switch (t.kind) {
        case Kind::Refused: return server + " отклонил соединение: на этом порту соединения не принимаются.";
        case Kind::NoSuchHost: return "Сервер портов " + t.hostPort + " не найден в сети: нет такого имени.";
        case Kind::NoAnswer: return "Нет ответа от " + t.hostPort + within;
        case Kind::SpeaksTelnet:
            return server + " работает по протоколу telnet: укажите порт как rfc2217://" + t.hostPort + ".";
        case Kind::NoComPortControl:
            return server + " не управляет COM-портом по RFC 2217: укажите порт как socket://" + t.hostPort +
                   " или включите на сервере RFC 2217.";
        case Kind::SettingsRefused:
            return server + " оставил скорость " + std::to_string(t.rate) + " бод " + ParityText(t.parity) +
                   ": параметры порта не установлены.";
        case Kind::SettingsUnconfirmed: return server + " не подтвердил параметры порта" + within;
        case Kind::Closed:
            return server + " закрыл соединение" + (t.systemText.empty() ? "." : ": \"" + t.systemText + "\".");
        case Kind::Failed: return "Ошибка сети (" + t.hostPort + "): " + t.systemText;
    }
    return t.systemText;
}

}  // namespace brimsel
