#pragma once
// What the call-control services need of the rest of the phone: the GUI's
// channel list and identities, and the call operations of the GUI and the
// SIP stack behind it. The phone gives its GUI; tests give a recording
// fake. Every operation runs synchronously on the event-loop thread.

#include "core/list.h"
#include "core/str.h"

class Contact;

// The call states of line_status (line_status::call_state_e).
struct CallState {
  enum : int {
    connected = 0,
    holding = 1,  // this phone holds the call
    on_hold = 2,  // the far end holds it
    offered = 3,
    ringing = 4,
    closed = 5,
    offhook = 6,
    calling = 7,
    ringback = 8,
    auto_redial = 9,
    other = 10,
  };
};

// One call as the GUI's channel list holds it (a line_status).
struct call_channel {
  int id = 0;             // the channel id: the call id of CallControl
  int identity = 0;       // 1 to 12
  bool incoming = false;  // the line_status direction is 0
  int call_state = CallState::closed;
  bool on_hold = false;  // line_status::is_on_hold: on_hold, or holding while the far end holds too
  int end_reason = 7;    // 7 until the call is closed with a reason
  str remote_party;      // the far end's name-addr
};

class call_control_host {
 public:
  virtual ~call_control_host() = default;

  // --- calls -------------------------------------------------------------------
  // Every channel, in channel-list order.
  virtual list<call_channel> calls() const = 0;
  // The channel of that id into `out`; false (out untouched) when none.
  virtual bool find_call(int id, call_channel& out) const = 0;

  // --- identities (1 to 12) ------------------------------------------------------
  // The identity's address; empty when its user name is empty.
  virtual str identity_address(int identity) const = 0;
  // The identity whose address is this one (exactly, normalised, or by user
  // name and host); -1 when none.
  virtual int identity_for_address(const str& address) const = 0;
  // Switched on and configured (user name and host set).
  virtual bool identity_is_active(int identity) const = 0;
  // Registered.
  virtual bool identity_is_usable(int identity) const = 0;
  // A URI reduced to user, host and port ("user@host:port").
  virtual str normalize_uri(const str& uri) const = 0;
  // The dialable URI of a number or URI on an identity, as CSTA names a
  // device: only the part inside angle brackets, the scheme kept, the
  // parameters removed. Empty for an identity outside 1 to 12.
  virtual str csta_device_uri(const str& text, int identity) const = 0;

  // --- operations ---------------------------------------------------------------
  // Starts an outgoing call, holding the other calls first; audio mode 2 is
  // the handset, 3 the device the hook state suggests. The new channel's
  // id, or -1 when no call was started.
  virtual int start_call(const str& number, const str& device, int audio_mode) = 0;
  // Starts a call with a request URI and an extra header line; the new
  // channel's id, or -1.
  virtual int call_number(const str& number, const str& device, const str& request_uri,
                          const str& extra_header) = 0;
  // Connects a ringing channel; false when it does not exist or does not ring.
  virtual bool answer_ringing_call(int id) = 0;
  // Ends the call; false when there is no such channel.
  virtual bool end_call(int id) = 0;
  // The GUI's multi-call operations: 0 done, 1 a listed call is in a state
  // that does not allow it, 2 an id names no call, 3 the SIP side cannot do
  // it now or a step failed.
  virtual int hold_calls(const list<unsigned>& ids, int option) = 0;
  virtual int retrieve_calls(const list<unsigned>& ids) = 0;
  virtual int conference_calls(const list<unsigned>& ids) = 0;
  // Transfers call a to call b (both call ids): 0 done, 1 no valid
  // transfer partners, 2 an id names no call, 4 refused (deflection
  // disabled, or the blind transfer did not start).
  virtual int transfer_calls(int a, int b) = 0;
  // Plays the digits as DTMF on the active call.
  virtual void send_dtmf_digits(const str& digits) = 0;
  // Merges the contact into the one that stands for the call's far end.
  virtual void update_remote_contact(int id, const Contact& contact) = 0;
};
