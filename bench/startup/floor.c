/* The floor of a GTK 3 program's start: one empty, fixed-size window of
 * 627 x 335 pixels and the main loop, nothing else. The start-up benchmark
 * runs it beside the updater so that both are measured in the same run. */
#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "GTK floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 627, 335);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show(window);
    gtk_main();
    return 0;
}
