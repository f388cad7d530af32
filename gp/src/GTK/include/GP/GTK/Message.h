#pragma once
// The GTK 3 message box of GP::Message (target gp_gtk). Linking gp_gtk
// installs it at start-up; installMessageBox() does so explicitly.

#include "GP/Message.h"

namespace BV::GP::GTK {

// Runs the alert as a modal GtkMessageDialog on the calling thread: buttons in
// the given order, the default button answering Return, the message type from
// the alert style. Escape or closing the window answers Cancel when the alert
// has it, the only button of a one-button alert, and No when No is the
// default button; otherwise the dialog stays.
// Without a display: title and text to standard error, and the caller's
// default argument is answered.
Message::eButton runMessageDialog(Message::tAlert const& alert);

void installMessageBox();

} // namespace BV::GP::GTK
