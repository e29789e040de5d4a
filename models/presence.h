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
  using request_callback = std::function<void(unsigned identity, const list<str>& addresses)>;
  using agent_state_callback = std::function<void(const str& state)>;
  using change_callback = std::function<void(unsigned identity, const str& address, unsigned state)>;
  // OCS state word of an identity number (1..12); 1 for identities of
  // other server types.
  using ocs_state_fn = std::function<int(int identity_number)>;
  // The canonical contact address of an address (the directory's own
  // rule, which the phone links).
  using canonical_uri_fn = std::function<str(const str& address)>;
  // Deletes the directory contact a ContactId text form ("256.7") names,
  // through the phone's contact manager registry.
  using contact_remover_fn = std::function<void(const str& contact)>;

  // What the model is handed by its owner; an empty one does nothing (no
  // requests go out, addresses are kept as given, every identity counts
  // as available).
  struct links {
    request_callback on_request;
    agent_state_callback on_agent_state;
    ocs_state_fn ocs_state;
    canonical_uri_fn canonical_uri;
    contact_remover_fn contact_remover;
  };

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
  };

  Presence() = default;
  // The agent starts logged off.
  explicit Presence(links handed);
  Presence(const Presence&) = delete;
  Presence& operator=(const Presence&) = delete;

  // Replaces the request and agent-state callbacks; the agent is logged off.
  void SetCallbacks(request_callback on_request, agent_state_callback on_agent_state);

  str MakeKey(unsigned identity, const str& address) const;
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
  // The canonical form of an address; the address itself without the
  // directory's rule.
  str CanonicalUri(const str& address) const;

  int count() const { return entries.count(); }
  const presence_info* entry(const str& key) const { return entries.find(key); }
  const list<str>& pending_requests() const { return pending; }

 private:
  static void OnRequestTimer(void* self, void* identity);
  static int64_t age_seconds(const presence_info& info);
  state state_of(const presence_info& info, unsigned identity_index) const;
  void drop(smap<str, presence_info>::iterator it);

  int agent_state = 1;
  smap<str, presence_info> entries;
  timeout request_timer;

  links links_;
  list<str> pending;
};
