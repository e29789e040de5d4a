#pragma once
// A settings store for the SIP stack (identity 1 "100" at 127.0.0.1) and
// a fresh stack per input whose sends go nowhere.

#include <memory>

#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/sip.h"

inline settings& fuzz_sip_settings() {
  static settings* store = [] {
    auto* set = new settings();
    set->reset_to_defaults(str());
    set->set_value(sid::sip_port, str("5060"));
    set->set_value(sid::ip_adr, str("127.0.0.1"));
    set->set_array_value(aid::user_name, 1, str("100"));
    set->set_array_value(aid::user_host, 1, str("127.0.0.1"));
    return set;
  }();
  return *store;
}

inline std::unique_ptr<sip> fuzz_sip_stack() {
  auto stack = std::make_unique<sip>(&fuzz_sip_settings());
  stack->set_send_callback([](void*, void*, const str&, const str&, const str&, int) {}, nullptr);
  return stack;
}
