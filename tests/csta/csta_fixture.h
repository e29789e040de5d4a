#pragma once
// A recording stand-in for the GUI behind CallControl, a recording reply
// sink, and a fixture that builds the CSTA server on them.

#include <gtest/gtest.h>

#include <ostream>

#include "core/log.h"
#include "csta/call_control.h"
#include "csta/csta_monitor.h"
#include "csta/event_monitor.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "xml/xml_tree.h"

inline void PrintTo(const str& s, std::ostream* os) { *os << '"' << s.view() << '"'; }

constexpr int kConnected = CallState::connected;
constexpr int kHolding = CallState::holding;
constexpr int kOnHold = CallState::on_hold;
constexpr int kOffered = CallState::offered;
constexpr int kRinging = CallState::ringing;
constexpr int kClosed = CallState::closed;
constexpr int kOffhook = CallState::offhook;
constexpr int kCalling = CallState::calling;
constexpr int kRingback = CallState::ringback;
constexpr int kAutoRedial = CallState::auto_redial;

// Identities 1 and 2 are "100@pbx.example.com" and "200@pbx.example.com".
class fake_call_host : public call_control_host {
 public:
  fake_call_host() {
    address[1] = "100@pbx.example.com";
    address[2] = "200@pbx.example.com";
    active[1] = active[2] = true;
  }

  // Adds a channel of identity 1 whose far end is "<sip:remote@far.example.com>".
  call_channel& add(int id, int state, bool incoming = true, const char* remote = "sip:300@far.example.com",
                    int identity = 1) {
    call_channel c;
    c.id = id;
    c.identity = identity;
    c.incoming = incoming;
    c.call_state = state;
    c.remote_party = str("\"Far\" <") + str(remote) + str(">");
    return *channels.push_back(c);
  }
  call_channel* channel(int id) {
    for (call_channel& c : channels)
      if (c.id == id) return &c;
    return nullptr;
  }

  list<call_channel> calls() const override { return channels; }
  bool find_call(int id, call_channel& out) const override {
    for (const call_channel& c : channels)
      if (c.id == id) {
        out = c;
        return true;
      }
    return false;
  }
  str identity_address(int identity) const override {
    return identity >= 1 && identity <= 12 ? address[identity] : str();
  }
  int identity_for_address(const str& a) const override {
    for (int i = 1; i <= 12; ++i)
      if (!address[i].empty() && normalize_uri(a) == address[i]) return i;
    return -1;
  }
  bool identity_is_active(int identity) const override { return identity >= 1 && identity <= 12 && active[identity]; }
  bool identity_is_usable(int identity) const override { return identity_is_active(identity); }
  // "user@host:port" of a name-addr or URI.
  str normalize_uri(const str& uri) const override {
    str u = uri;
    const int open = u.find('<');
    if (open >= 0) u = u.substr(open + 1);
    const int close = u.find('>');
    if (close >= 0) u = u.substr(0, close);
    if (u.starts_with(str("sip:"))) u = u.substr(4);
    const int params = u.find(';');
    if (params >= 0) u = u.substr(0, params);
    return u;
  }
  str csta_device_uri(const str& text, int identity) const override {
    if (identity < 1 || identity > 12) return str();
    str u = normalize_uri(text);
    if (u.find('@') < 0) u = u + str("@pbx.example.com");
    return str("sip:") + u;
  }
  int start_call(const str& number, const str& device, int audio_mode) override {
    record(str::format("start_call %s %s %d", number, device, audio_mode));
    if (refuse_calls) return -1;
    // As the GUI does: a talking call is put on hold, and no call starts
    // on that turn.
    for (call_channel& c : channels)
      if (c.call_state == kConnected || c.call_state == kOnHold) {
        c.call_state = kHolding;
        record(str::format("held %d", c.id));
        return -1;
      }
    add(next_id, kCalling, false, "sip:900@far.example.com");
    return next_id++;
  }
  int call_number(const str& number, const str& device, const str& uri, const str& header) override {
    record(str::format("call_number %s %s %s %s", number, device, uri, header));
    return refuse_calls ? -1 : next_id++;
  }
  bool answer_ringing_call(int id) override {
    record(str::format("answer %d", id));
    call_channel* c = channel(id);
    if (c == nullptr || c->call_state != kRinging) return false;
    c->call_state = kConnected;
    return true;
  }
  bool end_call(int id) override {
    record(str::format("end %d", id));
    return channel(id) != nullptr;
  }
  int hold_calls(const list<unsigned>& ids, int option) override {
    record(str::format("hold %s %d", ids_text(ids), option));
    return gui_result;
  }
  int retrieve_calls(const list<unsigned>& ids) override {
    record(str::format("retrieve %s", ids_text(ids)));
    return gui_result;
  }
  int conference_calls(const list<unsigned>& ids) override {
    record(str::format("conference %s", ids_text(ids)));
    return gui_result;
  }
  int transfer_calls(int a, int b) override {
    record(str::format("transfer %d %d", a, b));
    return gui_result;
  }
  void send_dtmf_digits(const str& digits) override { record(str::format("dtmf %s", digits)); }
  void update_remote_contact(int id, const Contact&) override { record(str::format("contact %d", id)); }

  // The operations in order, one line each, and forgets them.
  str take_log() {
    str out = log;
    log.clear();
    return out;
  }

  list<call_channel> channels;
  str address[13];
  bool active[13] = {};
  bool refuse_calls = false;
  int gui_result = 0;  // what hold, retrieve, conference and transfer give
  int next_id = 20;

 private:
  static str ids_text(const list<unsigned>& ids) {
    str out;
    for (unsigned id : ids) out += (out.empty() ? str() : str(",")) + str(id, 0);
    return out;
  }
  void record(const str& line) { log += line + str("\n"); }
  str log;
};

// Every text sent on its own, "context: text".
class recording_sink : public csta_reply_sink {
 public:
  void send_csta(const str& context, const str& text) override { sent.push_back(context + str(": ") + text); }
  list<str> sent;
};

class csta_test : public ::testing::Test {
 protected:
  csta_test() {
    log_set_stderr(false);
    store.reset_to_defaults(str());
    csta.set_disabled(false);
  }

  str request(const str& text, csta_reply_sink* reply = nullptr, const char* context = "",
              csta_trust trust = csta_trust::trusted) {
    return csta.handle_request(text, reply, str(context), trust);
  }
  // A request element in the default ECMA-323 namespace, with the declaration.
  static str plain(const char* body) {
    return str("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + str(body);
  }
  // Tells the event reporting of a new call state, as line_status does.
  void set_state(int id, int state) {
    host.channel(id)->call_state = state;
    events.Notify(EventMonitor::CallStateChanged, state, str(id, 0));
  }
  // A monitor of identity 1 on the dialog "7"; its monitorCrossRefID.
  str start_monitor(const char* context = "7");

  fake_call_host host;
  settings store;
  CallControl control{host};
  EventMonitor events;
  IdentityDevices devices{host};
  CstaMonitor csta{control, events, devices, store};
  recording_sink sink;
};

// True when a stored log line holds the text.
inline bool logged(const char* text) {
  for (int i = 0; i < log_line_count(); ++i)
    if (log_get_line(i).contains(str(text), true)) return true;
  return false;
}

// The element tree flattened to lines "path=text" (path of local names
// joined by "/", attributes left out), for table comparisons.
str flatten_xml(const str& document);
