#pragma once
// Trace text for frames on the line: the bytes in hex and one decoded line. Decoding never
// trusts the payload length beyond the frame's own L.
#include <cstddef>
#include <cstdint>
#include <string>

namespace brimsel::sim {

std::string HexBytes(const std::uint8_t* data, std::size_t n);

// Names on the device are code page 1251; the trace shows them as UTF-8, with bytes that
// have no letter there as \xNN.
std::string Cp1251ToUtf8(const std::uint8_t* data, std::size_t n);

// `frame` starts at the sync word and holds L+6 bytes.
std::string DescribeRequest(const std::uint8_t* frame);  // program -> device
std::string DescribeAnswer(const std::uint8_t* frame);   // device -> program

}  // namespace brimsel::sim
