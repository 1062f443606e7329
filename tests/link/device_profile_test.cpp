#include <gtest/gtest.h>

#include <set>
#include <string>

#include "link/device_choices.h"
#include "link/device_profile.h"

namespace brimsel {
namespace {

// Each row is found again by everything that names it: a second row with the same word or
// stored number would make one of them unreachable.
TEST(DeviceRows, EveryRowIsFoundByItsWordAndItsStoredNumber) {
    std::set<std::string_view> words;
    std::set<std::int32_t> numbers;
    for (const DeviceRow& row : kDevices) {
        EXPECT_TRUE(words.insert(row.word).second) << row.word;
        EXPECT_EQ(ProfileFromWord(row.word), row.profile) << row.word;
        EXPECT_EQ(&DeviceOf(row.profile), &row) << row.word;
        EXPECT_GT(row.baudRate, 0) << row.word;
        if (const auto number = StoredNumber(row.profile)) {
            EXPECT_TRUE(numbers.insert(*number).second) << row.word;
            EXPECT_EQ(ProfileFromStored(*number), row.profile) << row.word;
        }
    }
}

TEST(DeviceRows, WhatIsNoRowChoosesNothing) {
    for (const char* word : {"", "Console", "timer", "console ", "timer96000"})
        EXPECT_FALSE(ProfileFromWord(word)) << '"' << word << '"';
    // The 9600 timer has no stored number; 2 is not the number of anything.
    for (const std::int32_t number : {-1, 2, 9600}) EXPECT_FALSE(ProfileFromStored(number)) << number;
}

TEST(DeviceRows, ListedAsTheCommandLinesShowThem) {
    struct Case {
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {DeviceWords("|"), "console|timer19200|timer9600"},
        {DeviceChoices(), "console, timer19200 or timer9600"},
        // A word that says its rate is not followed by it again.
        {DeviceChoices(""), "console (1000000), timer19200 or timer9600"},
        {DeviceChoices(" baud"), "console (1000000 baud), timer19200 or timer9600"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace brimsel
