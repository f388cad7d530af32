#pragma once
// The test doubles of TestDoubles.h on the headless binding with a
// hand-driven clock.

#include "TestDoubles.h"
#include "UIA/HEADLESS/Binding.h"

#include <gtest/gtest.h>

namespace uiatest {

// The headless binding, a module and its started application.
class HeadlessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module.onInit = [this](TestApp& a) { a.refuseQuit = false; };
        ASSERT_TRUE(module.create());
        app = module.app;
        log.lines.clear();
    }
    void TearDown() override
    {
        Application::destroyAllWindows();
        module.deInit(module.isInitialised());
    }

    HEADLESS::MainLoop& loop() { return binding.getLoop(); }
    static Window::CreateData createData(int w, int h, std::uint32_t style = 0, char const* title = "Test")
    {
        Window::CreateData data;
        data.validFields = kCreateHasSize;
        data.rect = GP::Rect(0, 0, w, h);
        data.style = style;
        data.setTitle(title);
        return data;
    }

    EventLog log;
    HEADLESS::Binding binding;
    TestModule module{log};
    TestApp* app = nullptr;
};

} // namespace uiatest
