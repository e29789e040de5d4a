#pragma once
// One call as the GUI sees it (a channel), and the list that holds them.
// The record is copied or moved into the list's nodes; the GUI keeps
// iterators into the list and resets them before it erases a node.
// A channel made by the GUI knows the calls it belongs to, whose host it
// tells of its call-state and hold changes and asks to end the call on the
// SIP side; a record without one only keeps its data.

#include "Common/eventloop/timer.h"
#include "contacts/contact_id.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

class gui_calls;

// Which side began a call. The numbers are the ones the channels have
// always held.
enum class call_direction : int {
  incoming = 0,
  outgoing = 1,
  unknown = 2,  // not set yet
};

struct line_status {
  // The call states; 10 stands for the channel's own state where an
  // operation takes a state.
  enum call_state_e : int {
    connected = 0,    // the call is talking
    holding = 1,      // the phone has put the call on hold
    on_hold = 2,      // the far end has put the call on hold
    offered = 3,      // reported, not ringing yet
    ringing = 4,      // an incoming call rings
    closed = 5,       // ended; kept for the Terminated screen
    offhook = 6,      // the user is dialling on this channel
    calling = 7,      // sent, nothing back yet
    ringback = 8,     // the far end rings
    auto_redial = 9,  // waits for an automatic redial
    own_state = 10,
  };

  // A channel of `owner` (none: a bare record) bound to identity 1.
  explicit line_status(gui_calls* owner = nullptr);
  // The copy starts without the per-call texts of the SIP side and with an
  // idle fallback timer; its own timer calls back with the copy.
  line_status(const line_status& o);
  // The same, handing over the texts and lists of a record that goes.
  line_status(line_status&& o);
  line_status& operator=(const line_status& o) = delete;
  ~line_status();

  // The state with its log line, hold bookkeeping, events and the fallback
  // timer; the same state again does nothing.
  void set_call_state(call_state_e state);
  // The far end held (true) or resumed the call.
  void set_held(bool held);
  // Removes a channel that stayed offered or closed too long.
  static void fallback_timeout(void* id, void* owner);
  static constexpr int kFallbackMs = 142000;
  // The name of a state ("connected" ...), of the channel's own state for
  // 10, "invalid" otherwise.
  str call_state_name(int state = own_state) const;
  // 10 for a text that names no state (ASCII case ignored).
  static int call_state_from_name(const str& name);
  // On hold, or held by the phone while the far end holds too.
  bool is_on_hold() const { return call_state == on_hold || (call_state == holding && remote_held != 0); }
  // Connected, or held by either side.
  bool talking() const;
  // The talk's duration into the call lists, from its start.
  void record_duration();
  // Ends the call according to its state, then closes the channel.
  void terminate(int reason);
  void close(int reason);
  // Binds the channel to identity 1..12 (anything else does nothing).
  void set_identity(int n);
  int get_identity() const { return identity; }
  // The id as decimal text, made once for each id.
  str id_text() const;
  bool is_emergency() const { return emergency != 0; }
  void set_emergency(bool on) { emergency = on ? 1 : 0; }
  // 0xffff while the diversion kind is unknown, else its bits under `mask`.
  int get_diversion(int mask) const { return diversion == kDiversionUnknown ? kDiversionUnknown : diversion & mask; }
  void set_diversion(int bits) {
    if (bits != kDiversionUnknown) diversion = bits;
  }
  static constexpr int kDiversionUnknown = 0xffff;
  // The contact of the remote party; invalid when the channel has none.
  ContactId first_contact() const { return contacts.empty() ? ContactId() : contacts.front(); }

  // --- the record ------------------------------------------------------------
  call_direction direction = call_direction::unknown;
  int id = 0;         // the call id shared with the SIP stack
  int line_key = -1;  // function key showing the call, -1 none
  str remote;         // remote party (URI or name-addr text)
  list<ContactId> contacts;  // the first stands for the remote party
  list<ContactId> related_contacts;  // other parties the request names (called party, diverting party)
  WebUri picture;
  str local_address;  // the local identity address of the call
  str reply_to;
  str remote_target_text;
  str end_text;
  str end_reason;
  str end_status;
  str charge_text;
  int local_tone = 1;
  str failure_detail;
  int failure_kind = 0;
  int start_secs = 0;
  int start_usecs = 0;
  int connected_once = 0;
  timeout timer;
  int conference_id = 0;
  str refer_id;
  str context_key_images[4];
  str context_key_maps[4];
  int context_keys_active = 0;
  int security = 0;  // bit 0 SRTP, bit 1 secure signalling
  int recording = 0;
  int intercom = 0;
  int ring_delay_started = 0;
  int ringer_from_url = 0;
  str info_text;
  str subject;
  str call_center_info;
  str call_status_text;
  str codec_name;
  str rx_packets_text;  // totals of the call's RTP stream
  str tx_packets_text;
  bool seize_pending = false;  // line-seize subscription sent, no answer yet
  int seize_request = 0;
  str call_attempt_extra;
  int auto_redial_active = 0;
  int appearance_index = 0;  // shared-line appearance of the call
  str post_connect_keys;
  timeout fallback_timer;
  int end_code = 7;
  int remote_held = 0;
  call_state_e call_state = closed;
  int identity = 1;
  int emergency = 0;
  int diversion = 0;
  int retrieve_rejected = 0;
  int hold_rejected = 0;
  // Set when the call was started from a function key.
  bool from_fkey = false;
  gui_calls* owner = nullptr;  // the calls the channel belongs to, if any

 private:
  struct member_copy {};
  mutable str id_text_;
  mutable int id_text_of_ = 0;
  template <typename Source>
  line_status(Source&& o, member_copy);
};

// The marks the calls keep beside their channels, one each for the phone:
// the transfer's two calls (end() for none), a park sent and not yet done,
// and the call-completion watch with its offer. The call features set
// them; the calls read them, and forget a transfer partner whose channel
// goes.
struct call_marks {
  list<line_status>::iterator transfer_source;  // the call that goes
  list<line_status>::iterator transfer_target;  // the call it goes to
  bool awaiting_transfer_target = false;        // a transfer target is being typed
  int park_pending = 0;
  // The offer the screens show after a busy call, and whether the party is
  // free and the user took it up.
  int cc_offered = 0;
  int cc_available = 0;
  int cc_waiting = 0;
  str cc_uri;              // the party watched for the offer
  int cc_disabled = 0;     // call completion is not offered for this call
  str cc_subscription_id;  // empty: no call-completion subscription
  str cc_remote;           // the party the subscription watches
  str cc_pending_id;       // a request held back while the call was set up

  bool is_transfer_source(int channel_id) const {
    return transfer_source.valid() && transfer_source->id == channel_id;
  }
  // The offer and the party's free mark go.
  void forget_call_completion_offer() {
    cc_offered = 0;
    cc_available = 0;
  }
  // An offer the user has not taken up.
  bool call_completion_open_offer() const { return cc_offered != 0 && cc_waiting == 0; }
  // A subscription the user does not wait on.
  bool call_completion_unwatched() const { return !cc_subscription_id.empty() && cc_waiting == 0; }
  bool call_completion_uri_enabled() const { return !cc_uri.empty() && cc_disabled == 0; }
};

class CallLists;
class ContactManagerRegistry;

// The channels, oldest first. Removals that empty the list tidy up after
// the last call when `notify` is set: the identities' local contact stores
// in `contacts` held the calls' remote parties.
class channel_list : public list<line_status> {
 public:
  channel_list(int notify_on, ContactManagerRegistry& contacts, CallLists* lists = nullptr)
      : notify(notify_on), contacts_(contacts), lists_(lists) {}
  // Removes the channel and returns the position after it.
  iterator erase(iterator pos);
  void clear();
  // The list became empty after a call that ended with the code.
  void notify_removed(int end_code);

  int notify = 0;

 private:
  ContactManagerRegistry& contacts_;
  CallLists* lists_;
};
