// GP::Message's native alert on GTK 3.
#include "GP/GTK/Message.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <optional>

namespace BV::GP::GTK {

namespace {

GtkMessageType messageType(Message::eAlertStyle style)
{
    switch (style) {
    case Message::eAlertCritical:
        return GTK_MESSAGE_ERROR;
    case Message::eAlertWarning:
        return GTK_MESSAGE_WARNING;
    default:
        return GTK_MESSAGE_INFO;
    }
}

void onDestroyed(GtkWidget*, gpointer flag)
{
    *static_cast<bool*>(flag) = true;
}

bool hasButton(Message::tAlert const& alert, Message::eButton button)
{
    return std::any_of(alert.buttons.begin(), alert.buttons.end(),
                       [&](auto const& b) { return b.second == button; });
}

// What Escape and the window's close button answer: Cancel where the alert
// has it; the only button of a one-button alert; No where No is the default
// button (the asker made declining what a user gets without choosing, as in
// "quit while work is under way?"). Any other alert has no answer that is
// safe to give for the user: it stays until a button is pressed.
std::optional<Message::eButton> closeAnswer(Message::tAlert const& alert)
{
    if (hasButton(alert, Message::eButtonCancel))
        return Message::eButtonCancel;
    if (alert.buttons.size() == 1)
        return alert.buttons.front().second;
    if (alert.defaultButton == Message::eButtonNo)
        return Message::eButtonNo;
    return std::nullopt;
}

struct Installer
{
    Installer() { installMessageBox(); }
};
Installer const s_installer;

} // namespace

Message::eButton runMessageDialog(Message::tAlert const& alert)
{
    if (!gtk_init_check(nullptr, nullptr))
        return Message::showOnStandardError(alert);

    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(alert.style),
                                               GTK_BUTTONS_NONE, "%s", alert.title.c_str());
    if (!alert.text.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), alert.title.c_str());
    for (auto const& [label, button] : alert.buttons) {
        GtkWidget* widget =
            gtk_dialog_add_button(GTK_DIALOG(dialog), label.c_str(), static_cast<gint>(button));
        // Only the default button answers Return, also when another has focus.
        gtk_widget_set_can_default(widget, button == alert.defaultButton);
    }
    if (alert.defaultButton != Message::eButtonNone)
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<gint>(alert.defaultButton));

    std::optional<Message::eButton> const onClose = closeAnswer(alert);
    bool destroyed = false;
    g_signal_connect(dialog, "destroy", G_CALLBACK(onDestroyed), &destroyed);

    Message::eButton result = alert.defaultArgument;
    for (;;) {
        gint const response = gtk_dialog_run(GTK_DIALOG(dialog));
        if (response >= 0) {
            result = static_cast<Message::eButton>(response);
            break;
        }
        if (destroyed)
            break; // destroyed from outside: nothing was chosen
        if (onClose) {
            result = *onClose;
            break;
        }
    }
    if (!destroyed) {
        g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(onDestroyed), &destroyed);
        gtk_widget_destroy(dialog);
    }
    while (gtk_events_pending())
        gtk_main_iteration();
    return result;
}

void installMessageBox()
{
    Message::setNativeAlert(&runMessageDialog);
}

} // namespace BV::GP::GTK
