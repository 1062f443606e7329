// Erasing the device: the warning comes first, and only Yes queues the erase.
#include "actions_fixture.h"

namespace brimsel::testing {
namespace {

using ErasingAll = ActionsFixture;

TEST_F(ErasingAll, AsksFirstAndTheAnswerBringsAFreshListing) {
    dialogs.answerYes = false;
    EraseAll(dialogs, session.store);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].first, "Warning");
    EXPECT_EQ(dialogs.questions[0].second,
              "Вы собираетесь удалить все файлы из памяти пульта!\x0A\x0DПодтвердите Ваше желание:");
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(port.open);

    dialogs.answerYes = true;
    EraseAll(dialogs, session.store);
    EXPECT_TRUE(port.open);
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(session.link.Queue()[0].code, CommandCode::ClearAll);
    EXPECT_EQ(session.link.Queue()[0].length, 1);
    EXPECT_EQ(display.progressMax, 1u);
    // The device's answer brings a fresh listing before the erase request goes.
    AnswerHead(MakeFrame(CommandCode::ClearAll));
    ASSERT_EQ(Queued().size(), 1u);
    EXPECT_EQ(session.link.Queue()[0].code, CommandCode::Directory);
    EXPECT_EQ(display.counter, "1");
    EXPECT_TRUE(port.open);
}

}  // namespace
}  // namespace brimsel::testing
