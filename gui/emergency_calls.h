#pragma once
// The emergency numbers and whether an emergency call is going on.

#include "core/str.h"

class EmergencyCalls {
 public:
  void set_numbers(const str& space_separated);
  // True when the phone knows its emergency location (PIDF-LO).
  bool has_location() const;
  // The location document (PIDF-LO) with its presence entity set to
  // `entity`, serialised without indentation; empty without a location.
  str location_document(const str& entity) const;
  // True when an emergency call refuses the key: the setting
  // emergency_accepted_callkeys is not empty and does not list it.
  bool is_key_allowed(const str& key) const;
  // The number (or the user part of a SIP URI) is a key of the emergency
  // map (with use_map) or in the emergency list.
  bool is_emergency_number(const str& number, bool use_map) const;
  // The map's target for the number; empty when absent.
  str target_of(const str& number) const;
  void set_call_active(bool active) { call_active_ = active; }
  bool is_call_active() const { return call_active_; }

 private:
  bool call_active_ = false;
};
