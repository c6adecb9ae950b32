/* Quillomat - rolling capture plug-in
 * Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
 *
 * A drop target that is not built on JUCE, as a file manager or another program would be:
 * a GTK window that accepts dropped files and prints each URI it receives, one per line.
 *
 *   quillomat_drop_target X Y SECONDS
 *
 * Opens a 240 x 240 window at X, Y, prints "listening", prints "hovering" once a drag is over
 * it, and exits 0 after the first drop or 1 when nothing was dropped within SECONDS. */

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

static int received = 0;

static void onDataReceived (GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                            GtkSelectionData* data, guint info, guint time, gpointer user)
{
    gchar** uris = gtk_selection_data_get_uris (data);

    (void) widget; (void) x; (void) y; (void) info; (void) user;

    if (uris != NULL)
    {
        for (gchar** uri = uris; *uri != NULL; ++uri)
            printf ("%s\n", *uri);

        fflush (stdout);
        received = 1;
        g_strfreev (uris);
    }

    gtk_drag_finish (context, received, FALSE, time);
    gtk_main_quit();
}

static gboolean onMotion (GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer user)
{
    static int said = 0;

    (void) widget; (void) context; (void) x; (void) y; (void) time; (void) user;

    if (! said)
    {
        printf ("hovering\n");
        fflush (stdout);
        said = 1;
    }

    return FALSE; /* the default handling answers the drag */
}

static gboolean onTimeout (gpointer user)
{
    (void) user;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf (stderr, "usage: quillomat_drop_target X Y SECONDS\n");
        return 2;
    }

    gtk_init (&argc, &argv);

    GtkWidget* window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title (GTK_WINDOW (window), "Drop a take here");
    gtk_window_set_default_size (GTK_WINDOW (window), 240, 240);
    gtk_window_move (GTK_WINDOW (window), atoi (argv[1]), atoi (argv[2]));
    gtk_container_add (GTK_CONTAINER (window), gtk_label_new ("Drop a take here"));

    static const GtkTargetEntry targets[] = { { (gchar*) "text/uri-list", 0, 0 } };
    gtk_drag_dest_set (window, GTK_DEST_DEFAULT_ALL, targets, 1, GDK_ACTION_COPY | GDK_ACTION_MOVE);
    g_signal_connect (window, "drag-motion", G_CALLBACK (onMotion), NULL);
    g_signal_connect (window, "drag-data-received", G_CALLBACK (onDataReceived), NULL);
    g_signal_connect (window, "destroy", G_CALLBACK (gtk_main_quit), NULL);
    g_timeout_add_seconds ((guint) atoi (argv[3]), onTimeout, NULL);

    gtk_widget_show_all (window);
    printf ("listening\n");
    fflush (stdout);
    gtk_main();
    return received ? 0 : 1;
}
