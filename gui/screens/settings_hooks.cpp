// How remote parties are shown, from its setting.

#include "gui/screens/screens.h"

void gui_screens::apply_display_method(const str& value) {
  if (value.empty()) return;
  static const char* const kMethods[] = {"display_name", "display_number", "display_name_number",
                                         "display_number_name"};
  display_method = 0;
  for (int i = 0; i < 4; ++i)
    if (value.equals(str(kMethods[i]))) display_method = i + 1;
}
