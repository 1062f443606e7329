#pragma once
// Which device a port name typed by the operator stands for.
#include <string>
#include <string_view>

namespace brimsel {

enum class PortNaming { Windows, Unix };

#ifdef _WIN32
inline constexpr PortNaming kHostPortNaming = PortNaming::Windows;
#else
inline constexpr PortNaming kHostPortNaming = PortNaming::Unix;
#endif

// The path handed to QSerialPort. Windows takes every name as typed (QSerialPort knows
// COMn, COM10 and up included). Elsewhere "COMn" (n >= 1, any letter case) is the n-th
// on-board port /dev/ttyS(n-1), so settings carried over from a Windows machine keep
// working; a path is used as typed; a bare device name such as "ttyUSB0" is looked up in
// /dev, the same way QSerialPort resolves it. Blanks around the name are dropped on every
// system ("COM3 " is COM3); an empty name stays empty.
std::string SystemPortName(std::string_view typed, PortNaming naming = kHostPortNaming);

}  // namespace brimsel
