// The real window against the simulated console behind an adapter that holds bytes back
// (brimsel-sim --latency): after the operation ends a box says by how much and how to
// mend it, once a run; a line without such an adapter shows no box.
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "event_wait.h"
#include "shell_fixture.h"
#include "sim/pty_simulator.h"
#include "window_behind_adapter.h"

namespace brimsel::testing {
namespace {

constexpr int kAdapterWaitMs = 30000;

struct AdapterBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

class WindowBehindAdapter : public BehindAdapter<ShellTest> {
protected:
    // Start-up lists the device; the operation has ended and its boxes are shown.
    bool Settled() { return SettledWithin(kAdapterWaitMs); }
    void StartAndRefresh() {
        Start();
        window->show();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
        Child<QToolButton>(*window, "refreshButton")->click();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(window->StatusText(), Text("Операция успешно завершена."));
    }

    std::vector<AdapterBox> boxes;
    ScopedModalAnswer noteBoxes{[this](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box == nullptr) return int(QDialog::Rejected);
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        return int(QMessageBox::Ok);
    }};
};

TEST_F(WindowBehindAdapter, ASlowAdapterIsToldOnceWithItsDelayAndFix) {
    StartDevice(std::chrono::milliseconds(16));
    StartAndRefresh();
    // Both listings were slow; the box came after the first and only then.
    ASSERT_EQ(boxes.size(), 1u);
    const AdapterBox& box = boxes[0];
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The simulated device is on a pseudo-terminal, no USB adapter: the box says the delay
    // and names no file for a latency timer the port has not.
    const QRegularExpression whole(QRegularExpression::anchoredPattern(
        Text("Линия задерживает данные примерно на (\\d+) мс: запись будет медленной\\.")));
    const QRegularExpressionMatch match = whole.match(box.text);
    ASSERT_TRUE(match.hasMatch()) << box.text.toStdString();
    const int delay = match.captured(1).toInt();
    EXPECT_GE(delay, 12) << box.text.toStdString();
    EXPECT_LE(delay, 24) << box.text.toStdString();
}

TEST_F(WindowBehindAdapter, AFastLineShowsNoBox) {
    StartDevice(std::chrono::milliseconds(0));
    StartAndRefresh();
    for (const AdapterBox& box : boxes) ADD_FAILURE() << box.text.toStdString();
}

}  // namespace
}  // namespace brimsel::testing
