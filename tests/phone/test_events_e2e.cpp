// Subscriptions and event packages of the phone object, with the real lid
// as its device daemon, against sipp peers on 127.0.0.1: a voice-mail
// server, a feature server and a dialog notifier that the phone subscribes
// to, a busy-lamp watcher that subscribes to the phone, and callers whose calls the
// watcher sees (PRACK, UPDATE, OPTIONS, INFO; a CANCEL answered elsewhere).
// The subscriptions are refreshed before they run out and ended when the
// identity unregisters. Every dialog-info body must pass xmllint.

#include <memory>
#include <string>
#include <vector>

#include "sip_e2e_fixture.h"
#include "support/recorded_call_events.h"

namespace {

// Hears the call events beside the phone's own GUI (which rings every
// incoming call) and keeps the end reasons of unanswered ones.
class ringing_gui : public recorded_call_events {
 public:
  void SipReportsEndOfIncomingCall(const str& call_id, const str& code, const str& reason, const str&,
                                   int) override {
    ended.push_back(text(call_id) + " " + text(code) + " " + text(reason));
  }
  static std::string text(const str& s) { return std::string(s.c_str(), static_cast<size_t>(s.length())); }
  std::vector<std::string> ended;
};

class events_e2e : public sip_e2e {
 protected:
  void SetUp() override {
    sip_e2e::SetUp();
    for (const peer_process* p : {&vm_, &watcher_, &caller_, &canceller_, &prober_}) peers_.push_back(p);
  }
  void TearDown() override {
    for (peer_process* p : {&vm_, &watcher_, &caller_, &canceller_, &prober_}) p->stop();
    gui_registration_.reset();
    sip_e2e::TearDown();
  }
  // The messages of a sipp log: (received?, text), oldest first.
  static std::vector<std::pair<bool, std::string>> messages(const std::string& log) {
    std::vector<std::pair<bool, std::string>> out;
    size_t at = 0;
    for (;;) {
      const size_t head = log.find(" message ", at);
      if (head == std::string::npos) break;
      const size_t start = log.find("\n\n", head);
      if (start == std::string::npos) break;
      size_t end = log.find("\n----------------------------------------------- ", start);
      if (end == std::string::npos) end = log.size();
      const bool received = log.compare(head, 18, " message received ") == 0;
      out.emplace_back(received, log.substr(start + 2, end - start - 2));
      at = end;
    }
    return out;
  }
  static std::vector<std::string> received(const peer_process& p, const std::string& start) {
    std::vector<std::string> out;
    for (const auto& [in, m] : messages(p.read("messages.log")))
      if (in && m.compare(0, start.size(), start) == 0) out.push_back(m);
    return out;
  }
  static std::string header(const std::string& m, const std::string& name) {
    const size_t at = m.find("\n" + name + ":");
    if (at == std::string::npos) return "";
    size_t v = at + name.size() + 2;
    while (v < m.size() && m[v] == ' ') ++v;
    return m.substr(v, m.find_first_of("\r\n", v) - v);
  }
  static std::string body(const std::string& m) {
    size_t at = m.find("\r\n\r\n");
    size_t skip = 4;
    if (at == std::string::npos) {
      at = m.find("\n\n");
      skip = 2;
    }
    return at == std::string::npos ? "" : m.substr(at + skip);
  }

  // Registers alice with the registrar (also the feature server) and a
  // voice-mail server of its own.
  void start_registered_phone() {
    const int server_port = spare_udp_port();
    vm_port_ = spare_udp_port();
    for (int i = 0; i < 20 && vm_port_ == server_port; ++i) vm_port_ = spare_udp_port();
    write_root_file("/qeltconfig/config.xml",
                    str::format("<settings><phone-settings e=\"2\">\n"
                                "<user_name idx=\"1\" perm=\"\">alice</user_name>\n"
                                "<user_pass idx=\"1\" perm=\"\">secret</user_pass>\n"
                                "<user_host idx=\"1\" perm=\"\">127.0.0.1:%d</user_host>\n"
                                "<user_mailbox idx=\"1\" perm=\"\">sip:vm@127.0.0.1:%d</user_mailbox>\n"
                                "<dfks idx=\"1\" perm=\"\">on</dfks>\n"
                                "<user_expiry idx=\"1\" perm=\"\">60</user_expiry>\n"
                                "<ip_adr perm=\"\">127.0.0.1</ip_adr>\n<pnp_config perm=\"\">off</pnp_config>\n"
                                "</phone-settings></settings>\n",
                                server_port, vm_port_));
    const std::vector<std::string> serve = {"-timeout", "120s"};
    ASSERT_TRUE(start_sipp(registrar_, scenario("events_server.xml"), server_port, serve, false));
    ASSERT_TRUE(start_sipp(vm_, scenario("events_server.xml"), vm_port_, serve, false));
    ASSERT_TRUE(start_lid()) << tail(lid_daemon_.read("stdout"));
    gui_registration_ = std::make_unique<call_events_registration>(the_phone->sip_call_events, gui_);
    sip_port_ = the_phone->sip.udp_socket.localAddress().port();
    ASSERT_TRUE(spin([&] { return the_phone->sip.registrations[0].registered != 0; }, 15000)) << diagnostics();
  }

  // Message waiting and feature events: each server's NOTIFY is answered
  // 200, and the server's do-not-disturb reaches the setting.
  void check_message_waiting_and_feature_events() {
    auto notify_answered = [](const peer_process& p) {
      for (const std::string& r : received(p, "SIP/2.0 200"))
        if (header(r, "CSeq").find("NOTIFY") != std::string::npos) return true;
      return false;
    };
    ASSERT_TRUE(spin([&] { return notify_answered(vm_) && notify_answered(registrar_); }, 10000))
        << diagnostics();
    mwi_ = received(vm_, "SUBSCRIBE ");
    ASSERT_FALSE(mwi_.empty());
    EXPECT_EQ(header(mwi_[0], "Event"), "message-summary");
    EXPECT_EQ(header(mwi_[0], "Accept"), "application/simple-message-summary");
    EXPECT_EQ(text(the_phone->set.get_array_value(aid::dnd_mode, 1)), "on");
    mwi_granted_ = clock_now_ms();
  }

  // A busy-lamp key of the phone watching 201: the notifier's early dialog
  // rings the key, with the data of a pickup.
  void check_busy_lamp_key() {
    const std::string watched = "<sip:201@127.0.0.1:" + std::to_string(vm_port_) + ">";
    the_phone->sip.subscribe_dialog_state(str("5"), str(watched.c_str()), str(), 0, true);
    auto key_rings = [&] {
      for (const str& c : gui_.calls)
        if (c.starts_with(str("if_dialog_key_state ")) && c.contains(str(" ringing "))) return true;
      return false;
    };
    ASSERT_TRUE(spin(key_rings, 8000)) << diagnostics();
    for (const str& c : gui_.calls) {
      if (!c.starts_with(str("if_dialog_key_state "))) continue;
      EXPECT_EQ(text(c), "if_dialog_key_state " + watched + " ringing \"Bob\" <sip:bob@127.0.0.1> "
                         "Replaces: watched-1;to-tag=rt1;from-tag=lt1 sip:bob@127.0.0.1:5099");
    }
  }

  // A watcher on the registrar's address subscribes to the phone (taken
  // without credentials, then the first full document); then OPTIONS, a caller with PRACK that the phone answers
  // after the PRACK, and a call answered elsewhere whose end reason
  // reaches the GUI.
  void check_watcher_and_calls() {
    std::string contact;
    for (const std::string& r : received(registrar_, "REGISTER "))
      contact = header(r, "Contact").substr(1, header(r, "Contact").find('>') - 1);
    ASSERT_FALSE(contact.empty());
    const std::vector<std::string> to_phone = {"-key", "ruri", contact, "-m", "1", "-timeout", "60s"};

    ASSERT_TRUE(start_client(watcher_, scenario("dialog_watcher.xml"), to_phone));
    ASSERT_TRUE(spin([&] { return !received(watcher_, "NOTIFY ").empty(); }, 8000)) << diagnostics();

    ASSERT_TRUE(start_client(prober_, scenario("options_uac.xml"), to_phone));
    ASSERT_TRUE(spin([&] { return prober_.wait_exit(10); }, 8000));
    EXPECT_EQ(sipp_total(prober_.read("stdout"), "Successful call"), 1) << prober_.read("messages.log");

    // The phone's own GUI hears the calls beside this test's: the
    // server's do-not-disturb (checked above) would refuse them.
    the_phone->set.set_array_value(aid::dnd_mode, 1, str("off"));
    ASSERT_TRUE(start_client(caller_, scenario("call_prack_uac.xml"), to_phone));
    connection* leg = nullptr;
    ASSERT_TRUE(spin([&] {
      for (connection& c : the_phone->sip.connections.legs)
        if (!c.outgoing && c.dialog_state == dialog_phase::early && c.prack.state == 0 &&
            !received(caller_, "SIP/2.0 200").empty())
          leg = &c;
      return leg != nullptr;
    }, 8000)) << diagnostics();
    the_phone->sip.answer_call(leg->call_id);
    ASSERT_TRUE(spin([&] { return caller_.wait_exit(10); }, 15000)) << diagnostics();
    EXPECT_EQ(sipp_total(caller_.read("stdout"), "Successful call"), 1) << caller_.read("messages.log");

    ASSERT_TRUE(start_client(canceller_, scenario("call_cancel_reason_uac.xml"), to_phone));
    ASSERT_TRUE(spin([&] { return canceller_.wait_exit(10); }, 15000)) << diagnostics();
    EXPECT_EQ(sipp_total(canceller_.read("stdout"), "Successful call"), 1) << canceller_.read("messages.log");
    ASSERT_FALSE(gui_.ended.empty());
    EXPECT_NE(gui_.ended.back().find(" 200 Call completed elsewhere"), std::string::npos) << gui_.ended.back();
  }

  // The voice-mail subscription is refreshed in its dialog before its
  // 60 s; unregistration ends the subscriptions both ways.
  void check_refresh_and_unregistration() {
    auto mwi_subscribes = [&] {
      std::vector<std::string> out;
      for (const std::string& r : received(vm_, "SUBSCRIBE "))
        if (header(r, "Call-ID") == header(mwi_[0], "Call-ID")) out.push_back(r);
      return out;
    };
    ASSERT_TRUE(spin([&] { return mwi_subscribes().size() >= 2; }, 55000)) << diagnostics();
    const std::string refresh = mwi_subscribes()[1];
    EXPECT_NE(header(refresh, "To").find("tag="), std::string::npos);
    EXPECT_LT(clock_now_ms() - mwi_granted_, 55000);

    the_phone->sip.unregister_identity(0, false, 0);
    auto ended = [&](const peer_process& p) {
      for (const std::string& r : received(p, "SUBSCRIBE "))
        if (header(r, "Expires") == "0") return true;
      return false;
    };
    EXPECT_TRUE(spin([&] { return ended(vm_); }, 10000)) << vm_.read("messages.log");
    EXPECT_TRUE(spin([&] { return ended(registrar_); }, 10000)) << registrar_.read("messages.log");
    auto deactivated = [&] {
      const std::vector<std::string> n = received(watcher_, "NOTIFY ");
      return !n.empty() && header(n.back(), "Subscription-State") == "terminated;reason=deactivated";
    };
    ASSERT_TRUE(spin(deactivated, 10000)) << diagnostics();
    // sipp logs its answer to the last NOTIFY after the NOTIFY itself.
    auto every_notify_answered = [&] {
      int answers = 0;
      for (const auto& [in, m] : messages(watcher_.read("messages.log")))
        if (!in && m.rfind("SIP/2.0 200", 0) == 0) ++answers;
      return answers == static_cast<int>(received(watcher_, "NOTIFY ").size());
    };
    EXPECT_TRUE(spin(every_notify_answered, 10000)) << watcher_.read("messages.log");
  }

  // What the watcher saw: the call's states, and documents xmllint takes.
  void check_watcher_documents() {
    std::vector<std::string> states;
    int documents = 0;
    for (const std::string& n : received(watcher_, "NOTIFY ")) {
      const std::string doc = body(n);
      if (doc.empty()) continue;
      ++documents;
      watcher_.write("notify.xml", doc);
      const std::string check =
          "xmllint --noout '" + watcher_.file("notify.xml") + "' 2> '" + watcher_.file("lint") + "'";
      EXPECT_EQ(system(check.c_str()), 0) << doc << watcher_.read("lint");
      for (const char* s : {"early", "confirmed", "terminated"})
        if (doc.find(std::string("<state>") + s + "</state>") != std::string::npos &&
            (states.empty() || states.back() != s))
          states.push_back(s);
    }
    EXPECT_GE(documents, 4);
    EXPECT_EQ(states, (std::vector<std::string>{"early", "confirmed", "terminated", "early", "terminated"}));
  }

  peer_process vm_, watcher_, caller_, canceller_, prober_;
  ringing_gui gui_;
  std::unique_ptr<call_events_registration> gui_registration_;
  int vm_port_ = 0;
  std::vector<std::string> mwi_;
  int64_t mwi_granted_ = 0;
};

TEST_F(events_e2e, SubscriptionsNotifiesAndCallEventsThroughRealLid) {
  if (!have("sipp")) GTEST_SKIP() << "no sipp";
  if (!have("xmllint")) GTEST_SKIP() << "no xmllint";
  if (access(lid_program().c_str(), X_OK) != 0) GTEST_SKIP() << "lid is not built: " << lid_program();
  ASSERT_NO_FATAL_FAILURE(start_registered_phone());
  ASSERT_NO_FATAL_FAILURE(check_message_waiting_and_feature_events());
  ASSERT_NO_FATAL_FAILURE(check_busy_lamp_key());
  ASSERT_NO_FATAL_FAILURE(check_watcher_and_calls());
  ASSERT_NO_FATAL_FAILURE(check_refresh_and_unregistration());
  check_watcher_documents();
}

}  // namespace
