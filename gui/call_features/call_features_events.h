#pragma once
// What the call features tell the components above and beside them (the
// action URLs, the minibrowser's messages and documents, the number
// entry's dial text and guessing, the calls they start, hold and take
// back, the media restarts): each subscribes to
// gui_call_features::events for its own lifetime. An event does nothing
// unless a subscriber overrides it.

#include "core/event_list.h"
#include "core/str.h"
#include "gui/calls/channels.h"

class call_features_events {
 public:
  using channel_iterator = list<line_status>::iterator;
  virtual ~call_features_events() = default;

  // The action URL of an event ("dnd_on", "transfer", "missed" ...), of a
  // call when `call_id` is set.
  virtual void action_url(const str& event, const str& call_id);
  // A message shows for `ms` (flag: as the minibrowser's messages take it).
  virtual void message_shown(const str& title, const str& text, int ms, int flag);

  // Multicast paging: the Multicast screen's document with its text of the
  // streams opens, closes, or its streams changed while some still run.
  virtual void multicast_page_opened();
  virtual void multicast_page_closed();
  virtual void multicast_streams_changed();

  // The typed number the features set: a fresh entry begun (the dial text
  // emptied); the entry emptied for a transfer target (the dial text
  // emptied, guessing off); the Transfer screen's entry preset to `text`
  // (the dial text with it, guessing as set); that entry emptied (the
  // guess list back at its start).
  virtual void number_entry_begun();
  virtual void number_entry_cleared();
  virtual void transfer_entry_preset(const str& text);
  virtual void transfer_entry_cleared();

  // The calls as the call screens handle them: the calls other than
  // `keep` (none: every call) are to be held; `channel` is to be taken
  // back (holding the others when asked); every call is to be held; the
  // media of the call `call_id` restarted; `number` dialled as the number
  // entry dials it (kind 3: no device chosen).
  virtual void other_calls_hold_due(channel_iterator keep);
  virtual void call_retrieve_due(channel_iterator channel, bool hold_others);
  virtual void all_calls_hold_due();
  virtual void media_restart_due(const str& call_id);
  virtual void dial_due(int kind, const str& number, const str& local_address, const str& tag);

  // ---- Questions: an answer stays as it came unless a subscriber gives it ----
  // A function key pressed on a feature's screen: whether it was handled.
  virtual void function_key_pressed(const str& key, bool& handled);
  // A party as the screens name it.
  virtual void remote_identity_text(const str& party, str& text);
  // Whether a minibrowser document owns the screen.
  virtual void document_shown(bool& shown);
  // The URI that dials `text` on identity index `identity`.
  virtual void dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite, str& uri);
  // A speed-dial code in `number` replaced by its number.
  virtual void speed_dial(str& number);
  // The number entry's dial text.
  virtual void dial_text(str& text);
  // A new channel, as the calls allocate one (invalid when none may be had).
  virtual void channel_allocation(int id, bool incoming, int line_key, const str& remote_uri, const str& local_uri,
                                  int identity, channel_iterator& channel);
  // A call started from `device` (0 loudspeaker, 1 headset, 2 handset, 3
  // any other) holding the other calls when `extra2` is set; invalid when
  // none started.
  virtual void call_start(const str& number, const str& local_address, int device, const str& extra1,
                          const str& extra2, channel_iterator& channel);
};

using call_features_event_list = event_list<call_features_events>;
using call_features_events_registration = event_subscription<call_features_events>;
