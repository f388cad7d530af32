// Without a display the GTK message box writes to standard error and answers
// the default button argument, so a headless run never hangs.
#include "GP/Message.h"
#include "GP/GTK/Message.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace BV::GP;

int const s_noDisplay = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return 0;
}();

TEST(GtkMessageWithoutDisplay, WritesTitleAndTextAndAnswersTheDefault)
{
    // Linking gp_gtk installed the dialog.
    ASSERT_EQ(Message::getNativeAlert(), &GTK::runMessageDialog);
    testing::internal::CaptureStderr();
    Message::eButton const answer = Message::show("The controller was not found.", Message::eTypeRetryCancel,
                                                  Message::eButtonRetry, Message::eIconWarning, "Q7 Updater");
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, Message::eButtonRetry);
    EXPECT_NE(err.find("Q7 Updater\nThe controller was not found.\n"), std::string::npos) << err;
    // No default: answers the argument unchanged.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Message::show("x", Message::eTypeOK, Message::eButtonNone), Message::eButtonNone);
    testing::internal::GetCapturedStderr();
}

} // namespace
