// The call view pushed to a web client on the push port: each call report
// of the SIP stack sends its fragment to a real TCP client, with the
// outside texts escaped; with with_flash off nothing is sent.

#include <arpa/inet.h>
#include <fcntl.h>

#include <functional>
#include <string>
#include <vector>

#include "phone_fixture.h"
#include "support/port_lock.h"

namespace {

constexpr int kPushPort = 1800;

class web_push : public phone_link {
 protected:
  // Every phone with with_flash on listens on the push port.
  fixed_port_lock push_port_{kPushPort};
  void SetUp() override {
    phone_link::SetUp();
    write_root_file("/qeltconfig/config.xml",
                    "<settings><phone-settings e=\"2\">\n<with_flash perm=\"\">on</with_flash>\n"
                    "<pnp_config perm=\"\">off</pnp_config>\n</phone-settings></settings>\n");
    connect_and_start();
    ASSERT_NE(the_phone, nullptr);
    client_ = connect_client();
    ASSERT_GE(client_, 0);
    ASSERT_TRUE(until([] { return webserver::xml_connection_count() == 1; }));
    // A new client first hears of the calls there are: none.
    const std::string first = next_push();
    EXPECT_EQ(first.compare(0, 25, "<html><head></head><body>"), 0) << first;
    EXPECT_EQ(first.find("<img"), std::string::npos) << first;
    EXPECT_EQ(first.find("indexdial"), std::string::npos) << first;  // the call lists are empty
    EXPECT_NE(first.find("</body></html>\r\n"), std::string::npos) << first;
    settle();
  }
  void TearDown() override {
    if (client_ >= 0) close(client_);
    phone_link::TearDown();
  }
  // The next pushed message without its end mark; empty when none came.
  std::string next_push(int ms = 3000) {
    const std::string end("\0\r\n", 3);
    auto complete = [&] {
      char buf[4096];
      ssize_t n;
      while ((n = recv(client_, buf, sizeof(buf), MSG_DONTWAIT)) > 0) received_.append(buf, static_cast<size_t>(n));
      return received_.find(end) != std::string::npos;
    };
    if (!until(complete, ms)) return std::string();
    const size_t at = received_.find(end);
    std::string message = received_.substr(0, at);
    received_.erase(0, at + end.size());
    return message;
  }
  gui_calls::channel_iterator outgoing(int id, line_status::call_state_e s) {
    gui_calls::channel_iterator c = the_phone->gui.calls_component().allocate_channel(id, false, -1, "", "", 1);
    c->remote = "\"Bob\" <sip:bob@pbx>";
    c->set_call_state(s);
    return c;
  }
  int connect_client() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPushPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)!::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    return fd;
  }
  int client_ = -1;
  std::string received_;
};

}  // namespace

TEST_F(web_push, EachCallReportPushesItsView) {
  gui_object& gui = the_phone->gui;
  outgoing(7, line_status::calling);
  outgoing(9, line_status::calling);
  list<str> history;
  struct {
    const char* what;
    std::function<void()> report;
    std::vector<std::string> shown;
  } cases[] = {
      {"incoming call",
       [&] {
         gui.calls_sip_.if_ring("41", 0, "\"<b>Eve</b>\" <sip:300@pbx>", "sip:100@pbx", "http://pics/eve.png", "0",
                                str(), 0, str(), str(), 0, 0xffff, history, str(), str());
       },
       {"src=\"http://pics/eve.png\"", "<a href=\"index?accept=41\">", "&#62;Eve&#60;"}},
      {"far end rings",
       [&] { gui.calls_component().if_ringing("7", "LOCAL:180 Ringing", "http://pics/bob.png", 0); },
       {"src=\"http://pics/bob.png\"", "<a href=\"index?hangup="}},
      {"answered, the picture stays",
       [&] { gui.calls_component().if_connected("7", 0, 1); },
       {"/bob.png\"></img>", "<a href=\"index?hangup=Bob\">Bob</a>"}},
      {"busy",
       [&] { gui.calls_component().if_busy("9", "Busy <Here>", "busy"); },
       {" Busy&#32;&#60;Here&#62;<br>\n", "<a href=\"index?number=Bob\">"}},
      {"call record finished",
       [&] { gui.calls_component().if_call_finished("7"); },
       {"<p class='section'>", "</body></html>\r\n"}},
      {"call ended",
       [&] { gui.calls_component().SipReportsEndOfIncomingCall("7", "200", "Bye", str(), -1); },
       {"<p class='section'>", "</body></html>\r\n"}},
  };
  for (const auto& c : cases) {
    c.report();
    const std::string pushed = next_push();
    ASSERT_FALSE(pushed.empty()) << c.what;
    EXPECT_EQ(pushed.compare(0, 25, "<html><head></head><body>"), 0) << c.what << ": " << pushed;
    for (const std::string& part : c.shown) EXPECT_NE(pushed.find(part), std::string::npos) << c.what << ": " << pushed;
    EXPECT_EQ(pushed.find("<b>"), std::string::npos) << c.what << ": " << pushed;
    EXPECT_EQ(pushed.find("</b>"), std::string::npos) << c.what << ": " << pushed;
  }

  // Off: the open connection hears nothing more.
  the_phone->set.set_value(sid::with_flash, str("off"), true);
  gui.calls_component().if_connected("9", 0, 1);
  gui.calls_component().if_call_finished("9");
  EXPECT_EQ(next_push(300), "");
}

TEST_F(web_push, ClientConnectingDuringACallHearsOfIt) {
  outgoing(7, line_status::calling);
  close(client_);
  received_.clear();
  client_ = connect_client();
  ASSERT_GE(client_, 0);
  const std::string pushed = next_push();
  EXPECT_NE(pushed.find("<a href=\"index?hangup="), std::string::npos) << pushed;
}
