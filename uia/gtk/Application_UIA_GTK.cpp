#include "UIA/GTK/Binding.h"

#include "Callback_UIA_GTK.h"
#include "UIA/ApplicationDelegate.h"
#include "UIA/CLI.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>

namespace BV::UIA::GTK {

namespace {

// SIGTERM (the session ending, a service manager), SIGINT (Ctrl+C in the
// terminal) and SIGHUP (the terminal went away) ask the application to quit,
// as the desktop's own termination request does: it may refuse while it
// must not be interrupted.
gboolean onTerminationSignal(gpointer data)
{
    callGuarded([data] { static_cast<Binding*>(data)->requestTerminate(); });
    return G_SOURCE_CONTINUE;
}

} // namespace

int runApplication(int argc, char** argv)
{
    CLI::parseCommandLineArguments(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "%s: cannot open a display. Start it in a graphical session (DISPLAY or "
                     "WAYLAND_DISPLAY must name the desktop).\n",
                     argc > 0 && argv[0] ? argv[0] : "program");
        return -1;
    }
    {
        Binding binding;
        DETAIL::ApplicationDelegate delegate;
        guint const signals[] = {g_unix_signal_add(SIGTERM, onTerminationSignal, &binding),
                                 g_unix_signal_add(SIGINT, onTerminationSignal, &binding),
                                 g_unix_signal_add(SIGHUP, onTerminationSignal, &binding)};
        if (delegate.launch())
            binding.getLoop().run();
        delegate.terminate();
        for (guint source : signals)
            g_source_remove(source);
    }
    return 0;
}

} // namespace BV::UIA::GTK
