/*
 * Builds readable lists of the device words from the kDevices table, in table order, so a new row
 * shows up in both texts.
 */
#include "link/device_choices.h"

#include <cstddef>
#include <iterator>

#include "link/device_profile.h"

namespace brimsel {

std::string DeviceWords(std::string_view separator) {
    std::string words;
    for (const DeviceRow& row : kDevices) {
        if (!words.empty()) words += separator;
        words += row.word;
    }
    return words;
}

std::string DeviceChoices(std::optional<std::string_view> rateUnit) {
    std::string choices;
    const std::size_t count = std::size(kDevices);
    for (std::size_t i = 0; i < count; ++i) {
        const DeviceRow& row = kDevices[i];
        if (i > 0) choices += i + 1 == count ? " or " : ", ";
        choices += row.word;
        const std::string rate = std::to_string(row.baudRate);
        // The rate is added only on request, and only when the word does not already contain its
        // digits: a word ending in 9600 at rate 9600 stays bare.
        if (rateUnit && row.word.find(rate) == std::string_view::npos)
            choices += " (" + rate + std::string(*rateUnit) + ")";
    }
    return choices;
}

}  // namespace brimsel
