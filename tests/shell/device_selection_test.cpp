// The three device buttons, one exclusive group, with the port closed: which button is
// down, the rate and the title after any sequence of choices.
#include <QButtonGroup>
#include <QToolButton>

#include "case_name.h"
#include "shell_fixture.h"

namespace brimsel::testing {
namespace {

using DeviceSelectionTest = ShellTest;

struct ChoiceCase {
    const char* name;
    std::vector<int> clicks;  // 0 console, 1 timer at 19200, 2 timer at 9600
    // An index into the test's `devices` array. With -1 it equals no `i`, so all three buttons
    // must be up and enabled.
    int down;                 // -1: none
    std::int32_t rate;
    const char* title;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in a failure,
// not the struct's raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class EachChoice : public ShellTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(EachChoice, SetsButtonsRateAndTitle) {
    const ChoiceCase& c = GetParam();
    Start();
    // The order must match the numbers in `clicks` and `down`, which index this array.
    QToolButton* const devices[] = {Child<QToolButton>(*window, "consoleButton"),
                                    Child<QToolButton>(*window, "timer19200Button"),
                                    Child<QToolButton>(*window, "timer9600Button")};
    // Qt's `click()` does nothing on a disabled button. The chosen button is disabled, so in {0,
    // 0} the second click has no effect.
    for (int click : c.clicks) devices[click]->click();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(devices[i]->isChecked(), i == c.down) << "button " << i;
        EXPECT_EQ(devices[i]->isEnabled(), i != c.down) << "button " << i;
    }
    EXPECT_EQ(window->Port().BaudRate(), c.rate);
    EXPECT_EQ(window->windowTitle(), Text(c.title));
    EXPECT_FALSE(window->Port().IsOpen()) << "a choice opens no port";
    EXPECT_EQ(window->StatusText(), QString());
}

// No choice and timer 9600 share the rate 9600, so only the buttons and title tell them apart. In
// {1, 2, 1} the last click works only if choosing 9600 has enabled the 19200 button again.
INSTANTIATE_TEST_SUITE_P(
    DeviceSelection, EachChoice,
    ::testing::Values(
        ChoiceCase{"no choice", {}, -1, 9600, "ЛУМ-9. Менеджер файлов"},
        ChoiceCase{"console", {0}, 0, 1000000, "Пульт ЛУМ-9. Менеджер файлов."},
        ChoiceCase{"timer 19200", {1}, 1, 19200, "Орбис-5 (19200). Менеджер файлов."},
        ChoiceCase{"timer 9600", {2}, 2, 9600, "Орбис-5 (9600). Менеджер файлов."},
        ChoiceCase{"19200, 9600, 19200", {1, 2, 1}, 1, 19200, "Орбис-5 (19200). Менеджер файлов."},
        ChoiceCase{"console, then 9600", {0, 2}, 2, 9600, "Орбис-5 (9600). Менеджер файлов."},
        ChoiceCase{"a click on the chosen one does nothing", {0, 0}, 0, 1000000, "Пульт ЛУМ-9. Менеджер файлов."}),
    [](const auto& info) { return TestName(info.param.name); });

TEST_F(DeviceSelectionTest, TheDeviceButtonsAreOneExclusiveGroup) {
    Start();
    QButtonGroup* const group = Child<QToolButton>(*window, "consoleButton")->group();
    // `group()` is null for a button in no group, so the test must stop here before using the
    // pointer.
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(group->buttons().size(), 3);
    EXPECT_EQ(Child<QToolButton>(*window, "timer19200Button")->group(), group);
    EXPECT_EQ(Child<QToolButton>(*window, "timer9600Button")->group(), group);
}

TEST_F(DeviceSelectionTest, ChoosingTheChosenDeviceAgainLeavesTheRateAlone) {
    Start();
    window->ChooseDevice(DeviceProfile::Timer19200);
    // 4800 and "x" are values no choice sets, so they show what the second `ChooseDevice` touches:
    // the rate stays 4800, not 19200, while the title is written anew.
    window->Port().SetBaudRate(4800);
    window->setWindowTitle(QStringLiteral("x"));
    window->ChooseDevice(DeviceProfile::Timer19200);
    EXPECT_EQ(window->Port().BaudRate(), 4800);
    EXPECT_EQ(window->windowTitle(), Text("Орбис-5 (19200). Менеджер файлов."));
}

}  // namespace
}  // namespace brimsel::testing
