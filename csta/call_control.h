#pragma once
// The call-control services: calls named by call id (a channel id) and
// devices (an identity's address, or a far end's), acted on through the
// host's channel list, with small result codes. CSTA, the keys, the call
// lists and the function keys place, answer, hold, retrieve, conference,
// transfer and clear calls and send DTMF through it. It keeps no state of
// its own and logs nothing.

#include "core/list.h"
#include "core/str.h"
#include "csta/call_control_host.h"

class Contact;

class CallControl {
 public:
  enum Result : int {
    Ok = 0,
    NoChannel = 1,      // no call could be started
    UnknownDevice = 2,  // a non-empty device names no identity
    NotSameDevice = 3,  // not returned here; part of the set CSTA translates
    Refused = 4,        // the GUI refused the operation
    NetworkDown = 5,    // not returned here; part of the set CSTA translates
    NoSuchCall = 6,     // a call id names no call
    WrongState = 7,     // the call's state does not allow the operation
    EmptyNumber = 8,    // no number to call
  };
  enum ConnectionState : int { Initiated = 0, Alerting = 1, Connected = 2, Hold = 3, Fail = 4, Null = 5 };

  struct CallDevice {
    int call_id = 0;  // input
    str device;
    int state = Null;  // written unless no state was asked for
  };
  struct CallInfo {
    int call_id = 0;  // input
    bool incoming = false;
    int end_reason = 7;
    str device;
    int state = Null;  // written unless no states were asked for
    str remote_device;
    int remote_state = Null;  // likewise
  };

  explicit CallControl(call_control_host& host) : host_(host) {}
  CallControl(const CallControl&) = delete;
  CallControl& operator=(const CallControl&) = delete;

  // --- devices ------------------------------------------------------------------
  // This phone's device of the call: its identity's address as a CSTA device.
  str device_of_call(const call_channel& call) const;
  // The far end's device of the call, for the call's identity.
  str remote_device_of_call(const call_channel& call) const;
  // Equal (case ignored) once both are reduced to user, host and port.
  bool same_device(const str& a, const str& b) const;

  // --- call lists ---------------------------------------------------------------
  // Appends the calls of the identity the device names: connected and
  // on-hold calls at the front (so in reverse channel order), the others at
  // the back in channel order. Nothing for a device that names no identity.
  void calls_of_device(const str& device, list<unsigned>& ids) const;
  // Keeps the ids whose call exists and whose far end, or else this
  // phone's device, is the device; an empty device keeps the list as is.
  void keep_calls_of_device(const str& device, list<unsigned>& ids) const;
  // Keeps the ids whose call is in the state and the remote state; a value
  // of 5 or more matches any. An id that names no call is dropped unless
  // both values match any.
  void keep_calls_in_states(unsigned state, unsigned remote_state, list<unsigned>& ids) const;
  static void remove_call_id(int id, list<unsigned>& ids);

  // --- call information -----------------------------------------------------------
  // NoSuchCall (nothing written) or Ok.
  [[nodiscard]] Result get_call_device(CallDevice& call, bool no_state) const;
  [[nodiscard]] Result get_call_info(CallInfo& info, bool no_states) const;
  static int connection_state(const call_channel& call);
  static int remote_connection_state(const call_channel& call);

  // --- making and answering calls ---------------------------------------------------
  // A call from the device (empty: the GUI chooses the identity) to the
  // number; `prompt` takes the handset. UnknownDevice, EmptyNumber,
  // NoChannel, or Ok with the new call's id in call_id.
  [[nodiscard]] Result make_call(const str& device, const str& number, bool prompt, int& call_id);
  // The same with a request URI and an extra header line ("Replaces: ..."),
  // without the empty-number check.
  [[nodiscard]] Result make_call_with_options(const str& device, const str& number, const str& request_uri,
                                              const str& extra_header, int& call_id);
  // NoSuchCall, WrongState unless the call rings, else Ok once connected.
  [[nodiscard]] Result answer_call(int call_id);
  [[nodiscard]] Result update_call_contact(int call_id, const Contact& contact);

  // --- changing calls -------------------------------------------------------------
  // NoSuchCall unless every id names a call; then ends them in order (a
  // failure stops there, the calls before it stay ended).
  [[nodiscard]] Result clear_connections(const list<unsigned>& ids);
  [[nodiscard]] Result hold_call(const list<unsigned>& ids, int option);
  // Retrieving several held calls together makes them a local conference.
  [[nodiscard]] Result retrieve_call(const list<unsigned>& ids);
  [[nodiscard]] Result conference_calls(const list<unsigned>& ids);
  [[nodiscard]] Result transfer_calls(int a, int b);
  // With ids: WrongState unless every listed call is connected and no
  // other call is; then plays the digits on the active call.
  [[nodiscard]] Result send_digits(str digits, const list<unsigned>& ids);

 private:
  bool all_calls_exist(const list<unsigned>& ids) const;
  bool calls_in_states(const list<unsigned>& ids, const list<int>& states, bool exclusive) const;

  call_control_host& host_;
};

// The phone's own devices: the addresses of its identities.
class IdentityDevices {
 public:
  explicit IdentityDevices(call_control_host& host) : host_(host) {}
  IdentityDevices(const IdentityDevices&) = delete;
  IdentityDevices& operator=(const IdentityDevices&) = delete;

  // The addresses of the active identities 1 to 12, in order; empty
  // addresses left out.
  list<str> identity_device_list() const;
  // The addresses of the registered identities, empty ones included.
  list<str> registered_device_list() const;
  // The test of CallControl::same_device.
  bool same_device_address(const str& a, const str& b) const;

 private:
  call_control_host& host_;
};
