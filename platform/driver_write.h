#pragma once
#include <QSerialPort>

#include <cstddef>
#include <cstdint>

namespace brimsel {

// Hands bytes to the open port's driver without waiting and returns how many it took:
// all, some (its queue filled up), or none (full, or the line failed; the caller's
// fallback through QSerialPort meets the same condition and reports it). Unix only;
// elsewhere it takes nothing and QSerialPort carries everything.
std::size_t WriteToDriver(QSerialPort& port, const std::uint8_t* data, std::size_t count);

}  // namespace brimsel
