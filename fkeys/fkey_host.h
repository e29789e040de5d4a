#pragma once
// What the function-key definitions need of the rest of the phone:
// fkey_definition_host while a definition loads, fkey_host as well while
// its actions run (FkeyDefinition::Load, FkeyDefinition::RunAction); tests
// record the calls.
//
// Identity indexes are 0..11; any other index means the identity used for
// outgoing calls. Call ids are the channel ids of the GUI's calls.

#include "core/list.h"
#include "core/str.h"

class WebUri;

class fkey_definition_host {
 public:
  virtual ~fkey_definition_host() = default;

  // The dialable URI of a number or URI for an identity, a leading "tel:"
  // removed (the GUI's make_dial_uri with only that option set).
  virtual str dial_uri(const str& number, int identity_index) = 0;
  // The SIP stack forgets the last body it kept per monitored entity, so
  // that the next notification reaches the keys even when unchanged.
  virtual void forget_notify_bodies() = 0;
};

class fkey_host : public fkey_definition_host {
 public:
  // A call from the device (an identity's address; empty: the current
  // identity) to the number. The call-control result: 0 success, 1 no call
  // could be made, 2 the device is no identity, 8 empty number.
  virtual int make_call(const str& device, const str& number) = 0;
  // The same with a request URI (empty: none) and one extra header line
  // ("Replaces: ..."), both already checked as SIP syntax.
  virtual int make_call_with_options(const str& device, const str& number, const str& request_uri,
                                     const str& extra_header) = 0;
  // The id of the first call in the connected state; false when none.
  virtual bool connected_call(int& call_id) = 0;
  // DTMF digits on the calls: 0 when sent, 7 when a call is in no state
  // that takes digits.
  virtual int send_digits(const str& digits, const list<int>& call_ids) = 0;
  // Fetches an action URL; a returned document is shown by the XML
  // minibrowser. Nothing for an empty URI.
  virtual void fetch_action_url(const WebUri& uri) = 0;
};
