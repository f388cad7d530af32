// The message box, assertions and library start without a resource folder:
// nothing is translated.
#include "GP/Application.h"
#include "GP/Assertion.h"
#include "GP/Bundle.h"
#include "GP/DebugTrace.h"
#include "GP/GetTextLoader.h"
#include "GP/Lib.h"
#include "GP/Message.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace BV::GP;

// Runs once before any test. It points the main bundle at an empty path and starts the locale with
// no name, so the button titles and box texts checked below are the untranslated English ones.
class NoBundle : public testing::Environment
{
public:
    void SetUp() override
    {
        Bundle::overrideMain(boost::filesystem::path());
        Lib::initLocale(nullptr);
    }
};
// The namespace-scope initializer registers the environment before main runs tests; gtest owns the
// object and calls its SetUp first.
testing::Environment* const s_env = testing::AddGlobalTestEnvironment(new NoBundle);

using Buttons = std::vector<std::pair<std::string, Message::eButton>>;

// Set by fakeAlert to the alert the library built, so tests can read its buttons, default, title,
// text and style after show returns.
Message::tAlert s_lastAlert;
// Reset by every fixture test, so a value of zero proves that show never reached the native box.
int s_nativeCalls = 0;
// Answers as if the last button were pressed, so show returns eButtonCancel for an OK/Cancel box.
// It relies on the alert having at least one button.
Message::eButton fakeAlert(Message::tAlert const& alert)
{
    s_lastAlert = alert;
    ++s_nativeCalls;
    return alert.buttons.back().second;
}

// Installs the fake before each test. It removes both the native hook and the functor afterwards,
// so a replacement set by one test does not reach the next.
class MessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_nativeCalls = 0;
        Message::setNativeAlert(&fakeAlert);
    }
    void TearDown() override
    {
        Message::setNativeAlert(nullptr);
        Message::s_showMessageFunctor = nullptr;
    }
};

TEST_F(MessageTest, ButtonsOfEachTypeInOrder)
{
    // Confirms the environment took effect before any English title is compared.
    EXPECT_EQ(GetTextLoader::s_Locale[0], GetTextLoader::kNoLocale);
    struct Case
    {
        Message::eType type;
        Buttons buttons;
    };
    // Each row lists titles and values in display order. The last entry is also what fakeAlert
    // answers, which gives the expected return of show.
    Case const cases[] = {
        {Message::eTypeOK, {{"OK", Message::eButtonOK}}},
        {Message::eTypeOKCancel, {{"OK", Message::eButtonOK}, {"Cancel", Message::eButtonCancel}}},
        {Message::eTypeYesNo, {{"Yes", Message::eButtonYes}, {"No", Message::eButtonNo}}},
        {Message::eTypeYesNoCancel,
         {{"Yes", Message::eButtonYes}, {"No", Message::eButtonNo}, {"Cancel", Message::eButtonCancel}}},
        {Message::eTypeRetryCancel, {{"Retry", Message::eButtonRetry}, {"Cancel", Message::eButtonCancel}}},
        {Message::eTypeAbortRetryIgnore,
         {{"Abort", Message::eButtonAbort},
          {"Retry", Message::eButtonRetry},
          {"Ignore", Message::eButtonIgnore}}},
    };
    for (auto const& c : cases) {
        // eButtonNone asks for no default, so the alert must mark none.
        EXPECT_EQ(Message::show("text", c.type, Message::eButtonNone), c.buttons.back().second);
        EXPECT_EQ(s_lastAlert.buttons, c.buttons) << c.type;
        EXPECT_EQ(s_lastAlert.defaultButton, Message::eButtonNone);
    }
}

TEST_F(MessageTest, DefaultButtonTitleAndStyle)
{
    Message::show("Quit now?", Message::eTypeYesNoCancel, Message::eButtonCancel, Message::eIconWarning,
                  "Quit");
    EXPECT_EQ(s_lastAlert.defaultButton, Message::eButtonCancel);
    EXPECT_EQ(s_lastAlert.title, "Quit");
    EXPECT_EQ(s_lastAlert.text, "Quit now?");
    EXPECT_EQ(s_lastAlert.style, Message::eAlertWarning);
    // A default that the type lacks is no default; the title defaults to the name.
    Message::show("x", Message::eTypeOK, Message::eButtonRetry);
    EXPECT_EQ(s_lastAlert.defaultButton, Message::eButtonNone);
    // The requested button is still passed on as defaultArgument, even though the OK type drops it
    // from defaultButton.
    EXPECT_EQ(s_lastAlert.defaultArgument, Message::eButtonRetry);
    EXPECT_EQ(s_lastAlert.title, Application::getName());
    // Invalid UTF-8 is dropped.
    Message::show("a\xFF"
                  "b",
                  Message::eTypeOK, Message::eButtonOK, Message::eIconNone, "t\xC3");
    // The literal is split so the hex escape ends at FF instead of also taking b. The lone 0xFF
    // byte and the unfinished 0xC3 at the end of the title are removed, leaving "ab" and "t".
    EXPECT_EQ(s_lastAlert.text, "ab");
    EXPECT_EQ(s_lastAlert.title, "t");

    // Question and None fall back to the informational style. The out-of-range icon 5 is expected
    // to give the warning style.
    std::pair<Message::eIcon, Message::eAlertStyle> const styles[] = {
        {Message::eIconNone, Message::eAlertInformational},
        {Message::eIconCritical, Message::eAlertCritical},
        {Message::eIconWarning, Message::eAlertWarning},
        {Message::eIconInformation, Message::eAlertInformational},
        {Message::eIconQuestion, Message::eAlertInformational},
        {static_cast<Message::eIcon>(5), Message::eAlertWarning},
    };
    for (auto const& [icon, style] : styles)
        EXPECT_EQ(Message::styleForIcon(icon), style) << icon;
}

TEST_F(MessageTest, UnknownTypeShowsNothing)
{
    // For types 9 and -1 show builds no buttons and returns the caller's default unchanged; the
    // counter below proves the native box never ran.
    EXPECT_EQ(Message::show("x", static_cast<Message::eType>(9), Message::eButtonRetry),
              Message::eButtonRetry);
    EXPECT_EQ(Message::show("x", static_cast<Message::eType>(-1), Message::eButtonNo), Message::eButtonNo);
    EXPECT_EQ(s_nativeCalls, 0);
}

TEST_F(MessageTest, FunctorReplacesTheBox)
{
    std::string seen;
    // The functor receives the raw arguments, including unknown type 9 and a null title, and its
    // answer becomes show's result.
    Message::s_showMessageFunctor = [&](CharSequence<char> const& text, Message::eType type,
                                        Message::eButton def, Message::eIcon, char const* title) {
        seen =
            text.str() + "|" + std::to_string(type) + "|" + std::to_string(def) + "|" + (title ? title : "-");
        return Message::eButtonIgnore;
    };
    EXPECT_EQ(Message::show("hi", static_cast<Message::eType>(9), Message::eButtonYes),
              Message::eButtonIgnore);
    // "2" is std::to_string of eButtonYes's integer value, and "-" shows that the title arrived as
    // null.
    EXPECT_EQ(seen, "hi|9|2|-");
    EXPECT_EQ(s_nativeCalls, 0);
}

TEST_F(MessageTest, WithoutNativeAlertWritesToStandardError)
{
    // With no native hook, show prints the title and then the text on standard error, one per
    // line, and returns the requested default eButtonNo.
    Message::setNativeAlert(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Message::show("Body", Message::eTypeYesNo, Message::eButtonNo, Message::eIconNone, "Title"),
              Message::eButtonNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\nBody\n");
}

TEST(Application, SetNameKeeps255Characters)
{
    // The starting name is checked and then restored at the end, so later tests that compare names
    // see it again.
    std::string const saved = Application::getName();
    EXPECT_EQ(saved, "Brevadyne");
    Application::setName(std::string(300, 'n').c_str());
    // A 300-character name is cut to its first 255 characters.
    EXPECT_EQ(std::string(Application::getName()), std::string(255, 'n'));
    // Null does not clear the stored name: its length is still 255 afterwards.
    Application::setName(nullptr);
    EXPECT_EQ(std::string(Application::getName()).size(), 255u);
    Application::setName(saved.c_str());
}

TEST(AssertionException, WhatFormats)
{
    // With this flag DoFail throws instead of showing the box and exiting. It is cleared at the
    // end so later tests get the exiting behaviour.
    Assertion::s_bThrowException = true;
    try {
        Assertion::DoFail("file.cpp", 12, "boom");
    } catch (Assertion::exception const& e) {
        // what() is "Assertion in file:line", followed by a space and the message when there is
        // one.
        EXPECT_STREQ(e.what(), "Assertion in file.cpp:12 boom");
        EXPECT_EQ(e.line(), 12);
    }
    try {
        Assertion::DoFail("file.cpp", 13, "caf\xC3\xA9"); // high byte: message dropped
    } catch (Assertion::exception const& e) {
        EXPECT_STREQ(e.what(), "Assertion in file.cpp:13");
        EXPECT_EQ(e.message(), nullptr);
    }
    // With a 1024-character file name the exception keeps no file: file() is null.
    std::string const longName(1024, 'f');
    try {
        Assertion::DoFail(longName.c_str(), 1, "m");
    } catch (Assertion::exception const& e) {
        EXPECT_EQ(e.file(), nullptr);
    }
    // GP_ASSERT on a false condition goes through the same path, so it throws too.
    EXPECT_THROW(GP_ASSERT(1 + 1 == 3), Assertion::exception);
    Assertion::s_bThrowException = false;
}

// In the child of a death test: the message box text goes to standard error.
void showOnStderr()
{
    // Prints type, default button and icon as integers and then the text, so the death-test
    // patterns can match what the box was asked to show.
    Message::s_showMessageFunctor = [](CharSequence<char> const& text, Message::eType type,
                                       Message::eButton def, Message::eIcon icon, char const*) {
        std::fprintf(stderr, "[box %d %d %d] %s\n", type, def, icon, text.str().c_str());
        return Message::eButtonOK;
    };
}

TEST(AssertionDeathTest, ShowsTheBoxAndExitsWithOne)
{
    // Expected order: the pre-assertion handler, then a box of type 0 with default 7 and icon 0,
    // whose text is "Error file:line", a blank line and the message, then the termination handler,
    // and finally exit code 1. The brackets are escaped because the pattern is a regular
    // expression.
    EXPECT_EXIT(
        {
            showOnStderr();
            Assertion::s_PreAssertionHandler = [](char const* f, int l, char const* m) {
                std::fprintf(stderr, "pre %s %d %s\n", f, l, m);
            };
            Assertion::s_TerminationHandler = [] { std::fprintf(stderr, "terminating\n"); };
            Assertion::DoFail("src/x.cpp", 7, "broken");
        },
        testing::ExitedWithCode(1),
        "pre src/x.cpp 7 broken\n\\[box 0 7 0\\] Error src/x.cpp:7\n\nbroken\nterminating");
    // Only the box header is matched for the non-ASCII message.
    EXPECT_EXIT(
        {
            showOnStderr();
            Assertion::DoFail("src/x.cpp", 8, "gr\xC3\xBC\xC3\x9F");
        },
        testing::ExitedWithCode(1), "\\[box 0 7 0\\] Error src/x.cpp:8\n");
}

TEST(AssertionDeathTest, NestedFailureEndsAtOnce)
{
    // A second failure raised inside the pre-assertion handler ends the process by SIGABRT instead
    // of going through the box and exit code 1.
    EXPECT_EXIT(
        {
            showOnStderr();
            Assertion::s_PreAssertionHandler = [](char const*, int, char const*) {
                Assertion::DoFail("inner.cpp", 1, "again");
            };
            Assertion::DoFail("outer.cpp", 2, "first");
        },
        testing::KilledBySignal(SIGABRT), "");
}

TEST(LibDeathTest, SecondInitIsAnAssertion)
{
    // The second init is expected to fail an assertion whose box text names the library's init
    // source file.
    EXPECT_EXIT(
        {
            showOnStderr();
            Lib::init(0x51445137, "Updater");
            Lib::init(0x51445137, "Updater");
        },
        testing::ExitedWithCode(1), "Error gp/src/Common/Init_GP:55");
}

// init stores the signature and name and turns assertions loud. deInit clears the initialized
// flag, silences assertions again and empties the debug-trace group list.
TEST(Lib, InitAndDeInit)
{
    std::string const savedName = Application::getName();
    DebugTrace::addGroup("kept-until-deinit");
    ASSERT_TRUE(Lib::init(0x51445137, "Q7 Updater"));
    EXPECT_TRUE(Lib::s_bInitialized);
    EXPECT_EQ(Application::getSignature(), 0x51445137u);
    EXPECT_STREQ(Application::getName(), "Q7 Updater");
    EXPECT_FALSE(Assertion::s_bSilent);
    Lib::deInit();
    EXPECT_FALSE(Lib::s_bInitialized);
    EXPECT_TRUE(Assertion::s_bSilent);
    // In listed mode isGroupEnabled depends on the group list, so false here shows that deInit
    // dropped the group added before init.
    DebugTrace::setMode(DebugTrace::eModeListed);
    EXPECT_FALSE(DebugTrace::isGroupEnabled("kept-until-deinit")); // filter cleared
    DebugTrace::setMode(DebugTrace::eModeDefault);
    Application::setName(savedName.c_str());
}

TEST(Lib, FailingDeviceNotificationsStopEverything)
{
    int stops = 0;
    Lib::s_startDeviceNotifications = [] { return false; };
    Lib::s_stopDeviceNotifications = [&] { ++stops; };
    // A start hook that reports failure makes init return false. The library stays uninitialized,
    // assertions stay silent, and stop is not called because nothing started.
    EXPECT_FALSE(Lib::init(0, nullptr));
    EXPECT_FALSE(Lib::s_bInitialized);
    EXPECT_TRUE(Assertion::s_bSilent);
    EXPECT_EQ(stops, 0); // never started

    // Not asked for: the library starts without them.
    Lib::s_bInitializeDeviceNotifications = false;
    // With notifications switched off, init succeeds even with signature 0 and a null name.
    EXPECT_TRUE(Lib::init(0, nullptr));
    Lib::deInit();
    Lib::s_bInitializeDeviceNotifications = true;

    // A service that throws, whatever it throws, leaves the library stopped.
    Lib::s_startDeviceNotifications = []() -> bool { throw 42; };
    EXPECT_FALSE(Lib::init(0, nullptr));
    EXPECT_FALSE(Lib::s_bInitialized);
    EXPECT_TRUE(Assertion::s_bSilent);

    Lib::s_startDeviceNotifications = [] { return true; };
    // A successful start is paired with exactly one stop, made by deInit.
    EXPECT_TRUE(Lib::init(0, nullptr));
    Lib::deInit();
    EXPECT_EQ(stops, 1);
    // Both hooks are cleared so they cannot reach later tests.
    Lib::s_startDeviceNotifications = nullptr;
    Lib::s_stopDeviceNotifications = nullptr;
}

} // namespace
