/*
 * Sleeps for a protocol wait with bv::waits::sleep_for, first telling an optional observer the
 * duration; setObserver installs or clears that observer under a lock.
 */
#include "BHL2/ProtocolWaits.h"

#include "bv/waits.h"

#include <memory>
#include <mutex>

namespace BV::BHL2::ProtocolWaits {

namespace {
std::mutex s_lock;
std::shared_ptr<Observer const> s_observer;
} // namespace

void setObserver(Observer observer)
{
    std::lock_guard guard(s_lock);
    s_observer = observer ? std::make_shared<Observer const>(std::move(observer)) : nullptr;
}

void wait(std::chrono::milliseconds duration)
{
    std::shared_ptr<Observer const> observer;
    {
        std::lock_guard guard(s_lock);
        // The pointer is copied under the lock and called outside it, so an observer replaced
        // meanwhile stays alive for this call.
        observer = s_observer;
    }
    if (observer)
        (*observer)(duration);
    bv::waits::sleep_for(duration);
}

} // namespace BV::BHL2::ProtocolWaits
