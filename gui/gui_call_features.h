#pragma once
// The GUI's side of its call features: the host through which
// gui_call_features asks the SIP stack for media restarts and multicast
// listening, and the function-key actions, the number entry, the
// dialling, the phone book's texts and the calls for what it does not
// reach yet; and the listener that hands the
// component's events on. gui_object owns both with the component on it
// (gui_object::call_features_component) and its call-completion,
// auto-redial, conference and park members forward to it.

#include "gui/call_features/call_features.h"

class gui_object;

class gui_call_features_adapter : public gui_call_features_host {
 public:
  explicit gui_call_features_adapter(gui_object& gui) : gui_(gui) {}
  gui_call_features_adapter(const gui_call_features_adapter&) = delete;
  gui_call_features_adapter& operator=(const gui_call_features_adapter&) = delete;

  channel_iterator allocate_channel(int id, bool incoming, int line_key, const str& remote_uri, const str& local_uri,
                                    int identity) override;
  bool hold_other_channels(channel_iterator keep) override;
  void add_channel_entry(int type, channel_iterator channel) override;
  str make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) override;

  void dial(int kind, const str& number, const str& local_address, const str& tag) override;
  void add_missed_call(channel_iterator channel) override;

  bool handle_fkey(const str& key) override;
  void begin_number_entry(const str& text) override;
  channel_iterator start_call(const str& number, const str& local_address, int device, const str& extra1,
                              const str& extra2) override;
  bool retrieve_channel(channel_iterator channel, bool hold_others) override;
  void hold_all_calls() override;
  void restart_media(const str& call_id) override;
  void connect_channel_with_tone(channel_iterator channel) override;

  str format_remote_identity(const str& party) override;
  str call_for_text(const line_status& channel) override;

  void close_multicast_ports() override;
  void open_multicast_ports() override;
  bool minibrowser_owns_screen() override;

  void clear_number_entry() override;
  void preset_transfer_entry() override;
  void clear_transfer_entry() override;
  str dial_text() override;
  bool hold_channel(channel_iterator channel, int option) override;
  void apply_speed_dial(str& number) override;

 private:
  gui_object& gui_;
};

// Hands what the call features tell on to the rest of the GUI (the action
// URLs, the minibrowser's messages and the Multicast screen's document)
// until those components subscribe themselves.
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

 private:
  gui_object& gui_;
  call_features_events_registration registration_;
};
