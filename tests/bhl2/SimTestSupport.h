#pragma once
// Shared by the USB tests: a fresh simulated bus installed as the backend, waits
// shrunk to nothing but recorded as asked for.

#include "BHL2/Logging.h"
#include "BHL2/ProtocolWaits.h"
#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/Q7Device.h"
#include "bv/waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace BV::BHL2::Testing {

class SimBusTest : public ::testing::Test
{
protected:
    SimBusTest() : m_scale(0.0), m_install(m_bus)
    {
        ProtocolWaits::setObserver([this](std::chrono::milliseconds wait) {
            std::function<void()> hook;
            {
                std::lock_guard guard(m_waitLock);
                m_waits.push_back(wait.count());
                hook = m_onWait;
            }
            if (hook)
                hook();
        });
    }
    ~SimBusTest() override { ProtocolWaits::setObserver({}); }

    std::vector<long long> waits()
    {
        std::lock_guard guard(m_waitLock);
        return m_waits;
    }
    void clearWaits()
    {
        std::lock_guard guard(m_waitLock);
        m_waits.clear();
    }
    // Runs on every protocol wait (on the waiting thread).
    void onWait(std::function<void()> hook)
    {
        std::lock_guard guard(m_waitLock);
        m_onWait = std::move(hook);
    }

    std::shared_ptr<Sim::Bus> m_bus = Sim::Bus::create();

private:
    bv::waits::scoped_scale m_scale;
    ScopedUSBBackend m_install;
    std::mutex m_waitLock;
    std::vector<long long> m_waits;
    std::function<void()> m_onWait;
};

// What the library writes to the system log while this exists: each message
// with its level.
class SystemLog
{
public:
    using tEntry = std::pair<int, std::string>;

    SystemLog()
    {
        s_entries = &m_entries;
        Logging::setSystemLogWriter(
            [](Logging::Level level, char const* text) { s_entries->emplace_back(int(level), text); });
    }
    ~SystemLog()
    {
        Logging::setSystemLogWriter(nullptr);
        s_entries = nullptr;
    }
    SystemLog(SystemLog const&) = delete;
    SystemLog& operator=(SystemLog const&) = delete;

    std::vector<tEntry> const& entries() const { return m_entries; }
    // The messages alone, in order.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        texts.reserve(m_entries.size());
        for (tEntry const& entry : m_entries)
            texts.push_back(entry.second);
        return texts;
    }
    void clear() { m_entries.clear(); }

private:
    static inline std::vector<tEntry>* s_entries = nullptr;
    std::vector<tEntry> m_entries;
};

} // namespace BV::BHL2::Testing
