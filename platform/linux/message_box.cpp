// The fatal message box: a GTK error dialog, right to left, when a display is present.
#include <gtk/gtk.h>

#include <string>

#include "platform/platform.h"

namespace zuvo::platform {

bool display_available() {
  static const bool available = [] { return gtk_init_check(nullptr, nullptr) != FALSE; }();
  return available;
}

void show_error_box(std::string_view text, std::string_view caption) {
  if (!display_available()) return;
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  std::string body(text);
  std::string title(caption);
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace zuvo::platform
