// A call started from a server's "button" key and abandoned in number
// entry: the key's server hears of it again, as a MESSAGE on the wire.

#include <sys/socket.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "phone/phone_fixture.h"
#include "support/loopback_port.h"

namespace {

// A UDP socket on loopback plays the server of the phone's one configured user, so a test reads
// what the phone really sends.
class abandoned_button_call : public phone_link {
 protected:
  void SetUp() override {
    phone_link::SetUp();
    // The socket is bound before the configuration is written, because user_host has to name the
    // port it got.
    server_ = bound_loopback_socket(SOCK_DGRAM, server_port_);
    ASSERT_GE(server_, 0);
    write_root_file("/qeltconfig/config.xml",
                    str::format("<settings><phone-settings e=\"2\">\n<logon_wizard perm=\"\">off</logon_wizard>\n"
                                "<user_name idx=\"1\" perm=\"\">alice</user_name>\n"
                                "<user_host idx=\"1\" perm=\"\">127.0.0.1:%d</user_host>\n"
                                "<ip_adr perm=\"\">127.0.0.1</ip_adr>\n<pnp_config perm=\"\">off</pnp_config>\n"
                                "</phone-settings></settings>\n",
                                server_port_));
  }
  void TearDown() override {
    if (server_ >= 0) close(server_);
    phone_link::TearDown();
  }
  gui_object& gui() { return the_phone->gui; }
  void press(const char* key, bool keypad = false) {
    gui().keys_component().on_key(str(key), true, keypad);
    gui().keys_component().on_key(str(key), false, keypad);
    settle();
  }
  // The x-buttons MESSAGEs the server got since the last call; the
  // retransmissions of earlier ones are left out.
  std::vector<std::string> key_events() {
    // Twenty steps give the phone the chance to send; then the socket is drained without blocking
    // until recv has nothing more.
    for (int i = 0; i < 20; ++i) step();
    std::vector<std::string> out;
    char buffer[65536];
    for (;;) {
      ssize_t n = recv(server_, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n <= 0) break;
      std::string m(buffer, static_cast<size_t>(n));
      if (m.compare(0, 8, "MESSAGE ") != 0 || m.find("application/x-buttons") == std::string::npos) continue;
      // A retransmission repeats the Via branch of its first sending, so a branch already in seen_
      // marks a repeat. The search for the end starts one past the match, or the semicolon that
      // opens ";branch=" would itself be taken as the end.
      size_t branch = m.find(";branch=");
      if (branch == std::string::npos || !seen_.insert(m.substr(branch, m.find_first_of(";\r", branch + 1) - branch)).second)
        continue;
      out.push_back(m);
    }
    return out;
  }
  static std::string body_of(const std::string& m) {
    size_t at = m.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : m.substr(at + 4);
  }

  std::set<std::string> seen_;
  int server_ = -1;
  int server_port_ = 0;
};

}  // namespace

TEST_F(abandoned_button_call, CancelTellsTheKeysServer) {
  connect_and_start();
  // Records 3 and "dnd" seize the line for the server's users 200 and 201.
  gui().fkey_actions_component().if_x_buttons(str("0"), str(),
                                              str("k=3\r\nn=200\r\na=seize\r\n\r\nk=dnd\r\nn=201\r\na=seize\r\n"));
  struct {
    const char* definition;
    const char* body;  // of each key event; empty: no key event
    const char* to;
  } cases[] = {
      {"button 3", "k=3\r\na=seize\r\n", "sip:200@127.0.0.1"},
      {"button dnd", "k=dnd\r\na=seize\r\n", "sip:201@127.0.0.1"},
      {"line", "", ""},
  };
  // The plain "line" key is the counter-example: it enters and leaves number entry in the same
  // way, but neither step may send a key event.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    the_phone->set.set_array_value(aid::fkey, 2, str(c.definition), true);
    // The result is dropped on purpose: reading here empties the socket, so the next count belongs
    // to this press alone.
    key_events();
    // P3 is the key at index 2, the index set above and the one the call keeps as line_key.
    press("P3");
    ASSERT_EQ(gui().state_machine().state, gui_state::edit_number);
    gui_calls::channel_iterator call = gui().calls_component().find_channel(line_status::offhook);
    ASSERT_TRUE(call.valid());
    EXPECT_EQ(call->line_key, 2);
    const size_t seized = key_events().size();  // the press's own event
    EXPECT_EQ(seized, *c.body != '\0' ? 1u : 0u);

    press("CANCEL", true);
    EXPECT_NE(gui().state_machine().state, gui_state::edit_number);
    EXPECT_FALSE(gui().calls_component().find_channel(line_status::offhook).valid());
    std::vector<std::string> abandoned = key_events();
    if (*c.body == '\0') {
      EXPECT_TRUE(abandoned.empty());
      continue;
    }
    ASSERT_EQ(abandoned.size(), 1u);
    // Compares the case's body plus the two characters "t=". For "button 3" that is 14 + 2 = 16
    // characters; the value after "t=" is left open.
    EXPECT_EQ(body_of(abandoned[0]).compare(0, strlen(c.body) + 2, std::string(c.body) + "t="), 0)
        << abandoned[0];
    // The leading newline ties the match to the start of a header line, and the missing ">" lets a
    // port follow the host.
    EXPECT_NE(abandoned[0].find(std::string("\nTo: <") + c.to), std::string::npos) << abandoned[0];
  }
}
