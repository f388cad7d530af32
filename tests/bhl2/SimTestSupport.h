#pragma once
// Shared by the USB tests: a fresh simulated bus installed as the backend, waits
// shrunk to nothing but recorded as asked for.

#include "BHL2/ProtocolWaits.h"
#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/Q7Device.h"
#include "bv/waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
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

} // namespace BV::BHL2::Testing
