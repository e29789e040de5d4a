#pragma once
// What the key actions ask of the components beside and above them (the
// call features, the dialling, the action URLs, the screens and the
// minibrowser): each subscribes to gui_fkey_actions::events for its own
// lifetime. An event does nothing unless a subscriber overrides it.

#include "core/event_list.h"
#include "core/str.h"
#include "core/uri.h"
#include "gui/calls/channels.h"

class fkey_actions_events {
 public:
  virtual ~fkey_actions_events() = default;

  // Every identity logs off, unasked.
  virtual void logoff_all_requested();
  // The Confirm screen's question (its confirm_action), set before the
  // screen opens.
  virtual void confirm_requested(int action);
  // A pop-up message for `ms` milliseconds; a yes/no/abort question whose
  // answer goes to `action`.
  virtual void message_requested(const str& title, const str& text, int ms, int flag);
  virtual void decision_requested(const str& title, const str& text, bool yes, bool no, bool abort,
                                  const str& action);

  // The call features: the conference view set, a pending conference
  // finished, a ringing call deflected to `target`, the connected call
  // parked at `target`, the call-completion subscription ended.
  virtual void conference_mode_set(int mode);
  virtual void pending_conference_finish_requested();
  virtual void deflect_requested(list<line_status>::iterator ringing, const str& target);
  virtual void park_requested(list<line_status>::iterator channel, const str& target);
  virtual void call_completion_unsubscribe_requested();
  // The dialling: the channel calls `dial_text` from `local_address`; the
  // typed text's completion dropped.
  virtual void call_attempt_requested(list<line_status>::iterator channel, const str& dial_text,
                                      const str& local_address, const str& display_name);
  virtual void guess_completion_cleared();
  // The minibrowser: the document a "url" key fetched came back (status
  // and body), to show when it is one.
  virtual void key_document_fetched(const WebUri& uri, const str& tag, int status, const str& body);

  // ---- Questions: an answer stays empty (false) unless a subscriber gives it ----
  // The dialling: the dial URI of `text` for identity index `identity`
  // (-1: the current one).
  virtual void dial_uri(const str& text, int identity, str& uri);
  // The To of a call a key places to `number` for identity index
  // `identity`: a leading "tel:" dropped, the identity's number rules
  // applied.
  virtual void call_uri(const str& number, int identity, str& uri);
  // The call features: the always-forwarding's target and whether it is on
  // for identity 1..12; a call forwarded as a 302 with `reason` (true when
  // it was); a key the multicast paging takes (true when taken); the
  // transfer of the channel to `target` (true when started; the channel
  // may be moved on).
  virtual void redirect_always_target(int identity, str& target);
  virtual void redirect_always_active(int identity, bool& active);
  virtual void redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity,
                             bool& redirected);
  virtual void key_on_multicast(const str& key, bool& taken);
  virtual void blind_transfer_channel(list<line_status>::iterator* channel, const str& target, bool& started);
  // The action URLs: `uri` with its "$" query values filled in (left as it
  // is unless a subscriber fills them).
  virtual void query_variables_replaced(WebUri& uri);
};

using fkey_actions_event_list = event_list<fkey_actions_events>;
