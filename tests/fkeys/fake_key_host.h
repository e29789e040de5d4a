/*
 * Stands in for the phone around the key handler, so that a test can press one key and compare
 * what the handler did as plain text. A test fills the state fields and adds calls, passes the
 * host to run(), then compares joined(log) with the expected lines in order. Queries answer from
 * the fields, while most actions only append a line through note() and leave the state as it was.
 * The few setters that change a field make later queries in the same run see the new value, and
 * some of them leave no line, so their effect has to be read from the field.
 */
#pragma once
// A recording key_host, every part in one: the calls, screen, settings and audio state are
// fields a test sets; every action the key handler takes is written down
// as a short line, and the few that change the state change the fields.

#include <map>
#include <string>
#include <vector>

#include "fkeys/key_handler.h"
#include "fkeys/key_host.h"

// One object answers for all the interfaces, so actions from different areas land in a single log
// and their relative order can be checked, as in "mic mute; tone".
class fake_key_host : public key_settings_host,
                      public key_calls_host,
                      public key_audio_host,
                      public key_entry_host,
                      public key_features_host,
                      public key_lists_host,
                      public key_phonebook_host,
                      public key_screens_host {
 public:
  std::vector<call> channels;
  // Call ids can be negative: tests use -1 for a real call. Compare with no_call to find out
  // whether there is a call; the sign says nothing.
  int ringing = no_call;
  screen shown = screen::other;
  // A name that was never set reads as empty text, because operator[] creates the entry on first
  // access.
  std::map<std::string, std::string> settings;
  int device = loudspeaker;
  bool lifted = false, mcpa = false, inactive = false, dual = false, softkey = false;
  bool selection = false, conference = false, ocs = false;
  int edit_result = 0;
  int transfer_id = no_call;

  std::vector<std::string> log;

  // Calls keep the order in which they are added, which matters to tests that expect the first
  // matching call. Only the first ringing call becomes the ringing one: after adding -1 and then
  // 4, both ringing, ringing_call() still gives -1.
  void add(int id, int state, bool incoming = false, const char* remote = "<sip:1@pbx>") {
    channels.push_back(call{id, state, incoming, str(remote)});
    if (state == CallState::ringing && ringing == no_call) ringing = id;
  }
  // Compares whole lines, so after "hold 3 private" a search for "hold 3" finds nothing.
  bool did(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }

  // Builds a new list for each request, so a call added later does not appear in a list handed out
  // before.
  list<call> calls() override {
    list<call> out;
    for (const call& c : channels) out.push_back(c);
    return out;
  }
  int ringing_call() override { return ringing; }
  screen current_screen() override { return shown; }
  // Records the number of the screen but leaves shown alone, so current_screen() keeps the value
  // set by the test for the whole run.
  void goto_screen(screen s) override { note("goto " + std::to_string(static_cast<int>(s))); }
  void goto_best_state(bool force) override { note(force ? "best forced" : "best"); }
  // Just the exact text "on" counts; a setting of "true" is off here, though setting() still
  // returns it as text.
  bool setting_on(const char* name) override { return settings[name] == "on"; }
  str setting(const char* name) override { return str(settings[name].c_str()); }
  // Stored under the identity number, as the settings store does.
  str identity_setting(const char* name, int index) override {
    // The index counts from 0 and the stored names from 1: index 0 of "conferencing" reads
    // "conferencing1".
    return str(settings[std::string(name) + std::to_string(index + 1)].c_str());
  }
  void set_setting(const char* name, const str& value) override {
    settings[name] = std::string(value.view());
    note(std::string("set ") + name + " " + settings[name]);
  }

  void toggle_mic_mute() override { note("mic mute"); }
  void toggle_ringer_mute() override { note("ringer mute"); }
  // Leaves no line, so a handler that calls this does not disturb the expected logs.
  void clear_early_media_mute() override {}
  bool dual_audio() override { return dual; }
  void set_dual_audio(bool on) override { dual = on; }
  bool softkey_pressed() override { return softkey; }
  bool transfer_selection() override { return selection; }
  void set_transfer_selection() override { selection = true; }
  int audio_device() override { return device; }
  bool handset_lifted() override { return lifted; }
  bool mcpa_active() override { return mcpa; }
  bool headset_inactive() override { return inactive; }
  void set_headset_inactive(bool on) override { inactive = on; }
  // Any call counts, whatever its state, so a phone that is only ringing has its audio in use too.
  bool audio_in_use() override { return !channels.empty() || mcpa || shown == screen::multicast; }

  void toggle_headset() override { note("toggle headset"); }
  void toggle_speaker() override { note("toggle speaker"); }
  void set_audio_device(int d) override {
    device = d;
    note("device " + std::to_string(d));
  }
  void set_speaker_dest(int route) override { note("dest " + std::to_string(route)); }
  void route_to_earpiece(bool d) override { note(std::string("earpiece ") + (d ? "dual" : "single")); }
  void replay_call_tone() override { note("tone"); }

  void toggle_dnd_all() override { note("dnd"); }
  void reject_ringing_call() override { note("reject"); }
  // The name and the address are joined by one blank; an empty name therefore shows as two blanks
  // after "block".
  void block_number(const str& name, const str& uri) override {
    note("block " + std::string(name.view()) + " " + std::string(uri.view()));
  }
  void conference_cancel(const str& key, bool short_cancel) override {
    note("conference cancel " + std::string(key.view()) + (short_cancel ? " short" : ""));
  }
  void connected_cancel() override { note("connected cancel"); }
  bool is_conference() override { return conference; }
  void clear_conference_flag() override { note("conference off"); }
  void hold_all_calls() override { note("hold all"); }
  void hold_call(int id, bool p) override { note("hold " + std::to_string(id) + (p ? " private" : "")); }
  // Reports success but does not set the conference field; a test that needs a running conference
  // sets it beforehand.
  bool start_conference() override {
    note("start conference");
    return true;
  }
  void dial(const str& number, const str& label) override {
    note("dial " + std::string(number.view()) + " " + std::string(label.view()));
  }
  void message_key(const str& key) override { note("message " + std::string(key.view())); }
  void answer_call(int id) override { note("answer " + std::to_string(id)); }
  void hold_other_calls() override { note("hold others"); }
  bool apply_preselection() override { return false; }
  void clear_edit_buffer() override { note("clear edit"); }
  // Adds a real entry, id 99 in the offhook state, so that a handler which asks for the calls
  // again finds the new one.
  bool allocate_offhook_call() override {
    add(99, CallState::offhook);
    note("offhook call");
    return true;
  }
  void tidy_number_entry() override { note("tidy"); }
  // ids_text() puts a blank before each id, so ids 1 and 2 give "end 1 2" and an empty list gives
  // just "end".
  void clear_calls(const list<unsigned>& ids) override { note("end" + ids_text(ids)); }
  void hold_calls(const list<unsigned>& ids) override { note("hold calls" + ids_text(ids)); }
  void transfer_calls(int held, int id) override {
    note("join " + std::to_string(held) + " " + std::to_string(id));
  }

  str preset_target;
  str preset_transfer_target() override { return preset_target; }
  void clear_preset_transfer_target() override { preset_target = str(); }
  void blind_transfer(int id, const str& target) override {
    note("blind " + std::to_string(id) + " " + std::string(target.view()));
  }
  // Not logged: tests check transfer_id itself.
  void set_transfer_call(int id) override { transfer_id = id; }
  int transfer_call() override { return transfer_id; }
  void set_safe_transfer(int id) override { note("safe " + std::to_string(id)); }
  int holding_selection() override { return no_call; }
  void attended_transfer(int held, int id) override {
    note("attended " + std::to_string(held) + " " + std::to_string(id));
  }
  void deflect_call(int id, const str& target) override {
    note("deflect " + std::to_string(id) + " " + std::string(target.view()));
  }
  void cmc_for_active_call() override {}
  int edit_number_enter() override { return edit_result; }

  void start_cmc_entry(int id) override { note("cmc " + std::to_string(id)); }
  void set_input_mode(int mode) override { note("input " + std::to_string(mode)); }
  void set_cursor_mode(int mode) override { note("cursor " + std::to_string(mode)); }
  // The typed text stands in quotes so that an empty one stays visible. An empty sort order still
  // leaves its blank, which gives "contacts 4 '' " with a blank at the end.
  void show_contact_list(int manager, const str& typed, const str& sort, bool predict, bool transfer) override {
    note("contacts " + std::to_string(manager) + " '" + std::string(typed.view()) + "' " +
         std::string(sort.view()) + (predict ? " predict" : "") + (transfer ? " transfer" : ""));
  }
  bool identity_is_ocs() override { return ocs; }
  void show_message(const str& title, const str& text, int ms) override {
    note("popup " + std::string(title.view()) + ": " + std::string(text.view()) + " " + std::to_string(ms));
  }
  void open_contact_pool() override { note("contact pool"); }
  void open_call_lists(int type, bool transfer) override {
    note("call lists " + std::to_string(type) + (transfer ? " transfer" : ""));
  }
  void open_addressbook(int mode) override { note("addressbook " + std::to_string(mode)); }
  void open_tbook_entry(const str& name, const str& uri) override {
    note("entry " + std::string(name.view()) + " " + std::string(uri.view()));
  }
  void redirect(bool off) override { note(off ? "redirect off" : "redirect"); }
  void park_call() override { note("park"); }
  void open_menu_page(int page) override { note("menu " + std::to_string(page)); }

 private:
  void note(const std::string& line) { log.push_back(line); }
  static std::string ids_text(const list<unsigned>& ids) {
    std::string t;
    for (unsigned id : ids) t += " " + std::to_string(id);
    return t;
  }
};

// The recorded actions joined with "; ".
inline std::string joined(const std::vector<std::string>& log) {
  // An empty log gives empty text, so one comparison with "" proves that no action was recorded.
  std::string t;
  for (const std::string& l : log) t += (t.empty() ? "" : "; ") + l;
  return t;
}

// Executes the type of a key name.
inline int run(const char* key, fake_key_host& host) {
  // Uses a new handler for each key, so whatever has to last between two key presses of a test
  // must be in the host.
  KeyHandler handler;
  return handler.Execute(handler.ActionByName(str(key)), host);
}
