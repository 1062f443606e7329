// Writing a main program image as the technician does it: the warning first, then the file
// dialog, then the image read from disk.
#include "actions_fixture.h"

namespace brimsel::testing {
namespace {

class WritingAnImage : public ActionsFixture {
protected:
    // Named in Cyrillic letters, as images on a Russian technician's disk are.
    std::string ImageFile(std::size_t size) { return Utf8(TempFile("образ.fwb", Image(size))); }
};

TEST_F(WritingAnImage, AfterYesTheChosenFileGoesOutWhole) {
    dialogs.chosenFile = ImageFile(100);
    WriteImage(dialogs, session.firmware);
    EXPECT_TRUE(dialogs.errors.empty());
    const auto q = Queued();
    // The 100 bytes go in chunks of 32, which rounds up to 4; two commands a chunk and one more
    // make 9.
    ASSERT_EQ(q.size(), 2u * 4 + 1);
    const Frame image = Image(100);
    // Three bytes stand before the data in the payload. What follows them is compared whole, so a
    // chunk longer or shorter than 32 bytes fails as well.
    EXPECT_EQ(Frame(q[0].second.begin() + 3, q[0].second.end()), Frame(image.begin(), image.begin() + 32));
    EXPECT_TRUE(port.open);
}

TEST_F(WritingAnImage, AnOversizedOrEmptyFileIsRefusedBeforeThePortOpens) {
    struct Case { std::size_t size; const char* status; };
    // Cut to 16 bits, 65536 would turn into 0 and 200000 into 3392, a size that looks good, so the
    // limit has to be checked on the full size.
    for (const Case c : {Case{65536, "Файл слишком большой!"}, Case{200000, "Файл слишком большой!"},
                         Case{0, "Файл пуст"}}) {
        dialogs.chosenFile = ImageFile(c.size);
        WriteImage(dialogs, session.firmware);
        EXPECT_EQ(display.status, c.status) << c.size;
        EXPECT_TRUE(session.link.Queue().empty()) << c.size;
        // The count runs on through the three cases, so a port opened in one of them would fail
        // the later ones too.
        EXPECT_EQ(port.opens, 0) << c.size;
    }
}

TEST_F(WritingAnImage, AnImageThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    // A reader that blocked on one of these paths would hang the test here instead of failing an
    // expectation.
    for (const auto& path : NotRegularFiles(".fwb")) {
        dialogs.errors.clear();
        dialogs.chosenFile = Utf8(path);
        WriteImage(dialogs, session.firmware);
        ASSERT_EQ(dialogs.errors.size(), 1u) << path;
        EXPECT_NE(dialogs.errors[0].find(Utf8(path)), std::string::npos);
        EXPECT_NE(dialogs.errors[0].find("это не обычный файл"), std::string::npos) << dialogs.errors[0];
        EXPECT_TRUE(session.link.Queue().empty());
        EXPECT_EQ(port.opens, 0);
    }
}

TEST_F(WritingAnImage, ConfirmationComesFirstAndNoOrCancelTouchesNothing) {
    // A marker to be found again at the end: neither the No nor the cancelled dialog may write to
    // the status line.
    display.status = "untouched";
    dialogs.answerYes = false;
    dialogs.chosenFile = ImageFile(64);
    WriteImage(dialogs, session.firmware);
    // No request after a No shows that the question is put before the file dialog opens.
    EXPECT_TRUE(dialogs.fileRequests.empty());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].second, "Все данные в пульте будут утеряны!\x0A\x0DПодтвердите операцию");

    dialogs.answerYes = true;
    // No chosen file stands for a cancelled dialog.
    dialogs.chosenFile.reset();
    WriteImage(dialogs, session.firmware);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filters[0].description, "Зашифрованные прошивки");
    EXPECT_EQ(dialogs.fileRequests[0].filters[0].patterns, "*.fwb");
    EXPECT_EQ(dialogs.fileRequests[0].defaultExtension, "fwb");

    EXPECT_EQ(port.opens, 0);
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(display.status, "untouched");
}

TEST_F(WritingAnImage, UnreadableImageIsReportedAndNothingIsQueued) {
    dialogs.chosenFile = "/nonexistent/main.fwb";
    WriteImage(dialogs, session.firmware);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].find("/nonexistent/main.fwb"), std::string::npos);
    EXPECT_TRUE(session.link.Queue().empty());
    EXPECT_EQ(port.opens, 0);
}

}  // namespace
}  // namespace brimsel::testing
