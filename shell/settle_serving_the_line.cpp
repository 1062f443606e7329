/*
 * While the object lives, file-settle waits run a nested event loop, so timers and sockets are
 * still served but user input waits.
 */
#include "shell/settle_serving_the_line.h"

#include <QEventLoop>
#include <QTimer>

namespace brimsel {

SettleServingTheLine::SettleServingTheLine()
    : replaced_(ReplaceFileSettle([] {
          QEventLoop loop;
          QTimer::singleShot(kFileSettle, &loop, &QEventLoop::quit);
          loop.exec(QEventLoop::ExcludeUserInputEvents);
      })) {}

SettleServingTheLine::~SettleServingTheLine() { ReplaceFileSettle(std::move(replaced_)); }

}  // namespace brimsel
