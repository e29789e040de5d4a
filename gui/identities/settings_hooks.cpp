// Settings hooks of the identities: an identity whose settings changed,
// the per-identity dial plans, and moving the outgoing identity on.

#include "core/log.h"
#include "gui/identities/identities.h"
#include "sip/sip_interface.h"

void gui_identities::on_identity_settings_changed(int line) {
  if (line < 1 || line > kIdentities) return;
  sip_.register_identities(str(line - 1, 0), true, false);
}

void gui_identities::set_identity_dialplan(int setting_id, int identity, const str& value) {
  if (identity < 1 || identity > kIdentities) return;
  identity_state& record = identities[identity - 1];
  if (setting_id == aid::user_dp_exp) {
    record.dialplan_expression = value;
  } else if (setting_id == aid::user_dp_str) {
    record.number_rules.clear();
    // Blank- or line-separated rules, quoted ones whole; an empty pair of
    // quotes ends the list.
    for (int i = 0;; ++i) {
      str rule = value.field(i, ' ', false, true, true);
      if (rule.empty()) break;
      record.number_rules.push_back(rule);
    }
  }
}

void gui_identities::init_regex_dialplan() {
  for (int n = 1; n <= kIdentities; ++n) {
    set_identity_dialplan(aid::user_dp_str, n, settings_.setting(aid::user_dp_str, n));
    set_identity_dialplan(aid::user_dp_exp, n, settings_.setting(aid::user_dp_exp, n));
  }
  log_printf(LOG_INFO, LOG_MOD_GUI, "RE dialplan initialized\n");
}

void gui_identities::switch_identity(int previous) {
  if (!settings_.has_store() || !settings_.setting_bool(sid::scroll_outgoing)) return;
  int step = previous != 0 ? -1 : 1;
  int a = settings_.setting(sid::active_line).to_int(0);
  if (a > kIdentities || a < 1) a = previous != 0 ? 1 : kIdentities;
  int chosen = 1;
  // Each identity once, from the neighbour of the active one round to it.
  int c = a;
  for (int tried = 0; tried < kIdentities; ++tried) {
    c += step;
    if (c < 1) c = kIdentities;
    if (c > kIdentities) c = 1;
    if (identity_is_usable(c) && identity_is_selectable(c)) {
      chosen = c;
      break;
    }
  }
  settings_.store_value(sid::active_line, str(chosen, 0));
  settings_.store_value(sid::outgoing_identity, str(chosen, 0));
}
