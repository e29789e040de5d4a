#pragma once
// TR-069 parameter notifications.

struct param_parser {
  static void on_parameter_changed(int id);
  static void on_array_parameter_changed(int id, int index);
};
