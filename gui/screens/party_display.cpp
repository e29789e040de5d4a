// How remote parties are shown, from its setting.

#include "gui/screens/screens.h"

int gui_screens::display_method_of(const str& value, int current) {
  if (value.empty()) return current;
  static const char* const kMethods[] = {"display_name", "display_number", "display_name_number",
                                         "display_number_name"};
  for (int i = 0; i < 4; ++i)
    if (value.equals(str(kMethods[i]))) return i + 1;
  return 0;
}
