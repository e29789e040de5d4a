#pragma once
// The GUI's side of its call features: the listener that hands the
// component's events on (to the calls, the SIP stack's media restarts,
// the action URLs, the minibrowser) and answers its questions (new
// channels and calls, the function-key actions, the number entry and
// dialling, the phone book's texts, the minibrowser's screen). gui_object
// owns it with the component (gui_object::call_features_component), and
// its call-completion, auto-redial, conference and park members forward
// to the component.

#include "gui/call_features/call_features.h"

class gui_object;

// Hands what the call features tell on to the rest of the GUI (the calls
// to hold, take back and dial, the media restarts, the action URLs, the
// minibrowser's messages, the Multicast screen's document, the dialling's
// text and guessing) and answers their questions, until those components
// subscribe themselves.
class gui_call_features_listener final : public call_features_events {
 public:
  // Both outlive the listener.
  gui_call_features_listener(gui_object& gui, call_features_event_list& events)
      : gui_(gui), registration_(events, *this) {}

  void action_url(const str& event, const str& call_id) override;
  void message_shown(const str& title, const str& text, int ms, int flag) override;
  void multicast_page_opened() override;
  void multicast_page_closed() override;
  void multicast_streams_changed() override;
  void number_entry_begun() override;
  void number_entry_cleared() override;
  void transfer_entry_preset(const str& text) override;
  void transfer_entry_cleared() override;
  void other_calls_hold_due(channel_iterator keep) override;
  void call_retrieve_due(channel_iterator channel, bool hold_others) override;
  void all_calls_hold_due() override;
  void media_restart_due(const str& call_id) override;
  void dial_due(int kind, const str& number, const str& local_address, const str& tag) override;
  void function_key_pressed(const str& key, bool& handled) override;
  void remote_identity_text(const str& party, str& text) override;
  void document_shown(bool& shown) override;
  void dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite, str& uri) override;
  void speed_dial(str& number) override;
  void dial_text(str& text) override;
  void channel_allocation(int id, bool incoming, int line_key, const str& remote_uri, const str& local_uri,
                          int identity, channel_iterator& channel) override;
  void call_start(const str& number, const str& local_address, int device, const str& extra1, const str& extra2,
                  channel_iterator& channel) override;

 private:
  gui_object& gui_;
  call_features_events_registration registration_;
};
