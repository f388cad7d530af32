#pragma once
// Shared by the updater's tests: the simulated controller on a fresh bus,
// protocol waits shrunk to nothing (and observable), the requests on the wire
// in a short form, and waiting for a worker's result cell.

#include "BHL2/ProtocolWaits.h"
#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/Q7Device.h"
#include "BHL2/USBBackend.h"
#include "bv/waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace BV::Testing {

// The DFU requests a controller saw, in a short form: the mode requests by
// name, "BLOCKS(n)" for a run of n data blocks with their status polls,
// "DNLOAD!" for a block the controller stalled, "DNLOAD0" for the final empty
// block and "MANIFEST" for the state and status polls after it.
inline std::string wireSummary(BHL2::Sim::Q7Device const& device)
{
    std::vector<std::string> items;
    int blocks = 0;
    bool afterFinal = false;
    auto flushBlocks = [&] {
        if (blocks > 0)
            items.push_back("BLOCKS(" + std::to_string(blocks) + ")");
        blocks = 0;
    };
    for (auto const& r : BHL2::Sim::dfuRequests(device.requestLog())) {
        std::string const name = BHL2::Sim::requestName(r.setup);
        bool const poll = name == "GETSTATUS" || name == "GETSTATE";
        if (name == "DNLOAD" && r.setup.wLength > 0 && r.result == BHL2::Sim::eReply::eReplyOK) {
            ++blocks;
            continue;
        }
        if (poll && blocks > 0 && !afterFinal)
            continue; // a block's status poll
        flushBlocks();
        if (poll && afterFinal) {
            if (items.back() != "MANIFEST")
                items.push_back("MANIFEST");
            continue;
        }
        afterFinal = false;
        if (name == "DNLOAD" && r.setup.wLength == 0) {
            afterFinal = true;
            items.push_back("DNLOAD0");
        } else if (name == "DNLOAD") {
            items.push_back("DNLOAD!");
        } else {
            items.push_back(name);
        }
    }
    flushBlocks();
    std::string out;
    for (auto const& item : items)
        out += (out.empty() ? "" : " ") + item;
    return out;
}

// Reads a result cell as the polling main thread does.
inline int readCell(int& cell)
{
    return std::atomic_ref<int>(cell).load(std::memory_order_acquire);
}

// Waits until the worker stored a result; fails the test (rather than hang)
// if that takes unreasonably long.
inline int waitForResult(int& cell)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readCell(cell) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the worker never stored a result";
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return readCell(cell);
}

// A bus with a controller, installed as the USB backend, every protocol wait
// shrunk to nothing. Tests may watch the waits (on the waiting thread).
class SimControllerTest : public ::testing::Test
{
protected:
    SimControllerTest() : m_scale(0.0), m_install(m_bus)
    {
        BHL2::ProtocolWaits::setObserver([this](std::chrono::milliseconds wait) {
            std::function<void(std::chrono::milliseconds)> hook;
            {
                std::lock_guard guard(m_hookLock);
                hook = m_onWait;
            }
            if (hook)
                hook(wait);
        });
    }
    ~SimControllerTest() override { BHL2::ProtocolWaits::setObserver({}); }

    std::shared_ptr<BHL2::Sim::Q7Device> plug(BHL2::Sim::Q7Config config = {})
    {
        auto device = BHL2::Sim::Q7Device::create(std::move(config));
        m_bus->plug(device);
        return device;
    }

    void onWait(std::function<void(std::chrono::milliseconds)> hook)
    {
        std::lock_guard guard(m_hookLock);
        m_onWait = std::move(hook);
    }

    std::shared_ptr<BHL2::Sim::Bus> m_bus = BHL2::Sim::Bus::create();

private:
    bv::waits::scoped_scale m_scale;
    BHL2::ScopedUSBBackend m_install;
    std::mutex m_hookLock;
    std::function<void(std::chrono::milliseconds)> m_onWait;
};

// A gate a worker waits at until the test opens it.
class Gate
{
public:
    void open()
    {
        std::lock_guard guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace BV::Testing
