#pragma once
// What the calls tell the components above them (the pushed web view, the
// action URLs, the call features): each subscribes to gui_calls::events for
// its own lifetime. An event does nothing unless a subscriber overrides it.

#include "core/event_list.h"
#include "core/str.h"
#include "gui/base/monitor_state.h"
#include "gui/calls/channels.h"

class calls_events {
 public:
  virtual ~calls_events() = default;

  // A call's state for the pushed web view ("RING", "CONNECTED", "BUSY",
  // "FREE", "FINISHED" or "CLOSED"), with its text and pictures.
  virtual void call_status(const str& event, const str& call_id, const str& text, const str& free_picture,
                           const str& ring_picture);
  // A call's action-URL event ("incoming_call", "connected", "missed",
  // "disconnected").
  virtual void call_action(const str& event, const str& call_id);
  // The park sent earlier is done: its message shows on the end screen.
  virtual void park_ended();
  // Another call changed: a park sent earlier may be done.
  virtual void call_changed();

  // The ringing path. An offered call is refused before it rings, with the
  // reason the SIP side answers ("user-busy", "unconditional" forwarding,
  // "unknown" for no free channel), for the local address and identity.
  virtual void offered_call_refused(const str& call_id, const str& reason, const str& local_address, int identity);
  // The channel rings: the no-answer forwarding may start its timer.
  virtual void call_rings(list<line_status>::iterator channel);

  // A fresh channel shows on a line key: the LEDs are brought up to date.
  virtual void line_key_call_allocated();
  // A call to place: the channel, the number dialled, the local address and
  // the call's extra text; the INVITE goes out (the channel then calls).
  virtual void call_to_place(list<line_status>::iterator channel, const str& dial_text, const str& local_address,
                             const str& extra);
  // An incoming call ended while a minibrowser document showed: the
  // documents give way, and closing them picks the state.
  virtual void call_ended_over_document();

  // The ring time of the ringing call ran out: the Ringing screen takes
  // CANCEL.
  virtual void ring_time_over();
  // A talking call left the connected state.
  virtual void talking_call_left();

  // Conferences: calls talk together (retrieved together, or two talking
  // calls on the Connected screen); a held member rejoined, so the
  // conference talks again; fewer than two calls talk, so it ends.
  virtual void conference_started();
  virtual void conference_rejoined();
  virtual void conference_left();
  // A number typed for a transfer took the partner (by channel id) away,
  // so it is not taken back; the conference the transfer waited for ends.
  virtual void transfer_partner_gone(unsigned channel_id);
  virtual void pending_conference_done();

  // Call completion: a call rings while its offer shows (the offer waits);
  // a request held back while a call was set up is dropped; the watch of
  // the party ends.
  virtual void call_completion_offer_waits();
  virtual void call_completion_request_dropped();
  virtual void call_completion_watch_ended();

  // What the calls ask of the screens above them: an incoming call the user
  // declined (decline) or that ended before it was taken, refused with
  // "user-busy" for the local address and identity; a timed pop-up
  // message; the context keys of the call they now stand for labelled;
  // the typed dial text emptied; a key pressed (down) or released as if
  // the user did.
  virtual void incoming_call_denied(const str& call_id, const str& local_address, int identity, bool decline);
  virtual void message_to_show(const str& title, const str& text, int ms);
  virtual void context_keys_due(const line_status& channel);
  virtual void dial_text_cleared();
  virtual void key_pressed(const str& key, bool down);
  // A party the calls met with its contact, for the phone book to keep; a
  // key that waited for the tone generator may sound now.
  virtual void remote_party_named(const str& address, const str& name, const ContactId& id);
  virtual void waiting_key_tone_due();
  // The one-second tick of a call screen: it is drawn again.
  virtual void call_screen_due();

  // ---- Questions: an answer keeps the value it is asked with (empty, false,
  // 0, or as noted) unless a subscriber gives it ----
  // A contact's display lines (no_line_prefix: without the line's own
  // prefix); the "call for" line of a channel.
  virtual void contact_texts(const ContactId& id, bool no_line_prefix, list<str>& texts);
  virtual void call_for_text(const line_status& channel, str& text);
  // A remote party as the screens show it (the party itself by default).
  virtual void party_text(const str& party, str& text);
  // The contact of the numbers in the identity's store; with always_new one
  // made anew.
  virtual void contact_for_numbers(const list<str>& numbers, int identity, bool always_new, ContactId& id);
  // An offered call: whether the caller has a phone-book entry (found) and
  // its class; the caller's contact.
  virtual void caller_in_phone_book(const str& caller, const str& local_address, str& caller_class, bool& found);
  virtual void incoming_caller_contact(const str& caller, const str& reply_to, int identity, ContactId& id);
  // The call audio: the key-tone mode of the document that owns the screen
  // (1 on, 0 off; -1 when it says none or no document owns the screen); the
  // typed dial text; whether the monitor screen is due; multicast paging on.
  virtual void document_key_tone_mode(int& mode);
  virtual void dial_text(str& text);
  virtual void monitor_screen_due(bool& due);
  virtual void multicast_active(bool& active);
  // The function keys: whether an identity (1..12) is a shared line; their
  // number; a key's type, identity text and (a line key's) appearance state;
  // the line key of a call's addresses (-1 for none); whether the call
  // being placed was started by a function key.
  virtual void shared_line(int identity, bool& shared);
  virtual void function_key_count(int& count);
  virtual void fkey_type(int key, str& type);
  virtual void fkey_identity_text(int key, str& text);
  virtual void line_key_dialog_state(int key, monitor_state& state);
  virtual void find_line_key(const str& remote_uri, const str& local_uri, int& key);
  virtual void call_from_fkey(bool& from_fkey);
  // The keys the call screens hand on: whether a key is a function key; a
  // fixed key's configuration (its type and value); handled is set by the
  // subscriber that took a function key (pressed), a call-agent key, a key
  // of the number entry, or the transfer, client-matter-code or conference
  // key's action.
  virtual void is_function_key(const str& key, bool& is_fkey);
  virtual void fixed_key_is_configured(const str& key, bool& configured);
  virtual void fixed_key_definition(const str& key, str& type, str& value);
  virtual void function_key_pressed(const str& key, bool& handled);
  virtual void agent_key(const str& name, bool& handled);
  virtual void number_entry_key(const str& key, bool& handled);
  virtual void transfer_key(bool& handled);
  virtual void cmc_key(bool& handled);
  virtual void conference_key(bool& handled);
  // A call transferred to a number: result 0 when it was done.
  virtual void transfer_call(const str& a, const str& b, bool a_is_channel, bool b_is_channel, int& result);
};

using calls_event_list = event_list<calls_events>;
using calls_events_registration = event_subscription<calls_events>;
