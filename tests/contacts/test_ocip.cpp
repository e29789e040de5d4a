// The OCI-P client and directory manager inside a phone object whose LPCP
// link is a UDP socket on 127.0.0.1: the test reads each request as lid
// would and answers with tunnel messages through the phone's dispatcher.
// Then end to end: a real lid relays the tunnel to a scripted OCI-P server
// on 127.0.0.1, which checks the login and answers in two writes.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "Common/eventloop/tplsocket.h"
#include "contacts/contact_manager_ocip.h"
#include "core/log.h"
#include "phone/phone.h"
#include "phone/startup.h"
#include "platform/platform.h"
#include "support/logged.h"
#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "support/spin.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

// Builds one complete server document. The type attribute names the response and inner becomes the
// content of its command element.
std::string doc(const std::string& type, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><BroadsoftDocument protocol=\"OCI\" xmlns=\"C\">"
         "<sessionId xmlns=\"\">x</sessionId><command xsi:type=\"" +
         type + "\" xmlns=\"\">" + inner + "</command></BroadsoftDocument>";
}

// The position of a column decides what it means: name, home, office, mobile. An empty argument
// still yields its column, so the row keeps four.
std::string row(const std::string& name, const std::string& home, const std::string& office, const std::string& mobile) {
  return "<row><col>" + name + "</col><col>" + home + "</col><col>" + office + "</col><col>" + mobile + "</col></row>";
}

std::string directory(const std::string& rows) {
  return doc("UserPhoneDirectoryGetListResponse",
             "<directoryTable><colHeading>Name</colHeading>" + rows + "</directoryTable>");
}

// The search callback is a plain function without a context, so the results are kept in static
// members. SetUp() has to reset them, since they last from one test to the next.
struct found {
  static inline int calls = 0;
  static inline ListContact last;
  static void on_done(ListContact& contacts, unsigned) {
    ++calls;
    last = contacts;
  }
};

class Ocip : public ::testing::Test {
 protected:
  void SetUp() override {
    log_set_stderr(false);
    log_clear();
    int port = 0;
    // The test's end of the link. Being UDP, it keeps message boundaries, so one recv() returns
    // exactly one message of the phone.
    fd_ = bound_loopback_socket(SOCK_DGRAM, port);
    ASSERT_GE(fd_, 0);
    auto* link = new TplSocket(nullptr, nullptr);
    TplAddress to;
    ASSERT_TRUE(to.setByKey(str(std::string_view("udp:127.0.0.1:" + std::to_string(port)))));
    ASSERT_EQ(link->connect(to), 1);
    // The code under test reaches the phone through this global. The previous value is put back in
    // TearDown().
    saved_ = the_phone;
    the_phone = new phone(link);
    settings& set = the_phone->set;
    set.set_value(sid::ocip_server, "192.0.2.9", true);
    // The port and the hit limit are left empty on purpose: the first test expects the defaults
    // 2208 and 50 in their place.
    set.set_value(sid::ocip_port, "", true);
    set.set_value(sid::ocip_username, "alice@example.com", true);
    set.set_value(sid::ocip_password, "secret", true);
    set.set_value(sid::ocip_max_hits, "", true);
    set.set_value(sid::mac, "000413AABBCC", true);
    found::calls = 0;
    found::last.clear();
  }
  void TearDown() override {
    delete the_phone;
    the_phone = saved_;
    if (fd_ >= 0) close(fd_);
    log_set_stderr(true);
  }

  // The next message lid received; empty after wait_ms without one.
  std::string next(int wait_ms = 500) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout and a poll error both come back as an empty string, which the tests use to check
    // that nothing more was sent.
    if (poll(&p, 1, wait_ms) != 1) return std::string();
    // Larger than any UDP payload, so a message is never cut short.
    char buffer[65536];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  // Returns what follows the blank line after the headers; 4 is the length of that separator. The
  // message must contain one, so this is not for the empty string next() returns on a timeout.
  static std::string body(const std::string& m) { return m.substr(m.find("\r\n\r\n") + 4); }
  // Server data as lid hands it over.
  void deliver(const std::string& data) {
    // The name has to be the one the client gave in its setup request. Content-Length counts the
    // bytes of data, which may be just a part of a document.
    std::string m = "TUNNEL TCP PDU LPCP/1.1\r\nName: OCIP0 1\r\nContent-Length: " + std::to_string(data.size()) +
                    "\r\nCSeq: 9\r\n\r\n" + data;
    // The dispatcher runs the client before it returns, so a test can check the effects right
    // after deliver().
    the_phone->handle_lpcp(str(std::string_view(m)), -1);
  }
  ContactManagerOcip& manager() {
    return static_cast<ContactManagerOcip&>(the_phone->contacts.GetManager(ManagerId(ContactManagers::Ocip, 1)));
  }
  int search(int type, const char* text) {
    unsigned started = 0;
    return manager().Search(type, text, &found::on_done, started);
  }
  // Runs the session up to the login; returns the login request's body.
  std::string log_in() {
    // next() hands out the oldest unread message. A caller that wants the login request back must
    // first have read the setup and authentication requests.
    deliver(doc("AuthenticationResponse", "<userId>alice@example.com</userId><nonce>n0nce</nonce>"));
    std::string login = body(next());
    deliver(doc("LoginResponse13mp10", ""));
    return login;
  }

  int fd_ = -1;
  phone* saved_ = nullptr;
};

TEST_F(Ocip, SessionOpensLogsInAndSendsTheLookupOnce) {
  // A fixed sequence number makes the whole setup message predictable, so it can be compared as
  // one string.
  the_phone->cseq = 20;
  ASSERT_EQ(search(ContactSearchType::Like, "Sm"), ContactAccessResult::AllGood);
  EXPECT_EQ(next(), "TUNNEL TCP RSETUP LPCP/1.1\r\nName: OCIP0 1\r\nContent-Length: 0\r\nRemote: 192.0.2.9:2208\r\n"
                    "CSeq: 20\r\n\r\n");
  // The authentication request follows the setup at once; nothing was answered in between.
  std::string auth = next();
  // rfind() from position 0 is a prefix test. It stops before the length, which depends on the
  // body.
  EXPECT_EQ(auth.rfind("TUNNEL TCP PDU LPCP/1.1\r\nName: OCIP0 1\r\nContent-Length: ", 0), 0u);
  std::string b = body(auth);
  // The session id starts with the phone's MAC address and a comma. What comes after it is left
  // out of the comparison.
  EXPECT_EQ(b.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><BroadsoftDocument protocol=\"OCI\" xmlns=\"C\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><sessionId xmlns=\"\">000413AABBCC,",
                    0),
            0u)
      << b;
  EXPECT_NE(b.find("<command xsi:type=\"AuthenticationRequest\" xmlns=\"\"><userId>alice@example.com</userId>"
                   "</command></BroadsoftDocument>"),
            std::string::npos);
  search(ContactSearchType::Like, "Smi");  // still logging in: a second session starts
  EXPECT_NE(next().find("RSETUP"), std::string::npos);
  EXPECT_NE(next().find("AuthenticationRequest"), std::string::npos);

  std::string login = log_in();
  // md5("n0nce:" + sha1_hex("secret"))
  EXPECT_NE(login.find("<userId>alice@example.com</userId><signedPassword>1907e4bef28c6553a6270e27078b6f5e"
                       "</signedPassword>"),
            std::string::npos)
      << login;
  // The lookup carries the text of the second search, "Smi", as the start of a last name.
  std::string lookup = body(next());
  EXPECT_NE(lookup.find("xsi:type=\"UserPhoneDirectoryGetListRequest\" xmlns=\"\"><userId>alice@example.com</userId>"
                        "<includeCommonPhoneList>true</includeCommonPhoneList><responseSizeLimit>50</responseSizeLimit>"
                        "<searchCriteriaUserLastName><mode>Starts With</mode><value>Smi</value>"
                        "<isCaseInsensitive>true</isCaseInsensitive></searchCriteriaUserLastName></command>"),
            std::string::npos)
      << lookup;
  // The first text, "Sm", was replaced and not queued: nothing more arrives within 100 ms.
  EXPECT_EQ(next(100), "");
  EXPECT_EQ(the_phone->ocip.is_connected(), 1);
}

TEST_F(Ocip, DirectoryRowsBecomeContactsWhenTheResponseIsComplete) {
  search(ContactSearchType::T9, "");
  log_in();
  std::string lookup = body(next());
  EXPECT_EQ(lookup.find("searchCriteriaUserLastName"), std::string::npos);
  // Four rows: two ordinary ones, one with three columns and one without a name. Three contacts
  // should come out, as a missing column drops the row but a missing name does not.
  std::string whole = directory(row("Lee, Ann", "100", "", "0170") + row("Kent", "", "1234", "") +
                                "<row><col>Three</col><col>1</col><col>2</col></row>" + row("", "5", "", "")) +
                      "trailing";
  // The cut falls inside the first row tag, after "<ro". The next 40 bytes start with "w>" and end
  // right after the opening tag of the office column, so the client has to join the parts before
  // it parses them.
  const size_t cut = whole.find("<row>") + 3;
  deliver(whole.substr(0, cut));
  deliver(whole.substr(cut, 40));  // no marker in this part
  EXPECT_EQ(found::calls, 0);
  deliver(whole.substr(cut + 40));
  ASSERT_EQ(found::calls, 1);
  ASSERT_EQ(found::last.count(), 3);  // the three-column row is skipped
  const Contact& ann = *found::last.at(0);
  // Returns "-" when the contact has no such detail, so that a detail with an empty value can be
  // told apart.
  auto value = [](const Contact& c, int cat, int sub) {
    list<ContactDetail> d = c.GetDetails(cat, sub);
    return d.empty() ? std::string("-") : S(d.front().GetValue());
  };
  EXPECT_EQ(value(ann, DetailCategory::Name, NameSubCategory::DisplayName), "Lee, Ann");
  // The display name is split at the comma and the space behind it stays with the first name.
  // Kent, without a comma, becomes the last name with an empty first name.
  EXPECT_EQ(value(ann, DetailCategory::Name, NameSubCategory::FirstName), " Ann");
  EXPECT_EQ(value(ann, DetailCategory::Name, NameSubCategory::LastName), "Lee");
  EXPECT_EQ(value(ann, DetailCategory::PhoneNumber, NumberSubCategory::Home), "100");
  EXPECT_EQ(value(ann, DetailCategory::PhoneNumber, NumberSubCategory::Mobile), "0170");
  const Contact& kent = *found::last.at(1);
  EXPECT_EQ(value(kent, DetailCategory::Name, NameSubCategory::FirstName), "");
  EXPECT_EQ(value(kent, DetailCategory::Name, NameSubCategory::LastName), "Kent");
  // Empty columns add no detail, so of the three number columns only the office one is left.
  EXPECT_EQ(kent.GetDetails(DetailCategory::PhoneNumber).count(), 1);
  EXPECT_EQ(value(kent, DetailCategory::PhoneNumber, NumberSubCategory::Office), "1234");
  // The 5 in this row's home column is dropped along with the missing name.
  EXPECT_EQ(found::last.at(2)->DetailCount(), 0);  // no name: a contact without details
  EXPECT_TRUE(logged("Bad directory entry: missing Name."));
  EXPECT_EQ(manager().GetContactCount(), 3);
  EXPECT_EQ(manager().DeleteContact(ann.id()), ContactAccessResult::ErrorNotSupportedByManager);

  // The trailing bytes went with the response: the next one starts clean.
  search(ContactSearchType::Like, "K");
  next();
  deliver(directory(row("Kent", "", "1", "")));
  EXPECT_EQ(found::calls, 2);
  EXPECT_EQ(found::last.count(), 1);
}

TEST_F(Ocip, RowLimitCountsSkippedRowsAndOtherTypesAreRefused) {
  the_phone->set.set_value(sid::ocip_max_hits, "2", true);
  search(ContactSearchType::Like, "x");
  log_in();
  next();
  // With a limit of 2, the short row a uses up the first place and B the second. C is not read, so
  // one contact is left.
  deliver(directory("<row><col>a</col></row>" + row("B", "1", "", "") + row("C", "2", "", "")));
  ASSERT_EQ(found::calls, 1);
  EXPECT_EQ(found::last.count(), 1);
  EXPECT_EQ(search(ContactSearchType::ExpandGroup, "x"), ContactAccessResult::ErrorInvalidArgument);
  // The refused search leaves the manager empty; the contact found before it is gone as well.
  EXPECT_EQ(manager().GetContactCount(), 0);
  the_phone->set.set_value(sid::ocip_server, "", true);
  EXPECT_EQ(search(ContactSearchType::Like, "x"), ContactAccessResult::ErrorNotInitialized);
}

TEST_F(Ocip, ValuesAreEscapedAndCloseLogsOffFirst) {
  the_phone->set.set_value(sid::ocip_username, "a<b&c", true);
  // The text tries to close its own element. Its angle brackets must arrive escaped, while the
  // apostrophe goes through unchanged.
  search(ContactSearchType::Like, "O'Neil</value>");
  EXPECT_NE(next().find("RSETUP"), std::string::npos);
  EXPECT_NE(body(next()).find("<userId>a&lt;b&amp;c</userId>"), std::string::npos);
  log_in();
  std::string lookup = body(next());
  EXPECT_NE(lookup.find("<value>O'Neil&lt;/value&gt;</value>"), std::string::npos) << lookup;

  // When logged in, the logout has to be sent ahead of the tunnel close, since nothing can reach
  // the server afterwards.
  the_phone->ocip.close();
  EXPECT_NE(body(next()).find("xsi:type=\"LogoutRequest\""), std::string::npos);
  EXPECT_EQ(next().rfind("TUNNEL TCP CLOSE LPCP/1.1\r\nName: OCIP0 1\r\nContent-Length: 0\r\nCSeq: ", 0), 0u);
  EXPECT_EQ(the_phone->ocip.is_connected(), 0);
  the_phone->ocip.close();  // not logged in: only the tunnel close
  EXPECT_EQ(next().rfind("TUNNEL TCP CLOSE", 0), 0u);
  EXPECT_EQ(next(100), "");
}

TEST_F(Ocip, FailedLoginPromptsAndOtherErrorsAreShown) {
  search(ContactSearchType::Like, "x");
  next();
  next();
  // No login answer has come yet, so an error at this point counts as a failed login and ends the
  // session.
  deliver(doc("ErrorResponse", "<summary>Invalid password</summary>"));
  EXPECT_TRUE(logged("OCI-P Login failed!"));
  EXPECT_EQ(the_phone->ocip.is_connected(), 0);
  // The same kind of response outside a login is reported with its summary instead.
  deliver(doc("ErrorResponse", "<summary>Server busy</summary>"));
  EXPECT_TRUE(logged("OCI-P Error Response: summary: Server busy"));
  deliver(doc("SuccessResponse", ""));  // changes nothing
  // The failed login opened the credential prompt: only its screen and key-tone reports follow.
  std::string rest = next(100);
  while (rest.rfind("STATE ", 0) == 0 || rest.rfind("PLAY_LOCAL_DTMF ", 0) == 0) rest = next(100);
  EXPECT_EQ(rest, "");
}

TEST_F(Ocip, PartialResponsesAreBoundedAndClearedByClose) {
  search(ContactSearchType::Like, "x");
  log_in();
  next();
  // The first 200 bytes end before the row and the closing tags, so the client is left with an
  // unfinished document.
  deliver(directory(row("Lost", "1", "", "")).substr(0, 200));
  // Closing must discard that unfinished part, or the next response would be appended to it.
  the_phone->ocip.close();
  search(ContactSearchType::Like, "x");
  log_in();
  deliver(directory(row("Kept", "1", "", "")));
  ASSERT_EQ(found::calls, 1);
  ASSERT_EQ(found::last.count(), 1);

  search(ContactSearchType::Like, "y");
  deliver(directory("").substr(0, 200));
  std::string filler(60000, 'x');
  // Sends one chunk more than fit whole into the cap, so the total passes kMaxResponse whatever
  // its value.
  for (int sent = 0; sent <= ocip_client::kMaxResponse; sent += 60000) deliver(filler);  // over the cap: dropped
  EXPECT_TRUE(logged("OCI-P response too large, dropped"));
  deliver(directory(row("Fresh", "2", "", "")));
  // The dropped response caused no callback, and the one after it was read from a clean start.
  EXPECT_EQ(found::calls, 2);
  EXPECT_EQ(found::last.count(), 1);
}

TEST_F(Ocip, ConfiguredWhenAnyIdentityUsesBroadSoft) {
  EXPECT_FALSE(the_phone->ocip.is_configured());
  // Index 7 shows that the check looks beyond the first identity.
  the_phone->set.set_array_value(aid::user_server_type, 7, "BroadSoft", true);
  EXPECT_TRUE(the_phone->ocip.is_configured());
}

// The scripted server: one request document at a time.
struct ocip_server {
  static inline std::string received;
  static inline bool login_ok = false;
  static inline int directory_requests = 0;

  // Requests may arrive in parts or several at a time. The bytes are gathered in received, and the
  // socket's buffer is emptied so that they are not seen twice.
  static void on_data(TplSocket* s, str* data) {
    received += std::string(data->view());
    *data = str();
    size_t end;
    while ((end = received.find("</BroadsoftDocument>")) != std::string::npos) {
      // 20 is the length of the closing tag, so the request is cut right behind it and the rest
      // waits for more data.
      std::string request = received.substr(0, end + 20);
      received.erase(0, end + 20);
      answer(s, request);
    }
  }
  static void answer(TplSocket* s, const std::string& request) {
    auto send = [s](const std::string& text) { s->send(str(std::string_view(text))); };
    // The quotes are part of the search, so a type matches as a whole and not as a piece of a
    // longer name.
    if (request.find("\"AuthenticationRequest\"") != std::string::npos) {
      send(doc("AuthenticationResponse", "<userId>alice</userId><nonce>n0nce</nonce>"));
    } else if (request.find("\"LoginRequest13mp10\"") != std::string::npos) {
      // md5("n0nce:" + sha1_hex("secret"))
      login_ok = request.find("<signedPassword>1907e4bef28c6553a6270e27078b6f5e</signedPassword>") != std::string::npos;
      send(login_ok ? doc("LoginResponse13mp10", "") : doc("ErrorResponse", "<summary>login</summary>"));
    } else if (request.find("\"UserPhoneDirectoryGetListRequest\"") != std::string::npos) {
      ++directory_requests;
      std::string whole = doc("UserPhoneDirectoryGetListResponse",
                                   "<directoryTable><colHeading>Name</colHeading>"
                                   "<row><col>Smith, Jo</col><col></col><col>2001</col><col>0171</col></row>"
                                   "<row><col>Smythe</col><col>3003</col><col></col><col></col></row>"
                                   "</directoryTable>");
      // The first half ends in the middle of the document, so the client must wait for the second
      // before it reports anything.
      send(whole.substr(0, whole.size() / 2));
      send(whole.substr(whole.size() / 2));
    }
  }
  static int on_event(TplSocket*, const TplAddress*) { return 1; }
};

class OcipThroughLid : public ::testing::Test {
 protected:
  void SetUp() override {
    // <build>/tests/contacts/test_contacts: lid is <build>/lid/lid.
    char self[4096];
    // readlink() does not terminate the buffer, so the path is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string lid_path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    // Removes three path components, which leads from the test program up to the build directory.
    for (int i = 0; i < 3 && lid_path.find('/') != std::string::npos; ++i) lid_path.erase(lid_path.rfind('/'));
    lid_path += "/lid/lid";
    // Skipping leaves server_ null, and TearDown() uses that to see that there is nothing to undo.
    if (access(lid_path.c_str(), X_OK) != 0) GTEST_SKIP() << "no lid next to this test";
    found::calls = 0;
    found::last.clear();
    char tmpl[] = "/tmp/ociptest.XXXXXX";
    // mkdtemp() writes the final name into its argument, so the template has to be a writable
    // array.
    root_ = mkdtemp(tmpl);
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    // The directory must exist before the settings file is written, as opening a stream does not
    // create it.
    mkdir((root_ + "/qeltconfig").c_str(), 0755);
    // lid reports an address, so the phone would start plug-and-play; its
    // timer must not run into the test's end.
    std::ofstream(root_ + "/qeltconfig/config.xml")
        << "<phone-settings e=\"2\"><pnp_config perm=\"\">off</pnp_config></phone-settings>";
    const std::string stub = root_ + "/phoneapp-stub";
    std::ofstream(stub) << "#!/bin/sh\nexec sleep 600\n";
    chmod(stub.c_str(), 0755);

    server_ = new TplSocket(&ocip_server::on_data, &ocip_server::on_event);
    server_port_ = spare_tcp_port();
    TplAddress local;
    ASSERT_TRUE(local.setByKey(str(std::string_view("tcp:127.0.0.1:" + std::to_string(server_port_)))));
    ASSERT_TRUE(server_->listen(local));

    const int lpcp_port = spare_tcp_port();
    // The listener has to be open before lid starts, because lid is the side that connects.
    ASSERT_TRUE(open_lpcp_listener(lpcp_port));
    // The phone runs in this process, not in lid's stub: --host has lid
    // take it as its peer.
    ASSERT_TRUE(lid_.start({lid_path, "--port", std::to_string(lpcp_port), "--host", "127.0.0.1", "--phoneapp", stub}));
    // Once lid has connected, the_phone is set. The test body uses it without a check, so the
    // setup must not go on without it.
    ASSERT_TRUE(spin([] { return the_phone != nullptr; }, 15000)) << "lid did not connect";
  }
  void TearDown() override {
    if (server_ == nullptr) return;
    // lid goes first: losing the link makes the phone disappear, and the wait lets that happen
    // before the listener and the server are taken down.
    lid_.stop(SIGTERM);
    spin([] { return the_phone == nullptr; }, 5000);
    if (lpcp_listener != nullptr) {
      TplSocket* l = lpcp_listener;
      lpcp_listener = nullptr;
      l->disconnect(true);
      l->deleteLater();
    }
    server_->disconnect(true);
    server_->deleteLater();
    // Runs the event loop a little longer so that the deferred deletions can take place.
    spin([] { return false; }, 50);
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }

  std::string root_;
  TplSocket* server_ = nullptr;
  int server_port_ = 0;
  peer_process lid_;
};

TEST_F(OcipThroughLid, LoginAndDirectorySearch) {
  settings& set = the_phone->set;
  set.set_value(sid::ocip_server, "127.0.0.1", true);
  set.set_value(sid::ocip_port, std::to_string(server_port_).c_str(), true);
  set.set_value(sid::ocip_username, "alice", true);
  set.set_value(sid::ocip_password, "secret", true);
  set.set_value(sid::ocip_max_hits, "50", true);
  auto& manager = static_cast<ContactManagerOcip&>(the_phone->contacts.GetManager(ManagerId(ContactManagers::Ocip, 1)));
  unsigned started = 0;
  ASSERT_EQ(manager.Search(ContactSearchType::Like, "Sm", &found::on_done, started), ContactAccessResult::AllGood);
  // The wait also ends when the phone is gone, so a lost lid fails the test without using up the
  // ten seconds.
  ASSERT_TRUE(spin([] { return found::calls > 0 || the_phone == nullptr; }, 10000));
  EXPECT_TRUE(ocip_server::login_ok);
  EXPECT_EQ(ocip_server::directory_requests, 1);
  ASSERT_EQ(found::calls, 1);
  ASSERT_EQ(found::last.count(), 2);
  list<ContactDetail> office = found::last.at(0)->GetDetails(DetailCategory::PhoneNumber, NumberSubCategory::Office);
  ASSERT_EQ(office.count(), 1);
  EXPECT_EQ(std::string(office.front().GetValue().view()), "2001");
  list<ContactDetail> last = found::last.at(1)->GetDetails(DetailCategory::Name, NameSubCategory::LastName);
  ASSERT_EQ(last.count(), 1);
  // A name without a comma is taken as the last name as a whole.
  EXPECT_EQ(std::string(last.front().GetValue().view()), "Smythe");
  EXPECT_EQ(the_phone->ocip.is_connected(), 1);
}

}  // namespace
