#pragma once
// What the keys tell and ask the components beside and above them (the
// call features, dialling, the action URLs, the function keys' actions,
// the screens and the minibrowser): each subscribes to gui_keys::events
// for its own lifetime. An event does nothing unless a subscriber
// overrides it; a question keeps its default answer.

#include "core/event_list.h"
#include "core/list.h"
#include "core/str.h"

class FkeyDefinition;
namespace minibrowser {
struct key_route;
}

class keys_events {
 public:
  virtual ~keys_events() = default;

  // The DND key: do-not-disturb switched on identity `identity` (-1: the
  // current one).
  virtual void dnd_toggle_requested(int identity);
  // The call in progress hears of a code entry starting (`end` false) or
  // ending (client-matter-code events).
  virtual void code_entry_for_active_call(bool end);
  // CANCEL on the idle screen: the missed calls count as seen (`reset`).
  virtual void missed_calls_seen(int reset);
  // A number to dial on the usable identity (`kind` as the GUI's dial),
  // with its tag.
  virtual void dial_requested(int kind, const str& number, const str& tag);
  // The number entry's text: an emergency number typed on the locked
  // keypad, or nothing once the entry is dropped.
  virtual void dial_text_set(const str& text);
  // An action URL of a key's notification, posted as it stands; a hook
  // event's action URL with its texts.
  virtual void action_url_posted(const str& url);
  virtual void action_url_event(const str& event, const str& text1, const str& text2, int flag);
  // A pop-up message for `ms` milliseconds.
  virtual void message_requested(const str& title, const str& text, int ms, int flag);
  // The web address shown on the idle screen.
  virtual void web_address_requested();
  // The settings screen opens afresh: the minibrowser's contexts cleared,
  // the screen marked closed before it is entered.
  virtual void settings_screen_reset();
  // A server button's event: the LED record, the identity index, the flag.
  virtual void button_event_requested(int led_index, int identity_index, int flag);
  // Before the screen opens: the question the Confirm screen asks (its
  // confirm_action), the volume the volume screen changes, where the menu
  // was opened from.
  virtual void confirm_requested(int action);
  virtual void volume_target_chosen(int target);
  virtual void menu_origin_set(int origin);
  // The conference view on (1) or off (0).
  virtual void conference_mode_set(int mode);
  // The idle screen is about to replace what is shown: a document shown
  // is put away.
  virtual void idle_screen_coming();
  // A key definition's action run on its identity (`event` as the key
  // actions take it).
  virtual void fkey_action_requested(FkeyDefinition& definition, int event);

  // ---- Questions: the answer given stays unless a subscriber changes it ----
  // The LED rules: whether a redirect or auto-answer key's feature is on
  // (false), the call's microphone or a ringing call's ringer muted
  // (false), the multicast port of a key (-1), the monitored dialogs'
  // entries and their values (none).
  virtual void redirect_key_lit(const str& target, int index, bool& lit);
  virtual void auto_answer_key_lit(const str& value, bool& lit);
  virtual void call_muted(bool& muted);
  virtual void multicast_port(const str& name, int& port);
  virtual void dialog_list(list<str>& items, list<str>& values);
  // Key entry: a document shown (false); a delivered press taken by the
  // document, which may map it and pass it on (passed on unchanged); the
  // press or release of a function key taken (false); a press taken by the
  // current screen (false); provisioning's retries cancelled by the user,
  // taken when that ends the attempt for the wizard (`to_wizard`; false).
  virtual void document_shown(bool& shown);
  virtual void document_key(const str& key, minibrowser::key_route& route);
  virtual void function_key(const str& key, bool pressed, bool& handled);
  virtual void screen_key(const str& key, bool& handled);
  virtual void provisioning_retries_cancelled(bool to_wizard, bool& taken);
  // A key's dial address on identity index `identity` (empty).
  virtual void dial_uri(const str& text, int identity, str& uri);
  // The conference view (0: off) and where the menu was opened from (0).
  virtual void conference_mode(int& mode);
  virtual void menu_origin(int& origin);
};

using keys_event_list = event_list<keys_events>;
