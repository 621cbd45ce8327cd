#pragma once

#include <condition_variable>
#include <mutex>

namespace veltora {

// Whether a batch's files may be published yet. The journal claims the batch's
// numbers on one thread while the writer writes its files under temporary names
// on another; the writer publishes none of them until the claims are committed,
// and removes them all when the claims are refused.
class publish_gate final {
public:
    enum class state { waiting, open, refused };

    void open() { settle(state::open); }
    void refuse() { settle(state::refused); }

    state now() const {
        const std::lock_guard<std::mutex> hold(lock);
        return current;
    }
    // Until the gate is opened or refused.
    state wait() const {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return current != state::waiting; });
        return current;
    }

private:
    void settle(state to) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            current = to;
        }
        changed.notify_all();
    }

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    state current = state::waiting;
};

} // namespace veltora
