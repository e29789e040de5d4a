// The XCAP phone-book client: a round trip against the XCAP store of
// http_peer.py (Digest, ETag, If-Match), and its timing and identity rules
// with the answers handed in directly.

#include <memory>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "core/clock.h"
#include "core/encode.h"
#include "webclient/xcapclient.h"

namespace {

// A stand-in for the phone book's exchanger: counts "<entry" elements, has
// errors when the document says "broken", and changes the document once
// when asked to.
struct fake_book : xcap_phone_book {
  static bool& change_next() {
    static bool flag = false;
    return flag;
  }
  static list<str>& deleted() {
    static list<str> ids;
    return ids;
  }
  static void (*&on_change())() {
    static void (*hook)() = nullptr;
    return hook;
  }
  explicit fake_book(const str& xml) : xml_(xml) {}
  int CountEntries() override {
    int n = 0;
    for (int pos = 0, at = 0; (at = xml_.find("<entry", true, pos)) >= 0; pos += at + 1) ++n;
    return n;
  }
  bool HasParseErrors() override { return xml_.contains("broken", true); }
  void DeleteLocallyDeleted(const list<str>& ids) override { deleted() = ids; }
  str GetXml() override {
    if (!change_next()) return str();
    change_next() = false;
    if (on_change() != nullptr) on_change()();
    return xml_.replace_first("</list>", "<entry uri=\"sip:new@example.com\"/></list>");
  }
  static int& opened() {
    static int n = 0;
    return n;
  }
  static std::unique_ptr<xcap_phone_book> open(const str& xml) {
    ++opened();
    return std::make_unique<fake_book>(xml);
  }
  str xml_;
};

int marks_cleared = 0;
int books_cleared = 0;
// The marks go with the local changes: the book has nothing more to write.
void clear_marks() {
  ++marks_cleared;
  fake_book::change_next() = false;
}
void clear_book(bool) { ++books_cleared; }
bool registered(int) { return true; }

class XcapTest : public WebClientTest {
 protected:
  void SetUp() override {
    WebClientTest::SetUp();
    fake_book::change_next() = false;
    fake_book::deleted().clear();
    fake_book::on_change() = nullptr;
    marks_cleared = books_cleared = 0;
    store->set_array_value(aid::user_name, 1, "bob");
    store->set_array_value(aid::user_host, 1, "example.com");
    store->set_array_value(aid::user_pass, 1, "xcap-pw");
    store->set_array_value(aid::user_server_type, 1, "bria");
    store->set_value(sid::active_line, "1");
    store->set_value(sid::xcap_via_tls, "off");
    store->set_value(sid::xcap_server_name, "127.0.0.1");
    xcap = std::make_unique<XcapClient>();
    xl.store = store.get();
    xl.open_document = &fake_book::open;
    xl.clear_marks = &clear_marks;
    xl.clear_phone_book = &clear_book;
    xl.identity_registered = &registered;
    xcap->set_links(xl);
  }
  void TearDown() override {
    xcap.reset();
    clock_set_manual(false);
    WebClientTest::TearDown();
  }
  // The answer to the GET of the current document.
  void answer_get(int code, const str& body, const str& etag = str()) {
    str headers = str::format("HTTP/1.1 %d X\r\n", code) + (etag.empty() ? str() : "ETag: " + etag + "\r\n") + "\r\n";
    xcap->TbookSyncOnReceiveDirectory(xcap->DocumentUri(), headers, code, body);
  }
  // The path of the document, from a client that sends nothing.
  str document_path() {
    XcapClient probe;
    xcap_links quiet = xl;
    quiet.web = nullptr;
    probe.set_links(quiet);
    probe.RegistrationConfirmed(0);
    return "/" + probe.DocumentUri().GetPathQuery();
  }
  void seed(const str& path, const char* etag) {
    http_peer::get().process().send_line(std::string("DOC ") + path.c_str() + " " + etag + " " + kDocument);
    ASSERT_EQ(http_peer::get().process().line(), "OK");
  }
  static constexpr const char* kDocument =
      "<resource-lists><list name=\"Contact List\"><entry uri=\"sip:ann@example.com\"/></list></resource-lists>";
  std::unique_ptr<XcapClient> xcap;
  xcap_links xl;
};

TEST_F(XcapTest, DocumentUriOfTheDefaults) {
  store->set_value(sid::xcap_via_tls, "on");
  store->set_value(sid::xcap_server_name, "xcap.example.com");
  xcap->RegistrationConfirmed(0);
  WebUri uri = xcap->DocumentUri();
  EXPECT_EQ(uri.ToString().view(),
            "https://sip%3abob%40example.com:xcap-pw@xcap.example.com:8080/services/resource-lists/users/"
            "sip%3abob%40example.com/contacts-resource-list.xml");
  EXPECT_EQ(uri.GetUser(true).view(), "sip:bob@example.com");
  EXPECT_TRUE(xcap->IsActive());
  EXPECT_TRUE(xcap->Syncing());
  EXPECT_EQ(books_cleared, 1);
}

TEST_F(XcapTest, RoundTripWithIfMatchAgainstTheServer) {
  http_peer& peer = http_peer::get();
  ASSERT_NE(peer.port(), 0);
  store->set_value(sid::xcap_server_port, str(peer.port(), 0));
  xl.web = client.get();
  xcap->set_links(xl);
  str path = document_path();
  seed(path, "\"e0\"");

  // GET, a merge that changes the document, PUT with If-Match, GET again,
  // and an unchanged merge ends the sync.
  fake_book::change_next() = true;
  xcap->RegistrationConfirmed(0);
  ASSERT_TRUE(spin([&] { return !xcap->Syncing(); }, 8000));
  EXPECT_EQ(xcap->Etag().view(), "\"e1\"");
  EXPECT_EQ(marks_cleared, 1);

  peer.process().send_line("PUTS");
  EXPECT_EQ(peer.process().line(), std::string("PUT 200 \"e0\" ") + path.c_str());
  EXPECT_EQ(peer.process().line(), "END");
  peer.process().send_line(std::string("GETDOC ") + path.c_str());
  std::string stored = peer.process().line();
  ASSERT_EQ(stored.rfind("DOC \"e1\" ", 0), 0u) << stored;
  str body = hex_decode(str(stored.substr(9).c_str()));
  EXPECT_TRUE(body.contains("sip:new@example.com", true));
  // The password never shows in the log.
  for (int i = 0; i < log_line_count(); ++i) EXPECT_FALSE(log_get_line(i).contains("xcap-pw", true));
}

// Someone else changes the document between the phone's GET and PUT: the
// server refuses the stale PUT (412), the local changes stay marked, a
// fresh GET follows at once and its merge writes them again with the new
// ETag; a second refusal in a row waits.
TEST_F(XcapTest, StaleEtagKeepsTheChangesForAFreshMerge) {
  http_peer& peer = http_peer::get();
  store->set_value(sid::xcap_server_port, str(peer.port(), 0));
  store->set_array_value(aid::user_name, 1, "carol");
  xl.web = client.get();
  xcap->set_links(xl);
  str path = document_path();
  seed(path, "\"s0\"");
  static std::string doc_command;
  static bool others_changed;
  doc_command = std::string("DOC ") + path.c_str() + " \"s9\" " + kDocument;
  others_changed = false;
  // While the marks stay, every merge writes the local changes.
  fake_book::on_change() = [] {
    if (!others_changed) {
      http_peer::get().process().send_line(doc_command);
      http_peer::get().process().line();
      others_changed = true;
    }
    fake_book::change_next() = true;
  };
  fake_book::change_next() = true;
  xcap->RegistrationConfirmed(0);
  ASSERT_TRUE(spin([&] { return !xcap->Syncing(); }, 8000));
  EXPECT_TRUE(logged("refused modifictions to the contact list with error code: 412"));
  EXPECT_EQ(marks_cleared, 1);
  peer.process().send_line("PUTS");
  std::vector<std::string> puts;
  const std::string tail = path.c_str();
  for (std::string line = peer.process().line(); line != "END"; line = peer.process().line())
    if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      puts.push_back(line.substr(0, line.size() - tail.size()));
  EXPECT_EQ(puts, (std::vector<std::string>{"PUT 412 \"s0\" ", "PUT 200 \"s9\" "}));
}

// The merge's own change of the phone book is stored as the phone book's
// changes are, which tells the client again: that starts no new GET.
TEST_F(XcapTest, TheMergesOwnChangeStartsNoSync) {
  static XcapClient* client;
  client = xcap.get();
  xl.phone_book_changed = [] { client->TbookChanged(); };
  xcap->set_links(xl);
  xcap->RegistrationConfirmed(0);
  answer_get(200, kDocument, "\"m1\"");
  EXPECT_FALSE(xcap->Syncing());
  // A change of the user's starts one.
  xcap->TbookChanged();
  EXPECT_TRUE(xcap->Syncing());
}

// A refused PUT keeps the marks. A stale one is fetched and merged again
// at once; a second refusal in a row, and any other refusal, waits.
TEST_F(XcapTest, RefusedPutsKeepTheMarks) {
  xcap->RegistrationConfirmed(0);
  const WebUri uri = xcap->DocumentUri();
  xcap->OnPutResponse(uri, "HTTP/1.1 412 X\r\n\r\n", 412, "stale");
  EXPECT_EQ(xcap->ResyncDelayMs(), -1);
  xcap->OnPutResponse(uri, "HTTP/1.1 412 X\r\n\r\n", 412, "stale");
  EXPECT_EQ(xcap->ResyncDelayMs(), 7200 / 6 * 1000);
  xcap->OnPutResponse(uri, "HTTP/1.1 403 X\r\n\r\n", 403, "no");
  EXPECT_EQ(xcap->ResyncDelayMs(), 7200 / 3 * 1000);
  EXPECT_EQ(marks_cleared, 0);
  xcap->OnPutResponse(uri, "HTTP/1.1 200 X\r\nETag: \"n1\"\r\n\r\n", 200, "");
  EXPECT_EQ(marks_cleared, 1);
  EXPECT_EQ(xcap->Etag().view(), "\"n1\"");
}

TEST_F(XcapTest, FailedGetsBackOffAndDocumentLimits) {
  xcap->RegistrationConfirmed(0);
  const int expected_s[] = {1200, 2400, 3600, 1200};
  for (int s : expected_s) {
    answer_get(404, "not found");
    EXPECT_EQ(xcap->ResyncDelayMs(), s * 1000);
  }
  store->set_value(sid::xcap_tbook_sync_interval, "0");
  answer_get(404, "not found");
  EXPECT_EQ(xcap->ResyncDelayMs(), 7200 * 1000);

  store->set_value(sid::xcap_tbook_sync_interval, "7200");
  str many = "<resource-lists><list>";
  for (int i = 0; i < 201; ++i) many += "<entry/>";
  answer_get(200, many + "</list></resource-lists>", "\"big\"");
  EXPECT_TRUE(xcap->IsTooBig());
  EXPECT_TRUE(xcap->Syncing());
  answer_get(200, str("<resource-lists><list>") + str::join(list<str>(200, str("<entry/>")), str()) + "</list>", "\"ok\"");
  EXPECT_FALSE(xcap->IsTooBig());
  EXPECT_FALSE(xcap->Syncing()) << "an unchanged merge ends the sync";
  EXPECT_EQ(xcap->Etag().view(), "\"ok\"");

  answer_get(200, "<broken", "\"b\"");
  EXPECT_EQ(xcap->ResyncDelayMs(), 1000);

  // 100,000 entries are too big before anything parses them; 200 entries
  // of 2 KB each are merged.
  str huge = "<resource-lists><list>";
  for (int i = 0; i < 100000; ++i) huge += "<entry uri=\"sip:contact@example.com\"/>";
  fake_book::opened() = 0;
  answer_get(200, huge + "</list></resource-lists>", "\"huge\"");
  EXPECT_TRUE(xcap->IsTooBig());
  EXPECT_EQ(fake_book::opened(), 0);
  const str full_entry = "<entry>" + str('n', 2000) + "</entry>";
  answer_get(200, "<resource-lists><list>" + str::join(list<str>(200, full_entry), str()) + "</list></resource-lists>",
             "\"full\"");
  EXPECT_FALSE(xcap->IsTooBig());
  EXPECT_EQ(fake_book::opened(), 1);
}

TEST_F(XcapTest, NotifiesDeletionsAndIdentityChanges) {
  clock_set_manual(true);
  xcap->RegistrationConfirmed(0);
  answer_get(200, kDocument, "\"AbC\"");
  ASSERT_FALSE(xcap->Syncing());
  xcap->OnNotify("\"abc\"", 0);  // the same ETag in another case
  EXPECT_FALSE(xcap->Syncing());
  xcap->OnNotify("\"other\"", 0);
  EXPECT_TRUE(xcap->Syncing());

  // A deletion during a sync is remembered and handed to the next merge.
  xcap->DeleteEntry("id-7");
  answer_get(200, kDocument, "\"n\"");
  EXPECT_EQ(fake_book::deleted().count(), 1);
  EXPECT_EQ(fake_book::deleted().front().view(), "id-7");

  // Away from "bria": one second later the client lets the identity go.
  store->set_array_value(aid::user_server_type, 2, "default");
  int before = books_cleared;
  xcap->ActiveIdentityChanged(1);
  clock_advance_ms(999);
  timeout::runDue();
  EXPECT_EQ(xcap->Identity(), 0);
  clock_advance_ms(1);
  timeout::runDue();
  EXPECT_EQ(xcap->Identity(), -1);
  EXPECT_EQ(books_cleared, before + 1);
  EXPECT_FALSE(xcap->IsActive());
}

}  // namespace
