#pragma once
// The emergency numbers, the keys an emergency call accepts and whether an
// emergency call is going on. One object, a member of the phone.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "pidf/document.h"

class EmergencyCalls {
 public:
  // Replaces the number list by the blank- or line-separated words of the
  // text (double-quoted words kept whole).
  void set_numbers(const str& space_separated);
  // The numbers of the list, then the keys of the target map.
  list<str> numbers() const;
  // Maps an emergency text to the text dialled in its place; an empty
  // number or target does nothing.
  void set_target(const str& number, const str& target);
  // True when the phone knows its emergency location (PIDF-LO).
  bool has_location() const;
  // The location document (PIDF-LO) with its presence entity set to
  // `entity`, serialised without indentation; empty without a location.
  str location_document(const str& entity) const;
  // True when an emergency call refuses the key: `accepted_keys` (the
  // comma-separated setting emergency_accepted_callkeys) is not empty and
  // none of its names, trimmed of blanks, equals the key (ASCII case
  // ignored).
  static bool is_key_refused(const str& key, const str& accepted_keys);
  // The dialled text is an emergency number: with use_map a key of the
  // target map, else its number (the user part of a sip or sips URI, the
  // number of a tel URI, or the text itself) is in the list, byte for
  // byte. A SIP user part that is no dial number never is one.
  bool is_emergency_number(const str& number, bool use_map) const;
  // The map's target for the number (ASCII case ignored); empty when absent.
  str target_of(const str& number) const;
  void set_call_active(bool active) { call_active_ = active; }
  bool is_call_active() const { return call_active_; }
  void set_location_dismissed(bool dismissed) { location_dismissed_ = dismissed; }
  // The location page is due: never, as long as no location source sets
  // the two status flags.
  bool must_show_location() const { return location_known_ && !location_dismissed_ && location_required_; }
  // The first of those flags; the menu's location page shows no address
  // while it is set.
  bool location_status_set() const { return location_known_; }
  // The location document (built empty; nothing fills it yet) for the
  // menu's location page and the emergency INVITEs.
  const pidf::Presence& location() const { return location_; }
  pidf::Presence& location() { return location_; }

 private:
  bool call_active_ = false;
  bool location_dismissed_ = false;
  bool location_known_ = false;
  bool location_required_ = false;
  list<str> number_list_;
  smap<str, str> target_map_;  // keys stored in lower case
  pidf::Presence location_;
};
