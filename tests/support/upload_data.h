#pragma once
// Contents of the files a technician hands over: counting bytes, intersection files whose
// ring block is described at bytes 1029-1030, and main program images.
#include <cstdint>
#include <numeric>

#include "fakes.h"

namespace brimsel::testing {

inline Frame Bytes(std::size_t n, std::uint8_t first = 0) {
    Frame b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

inline Frame RingFile(std::size_t size, std::uint16_t count) {
    Frame f(size);
    for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<std::uint8_t>(i * 7 + 3);
    f[1029] = static_cast<std::uint8_t>(count);
    f[1030] = static_cast<std::uint8_t>(count >> 8);
    return f;
}

// An image whose every chunk differs from its neighbours.
inline Frame Image(std::size_t size) {
    Frame image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 131) >> 3);
    return image;
}

}  // namespace brimsel::testing
