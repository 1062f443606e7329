// The three device buttons with the port closed: which button is down, the rate and the
// title after any sequence of choices.
#include <QToolButton>

#include "shell_fixture.h"

namespace brimsel::testing {
namespace {

using DeviceSelectionTest = ShellTest;

TEST_F(DeviceSelectionTest, EachChoiceSetsButtonsRateAndTitle) {
    const struct {
        const char* name;
        std::vector<int> clicks;  // 0 console, 1 timer at 19200, 2 timer at 9600
        int down;                 // -1: none
        std::int32_t rate;
        const char* title;
    } cases[] = {
        {"no choice", {}, -1, 9600, "ЛУМ-9. Менеджер файлов"},
        {"console", {0}, 0, 1000000, "Пульт ЛУМ-9. Менеджер файлов."},
        {"timer 19200", {1}, 1, 19200, "Орбис-5 (19200). Менеджер файлов."},
        {"timer 9600", {2}, 2, 9600, "Орбис-5 (9600). Менеджер файлов."},
        {"19200, 9600, 19200", {1, 2, 1}, 1, 19200, "Орбис-5 (19200). Менеджер файлов."},
        {"console, then 9600", {0, 2}, 2, 9600, "Орбис-5 (9600). Менеджер файлов."},
        {"a click on the chosen one does nothing", {0, 0}, 0, 1000000, "Пульт ЛУМ-9. Менеджер файлов."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        QToolButton* const devices[] = {form1->ToolButton12, form1->ToolButton13, form1->ToolButton14};
        for (int click : c.clicks) devices[click]->click();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(devices[i]->isChecked(), i == c.down) << "button " << i;
            EXPECT_EQ(devices[i]->isEnabled(), i != c.down) << "button " << i;
        }
        EXPECT_EQ(form1->Comm321.BaudRate(), c.rate);
        EXPECT_EQ(form1->windowTitle(), Text(c.title));
        EXPECT_FALSE(form1->Comm321.PortOpen()) << "a choice opens no port";
        EXPECT_EQ(form1->StatusText(), QString());
        Stop();
    }
}

TEST_F(DeviceSelectionTest, ChoosingTheChosenDeviceAgainLeavesTheRateAlone) {
    Start();
    form1->ToolButton12Click(form1->ToolButton13);
    form1->Comm321.SetBaudRate(4800);
    form1->setWindowTitle(QStringLiteral("x"));
    form1->ToolButton12Click(form1->ToolButton13);
    EXPECT_EQ(form1->Comm321.BaudRate(), 4800);
    EXPECT_EQ(form1->windowTitle(), Text("Орбис-5 (19200). Менеджер файлов."));
}

}  // namespace
}  // namespace brimsel::testing
