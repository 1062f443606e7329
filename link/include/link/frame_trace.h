#pragma once
// Trace text for frames on the line, the same for the simulated device and brimsel-cli's
// --trace: the bytes in hex and one decoded line. Requests and answers are read through the
// link's own decoders (requests.h, answers.h), so the trace shows what the program makes of
// a frame; decoding never trusts the payload length beyond the frame's own L.
#include <cstddef>
#include <cstdint>
#include <string>

namespace brimsel {

std::string HexBytes(const std::uint8_t* data, std::size_t n);

// `frame` starts at the sync word and holds L+6 bytes.
std::string DescribeRequest(const std::uint8_t* frame);  // program -> device
std::string DescribeAnswer(const std::uint8_t* frame);   // device -> program

}  // namespace brimsel
