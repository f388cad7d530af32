// The GTK message dialog, driven from a timer inside its modal loop.
#include "GP/Message.h"
#include "GP/GTK/Message.h"

#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace {

using namespace BV::GP;

// What the driver read from the dialog before acting on it.
struct Seen
{
    std::vector<std::string> labels; // in order of appearance
    std::string defaultLabel;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    std::string title;
};

// Scans every toplevel window and returns the last message dialog that is mapped, or null. Dialogs
// not yet shown or already hidden are left out.
GtkWidget* findDialog()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_WIDGET(l->data);
    }
    g_list_free(windows);
    return found;
}

// Runs `act` on the dialog once it is on screen, after recording what it shows.
struct Driver
{
    Seen seen;
    std::function<void(GtkWidget* dialog)> act;
    int attempts = 0;

    // Polled every 20 ms from inside the modal loop of Message::show. After 200 misses, about four
    // seconds, it stops polling.
    static gboolean tick(gpointer self)
    {
        auto* d = static_cast<Driver*>(self);
        GtkWidget* dialog = findDialog();
        if (!dialog)
            return ++d->attempts < 200 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        // Response ids are the eButton values, as click relies on. Any button found this way leads
        // to the action area, whose children are all the buttons in order.
        GtkWidget* any = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), Message::eButtonOK);
        for (int id = 0; !any && id < 7; ++id)
            any = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), id);
        GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(any)));
        for (GList* l = children; l; l = l->next) {
            if (!GTK_IS_BUTTON(l->data))
                continue;
            std::string const label = gtk_button_get_label(GTK_BUTTON(l->data));
            d->seen.labels.push_back(label);
            // Only the button set as the dialog's default reports having the default.
            if (gtk_widget_has_default(GTK_WIDGET(l->data)))
                d->seen.defaultLabel = label;
        }
        g_list_free(children);
        g_object_get(dialog, "message-type", &d->seen.type, nullptr);
        d->seen.title = gtk_window_get_title(GTK_WINDOW(dialog));
        // The dialog is recorded first because act usually closes it.
        d->act(dialog);
        return G_SOURCE_REMOVE;
    }
};

void click(GtkWidget* dialog, Message::eButton button)
{
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), button)));
}

class GtkMessageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display GTK cannot start, so the test is skipped rather than failed.
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        // Linking the GTK library installs its dialog as the native alert.
        ASSERT_EQ(Message::getNativeAlert(), &GTK::runMessageDialog);
    }

    Message::eButton run(Driver& driver, Message::eType type, Message::eButton def, Message::eIcon icon)
    {
        // The timer is added before show because show blocks in a modal loop until answered; the
        // timer fires inside that loop.
        g_timeout_add(20, &Driver::tick, &driver);
        return Message::show("Informative text", type, def, icon, "Message title");
    }
};

TEST_F(GtkMessageTest, YesNoCancelWithCancelAsDefaultAnswersNo)
{
    Driver d;
    d.act = [](GtkWidget* dialog) { click(dialog, Message::eButtonNo); };
    EXPECT_EQ(run(d, Message::eTypeYesNoCancel, Message::eButtonCancel, Message::eIconCritical),
              Message::eButtonNo);
    EXPECT_EQ(d.seen.labels, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    EXPECT_EQ(d.seen.defaultLabel, "Cancel");
    // The critical icon shows as GTK_MESSAGE_ERROR.
    EXPECT_EQ(d.seen.type, GTK_MESSAGE_ERROR);
    EXPECT_EQ(d.seen.title, "Message title");
}

TEST_F(GtkMessageTest, OkWithoutDefault)
{
    Driver d;
    d.act = [](GtkWidget* dialog) { click(dialog, Message::eButtonOK); };
    EXPECT_EQ(run(d, Message::eTypeOK, Message::eButtonNone, Message::eIconNone), Message::eButtonOK);
    EXPECT_EQ(d.seen.labels, std::vector<std::string>{"OK"});
    EXPECT_EQ(d.seen.defaultLabel, "");
    // No icon shows as GTK_MESSAGE_INFO.
    EXPECT_EQ(d.seen.type, GTK_MESSAGE_INFO);
}

TEST_F(GtkMessageTest, ReturnAnswersTheDefaultButton)
{
    Driver d;
    // Activating the default is what Return does; it answers the default, No.
    d.act = [](GtkWidget* dialog) { gtk_window_activate_default(GTK_WINDOW(dialog)); };
    EXPECT_EQ(run(d, Message::eTypeYesNo, Message::eButtonNo, Message::eIconWarning), Message::eButtonNo);
    EXPECT_EQ(d.seen.defaultLabel, "No");
    EXPECT_EQ(d.seen.type, GTK_MESSAGE_WARNING);
}

TEST_F(GtkMessageTest, EscapeAnswersCancel)
{
    Driver d;
    // Emitting "close" is how a dialog receives Escape. With Cancel present the answer is Cancel,
    // not the default Retry.
    d.act = [](GtkWidget* dialog) { g_signal_emit_by_name(dialog, "close"); };
    EXPECT_EQ(run(d, Message::eTypeRetryCancel, Message::eButtonRetry, Message::eIconNone),
              Message::eButtonCancel);
    EXPECT_EQ(d.seen.labels, (std::vector<std::string>{"Retry", "Cancel"}));
}

// A Yes/No question whose default is No is declined by Escape and by the
// window's close button alike.
TEST_F(GtkMessageTest, EscapeAndTheCloseButtonAnswerNoWhenNoIsTheDefault)
{
    struct tCase
    {
        char const* what;
        void (*close)(GtkWidget* dialog);
    };
    tCase const cases[] = {
        {"Escape", [](GtkWidget* dialog) { g_signal_emit_by_name(dialog, "close"); }},
        {"the close button", [](GtkWidget* dialog) { gtk_window_close(GTK_WINDOW(dialog)); }},
    };
    for (tCase const& c : cases) {
        Driver d;
        d.act = c.close;
        // A dialog that ignored the close is answered Yes after a while, so
        // that the test fails instead of waiting for ever.
        struct tWatchdog
        {
            guint source = 0;
            bool fired = false;
        } watchdog;
        // The watchdog fires after five seconds and clicks Yes, which makes the expectation below
        // fail.
        watchdog.source = g_timeout_add_seconds(
            5,
            [](gpointer self) -> gboolean {
                static_cast<tWatchdog*>(self)->fired = true;
                if (GtkWidget* dialog = findDialog())
                    click(dialog, Message::eButtonYes);
                return G_SOURCE_REMOVE;
            },
            &watchdog);
        EXPECT_EQ(run(d, Message::eTypeYesNo, Message::eButtonNo, Message::eIconInformation),
                  Message::eButtonNo)
            << c.what;
        // A source that has fired and returned G_SOURCE_REMOVE is already gone, so it is only
        // removed while it is still pending.
        if (!watchdog.fired)
            g_source_remove(watchdog.source);
        EXPECT_EQ(d.seen.labels, (std::vector<std::string>{"Yes", "No"})) << c.what;
        EXPECT_EQ(findDialog(), nullptr) << c.what << ": the dialog is gone";
    }
}

// Without Cancel, and with a default other than No, no answer is safe to
// give for the user: Escape leaves the dialog up until a button is pressed.
// The button pressed afterwards is not the default, so that a dialog that
// Escape closed with its default answer fails too.
TEST_F(GtkMessageTest, EscapeWithoutCancelKeepsTheDialog)
{
    struct tCase
    {
        Message::eType type;
        Message::eButton defaultButton;
        Message::eButton pressed; // after Escape
    };
    tCase const cases[] = {
        {Message::eTypeAbortRetryIgnore, Message::eButtonAbort, Message::eButtonIgnore},
        {Message::eTypeYesNo, Message::eButtonYes, Message::eButtonNo},
    };
    // The inner timer lambda has no captures, because it must convert to a GLib function pointer,
    // so the button to press and the result go through statics.
    static Message::eButton s_pressed;
    static bool s_stillUp;
    for (tCase const& c : cases) {
        s_pressed = c.pressed;
        s_stillUp = false;
        Driver d;
        d.act = [](GtkWidget* dialog) {
            g_signal_emit_by_name(dialog, "close");
            // Still up: answer it for real.
            g_timeout_add(
                20,
                [](gpointer) -> gboolean {
                    GtkWidget* again = findDialog();
                    s_stillUp = again != nullptr;
                    if (again)
                        click(again, s_pressed);
                    return G_SOURCE_REMOVE;
                },
                nullptr);
        };
        EXPECT_EQ(run(d, c.type, c.defaultButton, Message::eIconNone), c.pressed) << "type " << c.type;
        // If Escape had closed the dialog, no button would have been pressed here and this flag
        // would stay false.
        EXPECT_TRUE(s_stillUp) << "type " << c.type << ": Escape closed the dialog";
    }
}

} // namespace
