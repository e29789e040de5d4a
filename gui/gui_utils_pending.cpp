// Function-key names and fixed keys, and the selection list, whose bodies
// come with those GUI utilities.

#include "core/pending.h"
#include "gui/gui_object.h"

bool gui_object::SelectionListCtx::ticker_running() const {
  PENDING("gui_object::SelectionListCtx::ticker_running");
  return false;
}
void gui_object::SelectionListCtx::reset_ticker() { PENDING("gui_object::SelectionListCtx::reset_ticker"); }
void gui_object::SelectionListCtx::stop_timers() { PENDING("gui_object::SelectionListCtx::stop_timers"); }
void gui_object::SelectionListCtx::draw(bool) { PENDING("gui_object::SelectionListCtx::draw"); }

bool gui_object::fixed_key_is_configured(const str&) {
  PENDING("gui_object::fixed_key_is_configured");
  return false;
}

void gui_object::fixed_key_definition(const str&, str& type, str& value) {
  PENDING("gui_object::fixed_key_definition");
  type.clear();
  value.clear();
}

str gui_object::fkey_type(int) {
  PENDING("gui_object::fkey_type");
  return str();
}

int gui_object::parse_led_key(const str&) {
  PENDING("gui_object::parse_led_key");
  return -1;
}

bool gui_object::run_fkey_action_as_identity(FkeyDefinition&, bool) {
  PENDING("gui_object::run_fkey_action_as_identity");
  return false;
}

void gui_object::flush_overlay() { PENDING("gui_object::flush_overlay"); }
