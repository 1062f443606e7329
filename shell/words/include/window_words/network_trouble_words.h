#pragma once
// Why a network port did not open or lost its line, one text a kind of trouble. %1 is the
// server as typed (HOST:PORT); %2 and %3 are the figures each names, filled by Filled
// (window_words/filled_text.h).
#include "window_words/language.h"

namespace brimsel::network_trouble_words {

inline constexpr Said kRefused{"Сервер портов %1 отклонил соединение: на этом порту соединения не принимаются.",
                               "The port server %1 refused the connection: this port takes no connections."};
inline constexpr Said kNoSuchHost{"Сервер портов %1 не найден в сети: нет такого имени.",
                                  "The port server %1 was not found on the network: there is no such name."};
// %2 the seconds waited.
inline constexpr Said kNoAnswer{"Нет ответа от %1 в течение %2 с.", "No answer from %1 within %2 s."};
inline constexpr Said kSpeaksTelnet{"Сервер портов %1 работает по протоколу telnet: укажите порт как rfc2217://%1.",
                                    "The port server %1 speaks telnet: give the port as rfc2217://%1."};
inline constexpr Said kNoComPortControl{
    "Сервер портов %1 не управляет COM-портом по RFC 2217: укажите порт как socket://%1 или включите на сервере "
    "RFC 2217.",
    "The port server %1 does not control the COM port by RFC 2217: give the port as socket://%1 or turn RFC 2217 "
    "on at the server."};
// %2 the rate in baud, %3 the parity (one of the texts below).
inline constexpr Said kSettingsRefused{"Сервер портов %1 оставил скорость %2 бод %3: параметры порта не установлены.",
                                       "The port server %1 kept the rate of %2 baud %3: the port's settings were not set."};
inline constexpr Said kSettingsUnconfirmed{"Сервер портов %1 не подтвердил параметры порта в течение %2 с.",
                                           "The port server %1 did not confirm the port's settings within %2 s."};
inline constexpr Said kClosed{"Сервер портов %1 закрыл соединение.", "The port server %1 closed the connection."};
// %2 the line of text the server sent before it closed.
inline constexpr Said kClosedSaying{"Сервер портов %1 закрыл соединение: \"%2\".",
                                    "The port server %1 closed the connection: \"%2\"."};
// %2 the system's own words for the error.
inline constexpr Said kFailed{"Ошибка сети (%1): %2", "Network error (%1): %2"};

// The parity the server kept, by RFC 2217's number; %1 any other number.
inline constexpr Said kNoParity{"без контроля четности", "with no parity"};
inline constexpr Said kOddParity{"с контролем нечетности", "with odd parity"};
inline constexpr Said kEvenParity{"с контролем четности", "with even parity"};
inline constexpr Said kOtherParity{"с контролем %1", "with parity %1"};

}  // namespace brimsel::network_trouble_words
