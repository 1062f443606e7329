// The words over the progress bar, from the core's progress of a write: the subject, the
// share done, the rate and the time left, each as the technician reads it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/progress_text.h"

namespace brimsel::testing {
namespace {

DeviceSession::Progress Of(Transfer::Stage stage, std::size_t done, std::size_t total, const char* name = "",
                           std::optional<double> rate = std::nullopt, std::optional<double> left = std::nullopt) {
    DeviceSession::Progress progress;
    progress.transfer.stage = stage;
    progress.transfer.name = name;
    progress.transfer.done = done;
    progress.transfer.total = total;
    progress.bytesPerSecond = rate;
    progress.secondsLeft = left;
    return progress;
}

TEST(ProgressText, NamesTheWriteWithItsShareRateAndTimeLeft) {
    using Stage = Transfer::Stage;
    const struct {
        const char* what;
        DeviceSession::Progress progress;
        const char* text;
    } cases[] = {
        {"an upload's create, no rate yet", Of(Stage::Creating, 0, 100, "plan.ypl"), "plan.ypl  ·  0 %"},
        {"an upload's data", Of(Stage::Data, 37, 100, "plan.ypl", 41000, 2), "plan.ypl  ·  37 %  ·  41 КБ/с  ·  осталось 0:02"},
        {"the share is cut, never rounded up", Of(Stage::Data, 999, 1000, "a", 500, 1), "a  ·  99 %  ·  500 Б/с  ·  осталось 0:01"},
        {"all of it", Of(Stage::Data, 1000, 1000, "a", 500, 0), "a  ·  100 %  ·  500 Б/с  ·  осталось 0:00"},
        {"a rate without a time left is no rate yet", Of(Stage::Data, 10, 100, "a", 500), "a  ·  10 %"},
        {"a name Qt's format would read as placeholders", Of(Stage::Data, 50, 100, "100%value %p %m %v.ypl"),
         "100%value %p %m %v.ypl  ·  50 %"},
        {"a Cyrillic name", Of(Stage::Data, 1, 4, "Перекресток.x1"), "Перекресток.x1  ·  25 %"},
        // A control character in a name would end the words' one line before the figures.
        {"a newline and a tab in a name", Of(Stage::Data, 1, 2, "a\nb\tc.ypl", 500, 1), "a\\x0ab\\x09c.ypl  ·  50 %  ·  500 Б/с  ·  осталось 0:01"},
        {"a C1 control in a name", Of(Stage::Data, 1, 2, "a\xC2\x85" "b.ypl"), "a\\x85b.ypl  ·  50 %"},
        // An image's share runs over both passes, as the bar counts them.
        {"programming", Of(Stage::Programming, 37, 100, "", 4100, 63), "программирование  ·  18 %  ·  4,1 КБ/с  ·  осталось 1:03"},
        {"verifying", Of(Stage::Verifying, 48, 100, "", 740, 3600), "верификация  ·  74 %  ·  740 Б/с  ·  осталось 1:00:00"},
        {"verified to the end", Of(Stage::Verifying, 100, 100), "верификация  ·  100 %"},
        {"no total", Of(Stage::Data, 0, 0, "empty.dat"), "empty.dat  ·  0 %"},
        // Outside a write, the bar carries nothing.
        {"a listing", Of(Stage::Listing, 3, 5, "", 100, 1), ""},
        {"nothing under way", Of(Stage::None, 0, 0), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgressWords words = ProgressTextOf(c.progress);
        EXPECT_EQ(words.Whole(), c.text);
        EXPECT_EQ(words.Empty(), std::string(c.text).empty());
        // The subject alone gives way to a narrow bar; the figures follow it whole.
        EXPECT_EQ(words.figures.rfind("  ·  ", 0), words.figures.empty() ? std::string::npos : 0u);
    }
}

TEST(ProgressText, RateFallsIntoItsBand) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {
        {0, "0 Б/с"},           {740, "740 Б/с"},         {999.9, "999 Б/с"},        {1000, "1,0 КБ/с"},
        {4150, "4,1 КБ/с"},     {4199, "4,1 КБ/с"},       {9999.9, "9,9 КБ/с"},      {10000, "10 КБ/с"},
        {41999, "41 КБ/с"},     {90909, "90 КБ/с"},       {1250000, "1250 КБ/с"},    {-5, "0 Б/с"},
    };
    for (const auto& c : cases) EXPECT_EQ(RateText(c.rate), c.text) << c.rate;
}

// The English window's bar: the same figures, its own units, a decimal point and the time
// left after the time.
TEST(ProgressText, InEnglish) {
    using Stage = Transfer::Stage;
    const struct {
        const char* what;
        DeviceSession::Progress progress;
        const char* text;
    } cases[] = {
        {"an upload's create", Of(Stage::Creating, 0, 100, "plan.ypl"), "plan.ypl  ·  0%"},
        {"an upload's data", Of(Stage::Data, 37, 100, "plan.ypl", 41000, 2), "plan.ypl  ·  37%  ·  41 kB/s  ·  0:02 left"},
        {"bytes a second", Of(Stage::Data, 999, 1000, "a", 500, 1), "a  ·  99%  ·  500 B/s  ·  0:01 left"},
        {"programming", Of(Stage::Programming, 37, 100, "", 4100, 63), "programming  ·  18%  ·  4.1 kB/s  ·  1:03 left"},
        {"verifying", Of(Stage::Verifying, 48, 100, "", 740, 3600), "verifying  ·  74%  ·  740 B/s  ·  1:00:00 left"},
        {"a listing", Of(Stage::Listing, 3, 5, "", 100, 1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgressTextOf(c.progress, Language::English).Whole(), c.text);
    }
    EXPECT_EQ(RateText(9999.9, Language::English), "9.9 kB/s");
}

TEST(ProgressText, TimeLeftInMinutesThenHours) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},      {0.2, "0:01"},     {2, "0:02"},        {59.5, "1:00"},       {61, "1:01"},
        {599, "9:59"},    {3599, "59:59"},   {3600, "1:00:00"},  {3725, "1:02:05"},    {36000, "10:00:00"},
        {-1, "0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace brimsel::testing
