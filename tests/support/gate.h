#pragma once
// Holds a port's opening on the probe's thread until the test lets it go, as a port that
// hangs in its opening (a Bluetooth one) does.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace brimsel::testing {

class Gate {
public:
    void Wait() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        // Bounded only so that a broken scan fails the test instead of hanging it.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
    }
    bool Reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

}  // namespace brimsel::testing
