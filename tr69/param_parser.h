#pragma once
// TR-069 parameter notifications.

#include "core/str.h"

struct param_parser {
  // The TR-069 parameter map as text.
  static str get_param_map();
  static void on_parameter_changed(int id);
  static void on_array_parameter_changed(int id, int index);
};
