// The main window on a scaled screen. Qt reads the screen's factor once, as the program
// starts, so this program runs once a factor (QT_SCALE_FACTOR, set by its ctest entries:
// 1, 1.25, 1.5 and 2); run by hand without it, it checks the unscaled window.
//
// The window keeps its size and layout in its own pixels and grows with the screen; each
// toolbar button shows a picture drawn for as many pixels as its icon area has on the
// screen, never a smaller one enlarged.
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "link/device_profile.h"
#include "window_words/device_words.h"

#include "shell_fixture.h"

namespace brimsel::testing {
namespace {

double ScaleFactor() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1.0;
}

struct ToolbarButton {
    QString name;
    QString picture;  // the name it is drawn under
};

// Every button of the toolbar: the devices' from their table, then the rest.
std::vector<ToolbarButton> ToolbarButtons() {
    std::vector<ToolbarButton> buttons;
    for (const DeviceRow& device : kDevices)
        buttons.push_back({QString::fromUtf8(device.word.data(), qsizetype(device.word.size())) + QStringLiteral("Button"),
                           QString::fromLatin1(WordsOf(device.profile).icon)});
    const struct {
        const char* name;
        const char* picture;
    } others[] = {{"settingsButton", "settings"}, {"refreshButton", "refresh"}, {"writeImageButton", "write_program"},
                  {"eraseAllButton", "clear"},    {"addFileButton", "add_file"}};
    for (const auto& other : others)
        buttons.push_back({QString::fromLatin1(other.name), QString::fromLatin1(other.picture)});
    return buttons;
}

QImage Rgba(const QImage& image) { return image.convertToFormat(QImage::Format_RGBA8888); }

// Whether `shown` holds every opaque pixel of `picture`, unchanged, at one place: the
// picture drawn one to one, not enlarged or blurred.
bool HoldsPicture(const QImage& shown, const QImage& picture) {
    const QImage screen = Rgba(shown);
    const QImage drawn = Rgba(picture);
    for (int top = 0; top + drawn.height() <= screen.height(); ++top) {
        for (int left = 0; left + drawn.width() <= screen.width(); ++left) {
            bool all = true;
            for (int y = 0; all && y < drawn.height(); ++y)
                for (int x = 0; all && x < drawn.width(); ++x) {
                    const QRgb p = drawn.pixel(x, y);
                    all = qAlpha(p) < 255 || screen.pixel(left + x, top + y) == p;
                }
            if (all) return true;
        }
    }
    return false;
}

class ScaledWindowTest : public ShellTest {
protected:
    void SetUp() override {
        Start();
        window->show();
        dpr = window->devicePixelRatioF();
    }
    double dpr = 1.0;
};

TEST_F(ScaledWindowTest, GrowsWithTheScreenKeepingItsLayout) {
    ASSERT_DOUBLE_EQ(dpr, ScaleFactor()) << "the screen's factor did not reach the window";
    EXPECT_EQ(window->size(), QSize(735, 496));
    const QPixmap shot = window->grab();
    EXPECT_EQ(shot.size(), QSize(std::lround(735 * dpr), std::lround(496 * dpr))) << "screen pixels";

    const struct {
        const char* name;
        QRect place;
    } places[] = {
        {"toolBar", {0, 0, 735, 28}},         {"fileTable", {0, 29, 735, 434}},
        {"progressBar", {120, 464, 577, 16}}, {"statusBar", {0, 477, 735, 19}},
        {"consoleButton", {8, 2, 23, 22}},    {"addFileButton", {344, 2, 23, 22}},
    };
    for (const auto& expected : places)
        EXPECT_EQ(Child<QWidget>(*window, expected.name)->geometry(), expected.place) << expected.name;
    for (const ToolbarButton& b : ToolbarButtons())
        EXPECT_EQ(Child<QToolButton>(*window, b.name.toLatin1().constData())->iconSize(), QSize(16, 16))
            << b.name.toStdString();
}

TEST_F(ScaledWindowTest, ToolbarIconsAreDrawnForTheScreensPixels) {
    const int needed = int(std::ceil(16 * dpr));
    // The smallest picture drawn for at least the pixels needed: 16 at 100 %, 24 at 125 %
    // and 150 %, 32 at 200 %.
    int drawnSize = 0;
    for (const int size : {16, 24, 32, 48})
        if (drawnSize == 0 && size >= needed) drawnSize = size;
    ASSERT_NE(drawnSize, 0);

    for (const ToolbarButton& b : ToolbarButtons()) {
        SCOPED_TRACE(b.name.toStdString());
        QToolButton& button = *Child<QToolButton>(*window, b.name.toLatin1().constData());
        const QIcon::Mode mode = button.isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap shown = button.icon().pixmap(button.iconSize(), dpr, mode);
        EXPECT_GE(shown.width(), needed) << "an enlarged picture";
        EXPECT_GE(shown.height(), needed) << "an enlarged picture";
        EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(16, 16));

        const QImage picture(QStringLiteral(":/icons/%1-%2.png").arg(b.picture).arg(drawnSize));
        ASSERT_EQ(picture.size(), QSize(drawnSize, drawnSize));
        // Where the picture fits the pixels exactly, it is the one shown, as it was drawn.
        if (drawnSize == needed && mode == QIcon::Normal) {
            EXPECT_EQ(Rgba(shown.toImage()), Rgba(picture));
        }
        // What the screen shows of the button holds the icon's opaque pixels one to one.
        EXPECT_TRUE(HoldsPicture(button.grab().toImage(), shown.toImage()));
    }
}

TEST_F(ScaledWindowTest, StatusLineAndBottomRowStillFit) {
#ifdef _WIN32
    // The offscreen platform on Windows measures with none of the system's fonts, so its
    // widths are not what the window draws; the Wine runs' screenshots show the real ones.
    GTEST_SKIP() << "no system fonts offscreen on Windows";
#endif
    // The longest ending the status line shows, and a queue of four digits (an image write queues some 4100 commands).
    const QString status = QString::fromUtf8("Список файлов устройства не совпадает с ожидаемым!");
    window->SetStatusText(status.toStdString());
    auto& line = *Child<QLabel>(*window, "statusLine");
    EXPECT_EQ(line.text(), status);
    const QFontMetrics lineFont(line.font());
    EXPECT_LE(lineFont.horizontalAdvance(status), line.contentsRect().width());
    EXPECT_LE(lineFont.height(), line.contentsRect().height());
    EXPECT_LE(line.mapTo(window.get(), QPoint(0, line.height())).y(), window->height());

    auto& caption = *Child<QLabel>(*window, "queueCaption");
    const QFontMetrics captionFont(caption.font());
    EXPECT_LE(caption.x() + captionFont.horizontalAdvance(caption.text()), 120) << "runs into the progress bar";
    auto& counter = *Child<QLabel>(*window, "queueCounter");
    const QFontMetrics counterFont(counter.font());
    EXPECT_LE(counter.x() + counterFont.horizontalAdvance(QStringLiteral("9999")), window->width());
    for (const QLabel* label : {&caption, &counter})
        EXPECT_LE(label->y() + QFontMetrics(label->font()).ascent(), 477) << "letters under the status bar";
}

}  // namespace
}  // namespace brimsel::testing
