#pragma once
// What the function-key definitions and the message LED's phone-state
// conditions ask of the phone, answered from the GUI: dial URIs, calls and
// DTMF through the GUI's call-control services, action URLs, the state of
// the calls and status messages. gui_object owns one
// (gui_object::fkey_glue) and hands it to the key actions.

#include "fkeys/fkey_host.h"
#include "fkeys/phone_state_conditions.h"
#include "gui/fkey_actions/fkey_actions.h"

class gui_object;

class gui_fkey_host final : public fkey_host, public phone_state_host {
 public:
  explicit gui_fkey_host(gui_object& gui) : gui_(gui) {}
  gui_fkey_host(const gui_fkey_host&) = delete;
  gui_fkey_host& operator=(const gui_fkey_host&) = delete;

  // fkey_host
  str dial_uri(const str& number, int identity_index) override;
  void forget_notify_bodies() override;
  int make_call(const str& device, const str& number) override;
  int make_call_with_options(const str& device, const str& number, const str& request_uri,
                             const str& extra_header) override;
  bool connected_call(int& call_id) override;
  int send_digits(const str& digits, const list<int>& call_ids) override;
  void fetch_action_url(const WebUri& uri) override;

  // phone_state_host
  int call_state_of_name(const str& name) override;
  int status_message_of_name(const str& name) override;
  bool has_call_in_states(const list<int>& states) override;
  bool has_call() override;
  bool call_is_mute() override;
  bool status_message_shown(int id) override;

 private:
  gui_object& gui_;
};

// Hands the key actions' requests and questions to the call features, the
// dialling, the action URLs, the screens and the minibrowser until those
// subscribe themselves.
class gui_fkey_actions_listener final : public fkey_actions_events {
 public:
  // Both outlive the listener.
  gui_fkey_actions_listener(gui_object& gui, fkey_actions_event_list& events)
      : gui_(gui), subscription_(events, *this) {}

  void logoff_all_requested() override;
  void confirm_requested(int action) override;
  void message_requested(const str& title, const str& text, int ms, int flag) override;
  void decision_requested(const str& title, const str& text, bool yes, bool no, bool abort,
                          const str& action) override;
  void conference_mode_set(int mode) override;
  void pending_conference_finish_requested() override;
  void deflect_requested(list<line_status>::iterator ringing, const str& target) override;
  void park_requested(list<line_status>::iterator channel, const str& target) override;
  void call_completion_unsubscribe_requested() override;
  void call_attempt_requested(list<line_status>::iterator channel, const str& dial_text, const str& local_address,
                              const str& display_name) override;
  void guess_completion_cleared() override;
  void key_document_fetched(const WebUri& uri, const str& tag, int status, const str& body) override;
  void dial_uri(const str& text, int identity, str& uri) override;
  void redirect_always_target(int identity, str& target) override;
  void redirect_always_active(int identity, bool& active) override;
  void redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity,
                     bool& redirected) override;
  void key_on_multicast(const str& key, bool& taken) override;
  void blind_transfer_channel(list<line_status>::iterator* channel, const str& target, bool& started) override;
  void query_variables_replaced(WebUri& uri) override;

 private:
  gui_object& gui_;
  event_subscription<fkey_actions_events> subscription_;
};
