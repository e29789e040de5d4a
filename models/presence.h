#pragma once
// The presence model: a cache of the presence of contacts the GUI shows,
// keyed by canonical address and identity, and the user's agent state.
// Cached entries are fresh for 300 s and dropped by Garbage after that;
// addresses without a fresh entry are handed to the request callback once
// per pass of the event loop.

#include <cstdint>
#include <functional>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"
#include "models/presence_states.h"

class Presence {
 public:
  // The numbers of PresenceState.
  enum state {
    none = 0, unknown = 1, available = 2, inactive = 3, busy = 4, urgent_interruptions_only = 5, in_a_call = 6,
    in_a_meeting = 7, holding = 8, dnd = 9, be_right_back = 10, away = 11, offline = 12
  };
  using request_callback = void (*)(unsigned identity, const list<str>& addresses);
  using agent_state_callback = std::function<void(const str& state)>;
  using change_callback = std::function<void(unsigned identity, const str& address, unsigned state)>;
  // OCS state word of an identity number (1..12); 1 for identities of
  // other server types.
  using ocs_state_fn = int (*)(int identity_number);
  // The canonical contact address of an address (the directory's own
  // rule); installed by the phone, which links the directory.
  using canonical_uri_fn = str (*)(const str& address);
  // Deletes the directory contact a ContactId text form ("256.7") names,
  // through the phone's contact manager registry.
  using contact_remover_fn = void (*)(const str& contact);

  static constexpr int kFreshSeconds = 300;

  struct presence_info {
    int state = 0;
    str text;
    str contact;  // ContactId::ToString of the directory contact; empty: none
    int64_t updated_us = 0;
    unsigned identity = 0;
    str uri;
    int kind = 0;  // 0 held, 1 cached (ages), other: always requested again
    change_callback on_change = nullptr;

    Presence::state GetState(unsigned identity_index) const;
  };

  void SetCallbacks(request_callback on_request, agent_state_callback on_agent_state);
  static void SetOcsStateFunction(ocs_state_fn fn) { ocs_state = fn; }
  static void SetCanonicalUriFunction(canonical_uri_fn fn) { canonical_uri = fn; }
  static void SetContactRemover(contact_remover_fn fn) { contact_remover = fn; }

  static str MakeKey(unsigned identity, const str& address);
  // The state to show for a contact now; unknown (requested) when there is
  // no fresh entry.
  state Request(unsigned identity, const str& address, change_callback callback);
  int Find(const str& key, str& contact) const;
  bool Update(unsigned identity, const str& address, int new_state, const str& text, const str& contact, int kind);
  state GetState(unsigned identity, const str& address) const;
  str GetText(const str& key) const;
  void Remove(const str& key);
  void Garbage();
  str ToString() const;
  void SetAgentState(int state, bool report);
  int GetAgentState() const { return agent_state; }

  static str StateGlyph(int state);
  // The minibrowser function "presence_icon": the glyph of a state number.
  static str MbPresenceIcon(const str& text);
  // The installed canonical form of an address; the address itself when
  // none is installed.
  static str CanonicalUri(const str& address);

  int count() const { return entries.count(); }
  const presence_info* entry(const str& key) const { return entries.find(key); }
  static const list<str>& pending_requests() { return pending; }

 private:
  static void OnRequestTimer(void* identity, void* unused);
  static int64_t age_seconds(const presence_info& info);
  void drop(smap<str, presence_info>::iterator it);

  int agent_state = 1;
  smap<str, presence_info> entries;
  timeout request_timer;

  static request_callback on_request_;
  static agent_state_callback on_agent_state_;
  static ocs_state_fn ocs_state;
  static canonical_uri_fn canonical_uri;
  static contact_remover_fn contact_remover;
  static list<str> pending;
};
