#pragma once
// What decoding a record of the line gives: its fields, or why not. "Need more" (the bytes
// end before the fields do: a frame cut short, or a prefix of one) is kept apart from
// "bad" (the fields contradict themselves, and no further byte would mend them).
#include <cstddef>
#include <cstdint>

namespace brimsel {

enum class DecodeStatus : std::uint8_t { Ok, NeedMore, Bad };

template <class T>
struct Decoded {
    DecodeStatus status = DecodeStatus::NeedMore;
    T value{};
    std::size_t used = 0;  // bytes the fields took; bytes after them are not looked at

    static Decoded Of(T fields, std::size_t used) noexcept { return {DecodeStatus::Ok, fields, used}; }
    static Decoded NeedMore() noexcept { return {}; }
    static Decoded Bad() noexcept { return {DecodeStatus::Bad, T{}, 0}; }

    explicit operator bool() const noexcept { return status == DecodeStatus::Ok; }
    const T& operator*() const noexcept { return value; }
    const T* operator->() const noexcept { return &value; }
};

}  // namespace brimsel
