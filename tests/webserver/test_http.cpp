// Requests over real connections: framing, pages and files, downloads and
// their rights, login with Basic and Digest, the login block, forms.

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/encode.h"
#include "core/text_util.h"
#include "crypto/digest.h"
#include "web_fixture.h"
#include "webserver/web_files.h"
#include "webserver/web_slots.h"

namespace {

// The Authorization header answering a Digest challenge.
std::string digest(const std::string& challenge, const char* user, const char* password, const char* uri,
                   const char* nc = "00000001", const char* method = "GET") {
  // The header value starts with "Digest ", seven characters, so substr(7) leaves the bare
  // parameter list that list_param_value searches.
  str params = str(header_of(challenge, "WWW-Authenticate").c_str()).substr(7);
  str realm = list_param_value(params, str("realm"));
  str nonce = list_param_value(params, str("nonce"));
  str opaque = list_param_value(params, str("opaque"));
  // The response hashes the method, uri, nonce count and client nonce, so the values passed here
  // must be the ones written into the header below. A caller that sends something other than GET
  // has to pass its method, or the server computes a different hash.
  str response = md5_digest_response(nonce, str(user), realm, str(password), str(method), str(uri), str("auth"),
                                     str(nc), str("0a4f113b"));
  // In this format %S takes a plain C string and %s the address of a str. The result of c_str() is
  // copied into the returned std::string before the temporary str is destroyed.
  return str::format("Authorization: Digest username=\"%S\", realm=\"%s\", nonce=\"%s\", uri=\"%S\", qop=auth, "
                     "nc=%S, cnonce=\"0a4f113b\", response=\"%s\", opaque=\"%s\"\r\n",
                     user, &realm, &nonce, uri, nc, &response, &opaque)
      .c_str();
}

}  // namespace

class http_test : public web_test {
 protected:
  void SetUp() override {
    web_test::SetUp();
    page("index.htm", "<html>line <?ssi line?></html>");
    page("login_failed.htm", "<html>blocked <?ssi qelt_ip_blocked?></html>");
    page("style.css", "body{}");
    listen();
  }
};

// Covers the plain GET path: "/" is answered with index.htm, the content type follows from the
// file's extension, and each kind of refusal has its own status.
TEST_F(http_test, PagesFilesAndRefusals) {
  std::string r = get("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok");
  EXPECT_EQ(header_of(r, "Content-Type"), "text/html");
  EXPECT_EQ(body_of(r), "<html>line 0</html>");
  r = get("GET /style.css HTTP/1.0\r\n\r\n");
  EXPECT_EQ(header_of(r, "Content-Type"), "text/css");
  std::string modified = header_of(r, "Last-Modified");
  // If the header were missing, size() - 4 would wrap to a huge position and substr would throw,
  // so the test fails here rather than going on with an empty date.
  EXPECT_EQ(modified.substr(modified.size() - 4), " GMT");
  // If-Modified-Since is compared with the file's date.
  EXPECT_EQ(status_of(get("GET /style.css HTTP/1.0\r\nIf-Modified-Since: " + modified + "\r\n\r\n")),
            "HTTP/1.1 304 Not Modified");
  // The style sheet was written during this test, so a date in 2000 is older than the file and the
  // whole file is sent.
  EXPECT_EQ(status_of(get("GET /style.css HTTP/1.0\r\nIf-Modified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\n\r\n")),
            "HTTP/1.1 200 Ok");
  r = get("GET /nothere.htm HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 404 Not Found");
  // The message names the path as the phone sees it, without the test's root folder in front.
  EXPECT_NE(body_of(r).find("File /mnt/html/nothere.htm not found"), std::string::npos);
  // The file exists, so the 415 comes from its extension and not from a failed lookup.
  page("notes.txt", "x");
  EXPECT_EQ(status_of(get("GET /notes.txt HTTP/1.0\r\n\r\n")), "HTTP/1.1 415 Unsupported Media Type");
  // The target of the climbing paths really exists two levels above /mnt/html, so a 404 means that
  // the path was refused and not that there was nothing to find. The loop tries the dots written
  // out, the dots escaped as %2e, and a slash hidden as %2f.
  write_root_file("/qeltconfig/config.xml", str("<settings/>"));
  for (const char* t : {"/../../qeltconfig/config.xml", "/%2e%2e/%2e%2e/qeltconfig/config.xml", "/a/..%2fb.htm"})
    EXPECT_EQ(status_of(get(std::string("GET ") + t + " HTTP/1.0\r\n\r\n")), "HTTP/1.1 404 Not Found") << t;
  r = get("HEAD / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 501 Not Implemented");
  // No dummy.htm was written, yet the body is empty instead of carrying the "not found" text that
  // other missing pages get.
  EXPECT_EQ(body_of(get("GET /dummy.htm HTTP/1.0\r\n\r\n")), "");
}

// Both requests go out in one send, so the server has to keep the bytes after the first header
// block and answer them next, in order. Each call of response() takes one answer off the
// connection.
TEST_F(http_test, PipelinedRequestsAreEachAnsweredOnOneConnection) {
  http_client c;
  ASSERT_TRUE(c.connect_to(port_));
  c.send_text("GET /style.css HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(body_of(c.response()), "body{}");
  EXPECT_EQ(body_of(c.response()), "<html>line 0</html>");
  // HTTP/1.1 stays open; "Connection: close" ends it after the answer.
  c.send_text("GET /style.css HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(body_of(c.response()), "body{}");
  EXPECT_TRUE(c.closed_by_server());
  http_client old;
  ASSERT_TRUE(old.connect_to(port_));
  // An HTTP/1.0 request without a Connection header gets the opposite default: the server closes
  // after the answer.
  old.send_text("GET /style.css HTTP/1.0\r\n\r\n");
  old.response();
  EXPECT_TRUE(old.closed_by_server());
}

// A request's body is the Content-Length bytes after its header block,
// however the bytes arrive: nothing is answered while it is short, and
// the bytes after it (blank lines, the next request) are the next request.
TEST_F(http_test, BodiesAreFramedByTheirLengthAsTheyArrive) {
  // Every case holds the same two requests, first the style sheet with a body or a zero length,
  // then the index page, cut at different places. In the last case the cuts fall inside the
  // header's name, inside the blank line and inside the body: "xy" and the "z" of the next piece
  // make up the 3 bytes, and "GET" begins the second request. Names in lower case, a missing space
  // and extra spaces around the length must not matter.
  struct {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"whole", {"GET /style.css HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdeGET / HTTP/1.1\r\n\r\n"}},
      {"body in pieces",
       {"GET /style.css HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", "cd", "e\r\nGET / HTTP/1.1\r\n\r\n"}},
      {"length 0", {"\r\nGET /style.css HTTP/1.1\r\ncontent-length:0\r\n\r\nGET / HTTP/1.1\r\n\r\n"}},
      {"header block in pieces",
       {"GET /style.css HTTP/1.1\r\nContent-Le", "ngth:  3 \r\n\r", "\nxy", "zGET / HTTP/1.1\r\n\r\n"}},
  };
  for (const auto& c : cases) {
    http_client client;
    ASSERT_TRUE(client.connect_to(port_));
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      ASSERT_TRUE(client.send_text(c.pieces[i])) << c.name;
      if (i + 1 == c.pieces.size()) break;
      // The piece is in and waits for the rest: no answer yet.
      bool waiting = false;
      // Bytes left in a server socket's receive buffer show that the server has read them but not
      // yet used them up as a request. The loop is bounded, so a server that never gets there
      // fails the check below instead of hanging the test.
      for (int k = 0; k < 500 && !waiting; ++k) {
        EventLoop::pass(2);
        for (TplSocket* s : webserver::http_connections) waiting = waiting || s->receiveBufferLength() > 0;
      }
      EXPECT_TRUE(waiting) << c.name;
      EXPECT_FALSE(client.closed_now()) << c.name;
    }
    const std::string first = client.response();
    EXPECT_EQ(status_of(first), "HTTP/1.1 200 Ok") << c.name;
    EXPECT_EQ(body_of(first), "body{}") << c.name;
    EXPECT_EQ(body_of(client.response()), "<html>line 0</html>") << c.name;
  }
}

// Two different Content-Length headers leave the body's end unknown: the
// request is refused and the connection closed, so the bytes after the
// shorter length are never taken for a request of their own. The same
// length given twice is one length.
TEST_F(http_test, DifferentContentLengthsAreRefused) {
  // The inner request is 27 bytes long. Read with length 0 it would be a second request, read with
  // length 27 it is the body of the POST, and two readers that choose differently would disagree
  // on what was asked.
  const std::string smuggled = "GET /style.css HTTP/1.1\r\n\r\n";
  const std::string two = "POST /index.htm HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: " +
                          std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled;
  http_client client;
  ASSERT_TRUE(client.connect_to(port_));
  ASSERT_TRUE(client.send_text(two));
  const std::string r = client.response();
  EXPECT_EQ(status_of(r), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(header_of(r, "Connection"), "close");
  EXPECT_TRUE(client.closed_by_server());
  // Nothing follows the 400, so the inner request was dropped with the connection and not
  // answered.
  EXPECT_EQ(client.response(200), "");
  // The same length twice frames the body as one.
  http_client same;
  ASSERT_TRUE(same.connect_to(port_));
  ASSERT_TRUE(same.send_text("GET /style.css HTTP/1.1\r\nContent-Length: 3\r\ncontent-length:3\r\n\r\nxyz" +
                             smuggled));
  // Here the inner request is a genuine second one: "xyz" fills the 3 bytes, and what follows is
  // answered on the same connection.
  EXPECT_EQ(body_of(same.response()), "body{}");
  EXPECT_EQ(body_of(same.response()), "body{}");
}

// Targets are decoded and their empty segments dropped before they name a
// file; "." and ".." segments are refused whether written or escaped.
TEST_F(http_test, TargetsAreMadeCanonicalBeforeTheyNameAFile) {
  // %73 is "s", %2e is "." and %00 a zero byte. A path such as /x/../style.css would name an
  // existing file if it were resolved; the 404 shows that it is refused instead. A zero byte or a
  // backslash in the name is refused as well.
  struct {
    const char* target;
    const char* status;
  } cases[] = {
      {"/style.css", "HTTP/1.1 200 Ok"},      {"//style.css", "HTTP/1.1 200 Ok"},
      {"/style.css/", "HTTP/1.1 200 Ok"},     {"/%73tyle.css", "HTTP/1.1 200 Ok"},
      {"/./style.css", "HTTP/1.1 404 Not Found"}, {"/x/../style.css", "HTTP/1.1 404 Not Found"},
      {"/x/%2e/style.css", "HTTP/1.1 404 Not Found"}, {"/style.css%00", "HTTP/1.1 404 Not Found"},
      {"/sty\\le.css", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : cases) {
    const std::string r = get(std::string("GET ") + c.target + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(status_of(r), c.status) << c.target;
    // A 200 alone could come from another page, so the accepted spellings must also deliver the
    // style sheet itself.
    if (std::string(c.status) == "HTTP/1.1 200 Ok") {
      EXPECT_EQ(body_of(r), "body{}") << c.target;
    }
  }
}

// The access mode is changed while the server is listening and holds for the next request. The
// port still accepts the plain connection; the refusal comes as an HTTP answer with the reason in
// its text.
TEST_F(http_test, AccessModeRefusesPlainConnections) {
  set().set_value(sid::webserver_type, str("https"));
  std::string r = get("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 403 Forbidden");
  EXPECT_NE(r.find("This request requires a secure connection"), std::string::npos);
  set().set_value(sid::webserver_type, str("off"));
  EXPECT_NE(get("GET / HTTP/1.0\r\n\r\n").find("Access has been disabled"), std::string::npos);
}

TEST_F(http_test, BasicLoginForTheUserAndTheAdministrator) {
  set().set_value(sid::http_user, str("user"));
  set().set_value(sid::http_pass, str("Pass"));
  set().set_value(sid::admin_mode_password, str("Admin42"));
  std::string r = get("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(header_of(r, "WWW-Authenticate"), "Basic realm=\"qelt\"");
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic("user:Pass") + "\r\n")), "HTTP/1.1 200 Ok");
  // Passwords compare exactly; user names without case.
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic("USER:pass") + "\r\n")), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic("USER:Pass") + "\r\n")), "HTTP/1.1 200 Ok");
  // settings.xml needs the administrator's own login.
  ph_->gui.web_commands_component().admin_mode = true;
  // These credentials are valid, so the answer is 403 and not a new challenge: the user is known
  // but lacks the right. The phone's own admin mode, switched on above, does not lend it to a web
  // user.
  r = get("GET /settings.xml HTTP/1.0\r\n" + basic("user:Pass") + "\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 403 Forbidden");
  r = get("GET /settings.xml HTTP/1.0\r\n" + basic("DiredOver:Admin42") + "\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok");
  EXPECT_EQ(header_of(r, "Content-Type"), "application/unknown");
  EXPECT_EQ(body_of(r).substr(0, 5), "<?xml");
  // The exported settings must not contain the passwords in clear, not even for the administrator
  // who may download them.
  EXPECT_EQ(body_of(r).find("Admin42"), std::string::npos);
  EXPECT_EQ(body_of(r).find("<http_pass perm=\"\">Pass<"), std::string::npos);
}

TEST_F(http_test, WithoutAWebPasswordChangesAndSecretsStillNeedTheAdministrator) {
  set().set_value(sid::admin_mode_password, str("Admin42"));
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n\r\n")), "HTTP/1.1 200 Ok");
  EXPECT_EQ(status_of(get("GET /settings.cfg HTTP/1.0\r\n\r\n")), "HTTP/1.1 401 Unauthorized");
  // form_tag takes the login level: 0 for no login, 1 for the user, 2 for the administrator. The
  // form carries the administrator's tag from the start, so the 401 below is due to the missing
  // credentials alone, and the phone name must still be empty after it.
  std::string form = "phone_name=New&SETTINGS=Save&hidden_tag=" + std::string(web().form_tag(2).c_str());
  std::string post = "POST /index.htm HTTP/1.0\r\nContent-Length: " + std::to_string(form.size()) + "\r\n";
  EXPECT_EQ(status_of(get(post + "\r\n" + form)), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(set().get_value(sid::phone_name), str(""));
  EXPECT_EQ(status_of(get(post + basic("diredover:Admin42") + "\r\n" + form)), "HTTP/1.1 200 Ok");
  EXPECT_EQ(set().get_value(sid::phone_name), str("New"));
}

// A refused form sets a pending re-login, and the next request uses it up with a 401 whatever its
// credentials or tag are. Wrong forms therefore alternate between 403 and 401.
TEST_F(http_test, FormsNeedTheSessionsHiddenTag) {
  set().set_value(sid::http_pass, str("Pass"));
  std::string auth = basic(":Pass");
  auto post = [&](const std::string& form) {
    return get("POST /index.htm HTTP/1.0\r\n" + auth + "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" +
               form);
  };
  EXPECT_EQ(status_of(post("phone_name=Evil&SETTINGS=1")), "HTTP/1.1 403 Forbidden");
  // A refused form makes the next request log in again.
  EXPECT_EQ(status_of(post("phone_name=Evil&SETTINGS=1&hidden_tag=0123456789abcdef")), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(status_of(post("phone_name=Evil&SETTINGS=1&hidden_tag=0123456789abcdef")), "HTTP/1.1 403 Forbidden");
  // This 401 answers the re-login left by the third post and clears it, so that the correct form
  // below is judged by its tag. With an odd number of wrong posts before it, that form would be
  // met by the 401.
  EXPECT_EQ(status_of(post("phone_name=Evil&SETTINGS=1&hidden_tag=")), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(set().get_value(sid::phone_name), str(""));
  std::string tag(web().form_tag(1).c_str());
  // The "+" is decoded to a space, and the eight asterisks are the mask that stands in for a
  // stored password.
  EXPECT_EQ(status_of(post("phone_name=Good+one&http_pass=********&SETTINGS=1&hidden_tag=" + tag)), "HTTP/1.1 200 Ok");
  EXPECT_EQ(set().get_value(sid::phone_name), str("Good one"));
  EXPECT_EQ(set().get_value(sid::http_pass), str("Pass"));  // the mask changes nothing
}

TEST_F(http_test, DigestNoncesAreIssuedTrackedAndChecked) {
  set().set_value(sid::http_scheme, str("on"));
  set().set_value(sid::http_user, str("user"));
  set().set_value(sid::http_pass, str("Pass"));
  set().set_value(sid::dns_domain, str("pbx.example"));
  std::string challenge = get("GET /index.htm HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(challenge), "HTTP/1.1 401 Unauthorized");
  // The first 27 characters are the scheme and the realm with its closing comma; the realm is the
  // domain set above.
  EXPECT_EQ(header_of(challenge, "WWW-Authenticate").substr(0, 27), "Digest realm=\"pbx.example\",");
  std::string ok = digest(challenge, "user", "Pass", "/index.htm");
  EXPECT_EQ(status_of(get("GET /index.htm HTTP/1.0\r\n" + ok + "\r\n")), "HTTP/1.1 200 Ok");
  // The same nonce count again is a replay: challenged again, stale.
  std::string replay = get("GET /index.htm HTTP/1.0\r\n" + ok + "\r\n");
  EXPECT_EQ(status_of(replay), "HTTP/1.1 401 Unauthorized");
  EXPECT_NE(header_of(replay, "WWW-Authenticate").find("stale=TRUE"), std::string::npos);
  // The next count on the same nonce is accepted, so the replay before it did not use up the
  // nonce.
  EXPECT_EQ(status_of(get("GET /index.htm HTTP/1.0\r\n" + digest(challenge, "user", "Pass", "/index.htm", "00000002") +
                          "\r\n")),
            "HTTP/1.1 200 Ok");
  // The digest must be for this request's uri, and a nonce it issued.
  EXPECT_EQ(status_of(get("GET /style.css HTTP/1.0\r\n" + digest(challenge, "user", "Pass", "/index.htm", "00000003") +
                          "\r\n")),
            "HTTP/1.1 401 Unauthorized");
  // digest() builds a correctly computed response for this made-up challenge, so the one thing
  // wrong with the request is that the server never issued the nonce.
  std::string forged = "HTTP/1.1 401 x\r\nWWW-Authenticate: Digest realm=\"pbx.example\", nonce=\"" +
                       std::string(32, 'a') + "\", opaque=\"b\"\r\n\r\n";
  EXPECT_EQ(status_of(get("GET /index.htm HTTP/1.0\r\n" + digest(forged, "user", "Pass", "/index.htm") + "\r\n")),
            "HTTP/1.1 401 Unauthorized");
  // A nonce expires.
  clock_set_manual(true);
  // An hour passes on the manual clock. The count 9 is higher than those used before, so "stale"
  // here comes from the nonce's age and not from a repeated count.
  clock_advance_ms(3600000);
  std::string old = get("GET /index.htm HTTP/1.0\r\n" + digest(challenge, "user", "Pass", "/index.htm", "00000009") +
                        "\r\n");
  clock_set_manual(false);
  EXPECT_NE(header_of(old, "WWW-Authenticate").find("stale=TRUE"), std::string::npos);
}

TEST_F(http_test, FiveFailuresBlockTheAddressWithoutLookingAtCredentials) {
  set().set_value(sid::http_pass, str("Pass"));
  // The fifth failure still gets the ordinary challenge; the block shows from the sixth request
  // on.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic(":wrong") + "\r\n")), "HTTP/1.1 401 Unauthorized") << i;
  // The login-failed page comes as a refusal, not as a page served.
  std::string r = get("GET / HTTP/1.0\r\n" + basic(":wrong") + "\r\n");
  EXPECT_EQ(status_of(r), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(body_of(r), "<html>blocked 127.0.0.1</html>");
  // Blocked: even the right password gets the page.
  EXPECT_EQ(body_of(get("GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n")), "<html>blocked 127.0.0.1</html>");
  clock_set_manual(true);
  // The block lasts a minute, so 61 seconds put the next request just past its end.
  clock_advance_ms(61000);
  r = get("GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n");
  clock_set_manual(false);
  EXPECT_EQ(body_of(r), "<html>line 0</html>");
}

TEST_F(http_test, ListenersFollowTheirPortSettings) {
  const int old = port_;
  // Text that is not a port number leaves the present listener open and its port unchanged.
  web().listen_http(str("not a port"));
  EXPECT_EQ(web().http_listen_port, old);
  web().init();  // unchanged ports: nothing is reopened
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n\r\n")), "HTTP/1.1 200 Ok");
  set().set_value(sid::http_port, str("65535"));
  // With this port setting the server stops listening, and a listen port of 0 stands for closed.
  EXPECT_EQ(web().http_listen_port, 0);
  http_client c;
  // Either outcome passes: the connection is refused, or it is made but no answer arrives within
  // 500 ms. The comma operator sends the request first and then tests the response.
  EXPECT_FALSE(c.connect_to(old) && (c.send_text("GET / HTTP/1.0\r\n\r\n"), !c.response(500).empty()));
  str stats = web().statistics();
  EXPECT_EQ(stats.count_char('\n'), 8);
  EXPECT_TRUE(stats.starts_with(str("http connections: ")));
}

TEST_F(http_test, LogoutServesItsPageAndLogoWithoutLogin) {
  set().set_value(sid::http_pass, str("Pass"));
  page("logged_out.htm", "bye");
  page("img/head.png", "PNG");
  // Serving this page puts the server into a logged-out state in which the page's logo may also be
  // fetched without credentials. A request for anything else ends that state, after which the logo
  // needs a login again.
  EXPECT_EQ(body_of(get("GET /logged_out.htm HTTP/1.0\r\n\r\n")), "bye");
  EXPECT_EQ(status_of(get("GET /img/head.png HTTP/1.0\r\n\r\n")), "HTTP/1.1 200 Ok");
  // Only the logo itself; anything else ends the logged-out state.
  EXPECT_EQ(status_of(get("GET /img/head.png.css HTTP/1.0\r\n\r\n")), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(status_of(get("GET /img/head.png HTTP/1.0\r\n\r\n")), "HTTP/1.1 401 Unauthorized");
  // The login button of that page goes back to the page and asks again.
  std::string login = "PAGE_LOGIN=Login&hidden_tag=" + std::string(web().form_tag(1).c_str());
  std::string r = get("POST /index.htm HTTP/1.0\r\nHost: phone:8080\r\n" + basic(":Pass") +
                      "Content-Length: " + std::to_string(login.size()) + "\r\n\r\n" + login);
  EXPECT_EQ(status_of(r), "HTTP/1.1 302 Moved Temporarily");
  // The address of the redirect is built from the request's Host header, port included, and not
  // from the port the test listens on.
  EXPECT_EQ(header_of(r, "Location"), "http://phone:8080/index.htm");
  // The login button leaves a pending re-login, so even correct credentials are challenged once.
  // That makes the browser ask for the password instead of silently sending the remembered one.
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n")), "HTTP/1.1 401 Unauthorized");
}

TEST_F(http_test, PhotosComeFromThePhotoFolder) {
  write_root_file("/mnt/photo/a b.jpg", str("JPEG"));
  // The %20 is decoded to the space in the file's name, and the query after "?" takes no part in
  // the lookup.
  std::string r = get("GET /mnt/photo/a%20b.jpg?123 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(header_of(r, "Content-Type"), "image/jpg");
  EXPECT_EQ(body_of(r), "JPEG");
}

TEST_F(http_test, DownloadsAndTheirRights) {
  // The screenshot depends on the phone's admin mode and needs no web login, whereas the trace and
  // the flash image below need the administrator's login whatever that mode is.
  ph_->gui.web_commands_component().admin_mode = false;
  EXPECT_EQ(status_of(get("GET /screen.bmp HTTP/1.0\r\n\r\n")), "HTTP/1.1 403 Forbidden");
  ph_->gui.web_commands_component().admin_mode = true;
  std::string bmp = body_of(get("GET /screen.bmp HTTP/1.0\r\n\r\n"));
  // The width of a BMP stands at offset 18 and the height at 22, so 26 bytes must be there before
  // they are read. The cast is needed because 128 is negative where char is signed.
  ASSERT_GT(bmp.size(), 26u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bmp[18]), 128);
  web().capture.add(str("record"));
  EXPECT_EQ(status_of(get("GET /trace.pcap HTTP/1.0\r\n\r\n")), "HTTP/1.1 401 Unauthorized");
  ph_->gui.web_commands_component().admin_mode = false;
  // A pcap file starts with a 24-byte header; the six bytes of "record" make 30. The second
  // download is down to the bare header, so fetching the trace empties it.
  EXPECT_EQ(body_of(get("GET /trace.pcap HTTP/1.0\r\n" + basic("diredover:7391") + "\r\n")).size(), 30u);
  EXPECT_EQ(body_of(get("GET /trace.pcap HTTP/1.0\r\n" + basic("diredover:7391") + "\r\n")).size(), 24u);
  // The flash image goes out in chunks, to the administrator only.
  ASSERT_EQ(system(("mkdir -p " + root_ + "/dev").c_str()), 0);
  std::string image(100000, 'x');
  // The last byte differs from the rest, so a final chunk that is lost, repeated or cut short
  // shows up in the comparison.
  image[99999] = 'y';
  write_root_file("/dev/mtd2", str(std::string_view(image)));
  EXPECT_EQ(status_of(get("GET /flash_partition HTTP/1.0\r\n\r\n")), "HTTP/1.1 401 Unauthorized");
  std::string r = get("GET /flash_partition HTTP/1.0\r\n" + basic("diredover:7391") + "\r\n");
  EXPECT_EQ(header_of(r, "Content-Length"), "100000");
  EXPECT_EQ(body_of(r), image);
}

TEST_F(http_test, ProtectedPhonesRefuseUnknownQueriesAndWarnUnprotectedOnes) {
  // While no password is set, a pending warning replaces whatever page is asked for next, once;
  // the same request then gets its file.
  web().security_warning_pending = true;
  page("security.htm", "warning");
  EXPECT_EQ(body_of(get("GET /style.css HTTP/1.0\r\n\r\n")), "warning");
  EXPECT_EQ(body_of(get("GET /style.css HTTP/1.0\r\n\r\n")), "body{}");
  set().set_value(sid::http_pass, str("Pass"));
  set().set_value(sid::admin_mode_password, str("Admin42"));
  http_client c;
  ASSERT_TRUE(c.connect_to(port_));
  c.send_text("GET /index.htm?x=1 HTTP/1.0\r\n" + basic(":Pass") + "\r\n");
  // On a protected phone a query with an unknown name gets no answer at all, just a closed
  // connection. A known one such as indexdial is treated like a form and needs the session's tag.
  EXPECT_EQ(c.response(1000), "");
  EXPECT_TRUE(c.closed_by_server());
  const std::string tag(web().form_tag(1).c_str());
  EXPECT_EQ(status_of(get("GET /index.htm?indexdial=1 HTTP/1.0\r\n" + basic(":Pass") + "\r\n")),
            "HTTP/1.1 403 Forbidden");
  // The tag is right, but the refusal before it left a re-login pending; the repeated request is
  // the one that is judged by its tag.
  EXPECT_EQ(status_of(get("GET /index.htm?indexdial=1&hidden_tag=" + tag + " HTTP/1.0\r\n" + basic(":Pass") + "\r\n")),
            "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(status_of(get("GET /index.htm?indexdial=1&hidden_tag=" + tag + " HTTP/1.0\r\n" + basic(":Pass") + "\r\n")),
            "HTTP/1.1 200 Ok");
}

TEST_F(http_test, TheWebSessionEndsAfterItsIdleTime) {
  set().set_value(sid::http_pass, str("Pass"));
  set().set_value(sid::web_logout_timer, str("1"));
  clock_set_manual(true);
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n")), "HTTP/1.1 200 Ok");
  const str tag = web().form_tag(1);
  clock_advance_ms(61000);
  // The timer is set to one minute and the manual clock has moved 61 seconds, but the session ends
  // only when the event loop runs the timer that is due.
  EventLoop::pass(0);
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n")), "HTTP/1.1 401 Unauthorized");
  // The end of the session also replaces the tag, so forms loaded before it no longer pass. The
  // challenge above comes once; the same credentials are accepted right after it.
  EXPECT_NE(web().form_tag(1), tag);
  EXPECT_EQ(status_of(get("GET / HTTP/1.0\r\n" + basic(":Pass") + "\r\n")), "HTTP/1.1 200 Ok");
  clock_set_manual(false);
}

TEST_F(http_test, PushSendsTheFragmentToEveryPushConnection) {
  EXPECT_EQ(webserver::xml_connection_count(), 0);
  web().push(str("nothing to do"));
  // A push client: a connected socket in the push list.
  int server = socket(AF_INET, SOCK_STREAM, 0);
  // The port is left at zero, so the system picks a free one; getsockname reads it back for the
  // client to connect to.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  socklen_t len = sizeof(a);
  getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
  ::listen(server, 1);
  // The socket is created on the heap because it is released with deleteLater(), which needs the
  // event loop to be done with it first.
  auto* client = new TplSocket(nullptr, nullptr);
  TplAddress to;
  to.setTransport(TplAddress::kTcp);
  to.setLoopback();
  to.setPort(ntohs(a.sin_port));
  ASSERT_EQ(client->connect(to), 1);
  int peer = accept(server, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  for (int i = 0; i < 50 && client->state() != kTplConnected; ++i) EventLoop::pass(2);
  webserver::push_connections.push_back(client);
  EXPECT_EQ(webserver::xml_connection_count(), 1);
  web().push(str());
  for (int i = 0; i < 20; ++i) EventLoop::pass(2);
  char buf[64];
  ssize_t n = recv(peer, buf, sizeof(buf), MSG_DONTWAIT);
  // The length must be given, as the frame contains a zero byte at which a C string would end: 26
  // characters of HTML, a line end, the zero byte and another line end make 31. If nothing was
  // received, n is not positive and the comparison is with an empty string.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), std::string("<html><head></head></html>\r\n\0\r\n", 31));
  // The list holds a plain pointer, so the socket is taken out before it is closed and deleted; a
  // later push would otherwise reach a deleted object.
  webserver::remove_connection(client, webserver::push_connections);
  client->disconnect(true);
  client->deleteLater();
  close(peer);
  close(server);
}

TEST_F(http_test, FunctionKeyFormsStoreTypeArgumentIdentityAndKeyActions) {
  set().set_value(sid::admin_mode_password, str("Admin42"));
  // An operation and its argument are stored as one value, "dest" and "123" as "dest 123", and an
  // empty argument leaves no trailing space. The odd mixed-case value for f1_softkey means "leave
  // as it is", so that key keeps its present action.
  std::string form = "f_op3=dest&f_arg3=123&fkey_context3=2&f_op4=dest&f_arg4=&okkey=F_REDIAL&f1_softkey="
                     "DoNtChAnGeThIsSeTtInG&d_op_dkey_menu=speed&d_arg_dkey_menu=9&SETTINGS=Save&hidden_tag=" +
                     std::string(web().form_tag(2).c_str());
  std::string r = get("POST /fkeys.htm HTTP/1.0\r\n" + basic("diredover:Admin42") +
                      "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
  // The form is stored before the page is looked up, so the settings below have changed although
  // the answer is a 404.
  EXPECT_EQ(status_of(r), "HTTP/1.1 404 Not Found");  // no fkeys.htm in this folder
  EXPECT_EQ(set().get_array_value(aid::fkey, 3), str("dest 123"));
  EXPECT_EQ(set().get_array_value(aid::fkey, 4), str("dest"));
  EXPECT_EQ(set().get_array_value(aid::fkey_context, 3), str("2"));
  EXPECT_EQ(set().get_value(sid::idle_ok_key_action), str("keyevent F_REDIAL"));
  EXPECT_EQ(set().get_value(sid::gui_fkey1), str("keyevent F_ADR_BOOK"));
  EXPECT_EQ(set().get_value(sid::dkey_menu), str("speed 9"));
}

// Peers beyond the shared slots are not turned away: they wait, accepted
// but unread, and each is answered once a slot frees.
TEST_F(http_test, ConnectionsBeyondTheCapWaitForASlot) {
  std::vector<std::unique_ptr<http_client>> clients;
  // Sources of their own: one source holds only a share of the slots.
  const int total = web_slots::kMaxConnections + 8;
  for (int i = 0; i < total; ++i) {
    const std::string source = "127.0.0." + std::to_string(2 + i / 4);
    clients.push_back(std::make_unique<http_client>());
    ASSERT_TRUE(clients.back()->connect_to(port_, source.c_str())) << i;
  }
  for (int k = 0; k < 500 && web_slots::waiting_count() < 8; ++k) EventLoop::pass(2);
  EXPECT_EQ(webserver::http_connection_count(), web_slots::kMaxConnections);
  EXPECT_EQ(web_slots::waiting_count(), 8);
  // The eight waiting peers send too, though nobody reads them yet. HTTP/1.0 closes after each
  // answer, and that frees the slots they need.
  for (auto& c : clients) c->send_text("GET /style.css HTTP/1.0\r\n\r\n");
  for (int i = 0; i < total; ++i) {
    const std::string r = clients[static_cast<size_t>(i)]->response(10000);
    EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok") << i;
    EXPECT_EQ(body_of(r), "body{}") << i;
  }
  clients.clear();
  for (int k = 0; k < 200 && webserver::http_connection_count() > 0; ++k) EventLoop::pass(5);
  EXPECT_EQ(webserver::http_connection_count(), 0);
}

// A tool that opens hundreds of keep-alive connections from one address:
// beyond its slots they wait unread, beyond the waiting room in the listen
// backlog, and every request is answered; none is closed unanswered.
TEST_F(http_test, HundredsOfConnectionsFromOneSourceAreEachAnswered) {
  std::vector<std::unique_ptr<http_client>> clients;
  // The last 40 fit neither a slot nor the waiting room. Their connect still succeeds, because the
  // system completes it in the listen backlog before the server accepts.
  const int total = web_slots::kMaxPerSource + web_slots::kMaxWaiting + 40;
  for (int i = 0; i < total; ++i) {
    clients.push_back(std::make_unique<http_client>());
    ASSERT_TRUE(clients.back()->connect_to(port_, "127.0.0.2")) << i;
  }
  for (int k = 0; k < 500 && web_slots::waiting_count() < web_slots::kMaxWaiting; ++k) EventLoop::pass(2);
  EXPECT_EQ(webserver::http_connection_count(), web_slots::kMaxPerSource);
  EXPECT_EQ(web_slots::waiting_count(), web_slots::kMaxWaiting);
  // A full waiting room pauses the listener, and that is what keeps the rest in the backlog; it
  // must resume once there is room, as checked after the answers.
  EXPECT_TRUE(web().http_listener.readingPaused());
  for (auto& c : clients) c->send_text("GET /style.css HTTP/1.1\r\nHost: phone\r\n\r\n");
  int answered = 0;
  // The clients keep their ends open until clear(), so later connections can be served only if the
  // server itself gives up slots of those already answered.
  for (int i = 0; i < total; ++i) {
    const std::string r = clients[static_cast<size_t>(i)]->response(10000);
    EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok") << i;
    answered += body_of(r) == "body{}" ? 1 : 0;
  }
  EXPECT_EQ(answered, total);
  EXPECT_FALSE(web().http_listener.readingPaused());
  clients.clear();
  for (int k = 0; k < 200 && webserver::http_connection_count() > 0; ++k) EventLoop::pass(5);
  EXPECT_EQ(webserver::http_connection_count(), 0);
  EXPECT_EQ(web_slots::waiting_count(), 0);
}

// A file larger than the cache keeps whole goes out as the client reads:
// the server never queues it whole. The connection stays for the next
// request.
TEST_F(http_test, LargeFilesAreSentInBlocks) {
  std::string big;
  // Numbered lines make every part of the file different, so a block sent twice, left out or out
  // of order cannot go unnoticed.
  for (int i = 0; big.size() < 3u * 1024 * 1024; ++i) big += "block " + std::to_string(i) + "\n";
  page("big.png", big);
  http_client c;
  ASSERT_TRUE(c.connect_to(port_));
  c.send_text("GET /big.png HTTP/1.1\r\n\r\n");
  int most_queued = 0;
  // The client does not ask for its response during these passes, so the server's queue fills as
  // far as it ever will; the largest length seen must stay within one block.
  for (int k = 0; k < 50; ++k) {
    EventLoop::pass(2);
    for (TplSocket* s : webserver::http_connections) most_queued = std::max(most_queued, s->sendBufferLength());
  }
  EXPECT_LE(most_queued, web_files::kBlockBytes);
  const std::string r = c.response(20000);
  EXPECT_EQ(status_of(r), "HTTP/1.1 200 Ok");
  EXPECT_EQ(header_of(r, "Content-Length"), std::to_string(big.size()));
  EXPECT_EQ(header_of(r, "Connection"), "Keep-Alive");
  // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of 3 MB each.
  EXPECT_TRUE(body_of(r) == big);
  c.send_text("GET /style.css HTTP/1.1\r\n\r\n");
  EXPECT_EQ(body_of(c.response()), "body{}");
}

// Files are read once and served again from memory, but a change of the
// file (a rewrite, its removal, a link out of the folder in its place) is
// seen by the next request.
TEST_F(http_test, ServedFilesFollowTheirChanges) {
  EXPECT_EQ(body_of(get("GET /style.css HTTP/1.0\r\n\r\n")), "body{}");
  page("style.css", "p{}{}");
  EXPECT_EQ(body_of(get("GET /style.css HTTP/1.0\r\n\r\n")), "p{}{}");
  write_root_file("/qeltconfig/outside.css", str("secret"));
  const std::string html = root_ + "/mnt/html/style.css";
  // The old file has to go first, since symlink() fails on a name that exists. The request in
  // between also checks that a removed file is not served from memory.
  ASSERT_EQ(::unlink(html.c_str()), 0);
  EXPECT_EQ(status_of(get("GET /style.css HTTP/1.0\r\n\r\n")), "HTTP/1.1 404 Not Found");
  // The link's target exists and can be read, so the 404 means that the link is refused for
  // leading out of the page folder.
  ASSERT_EQ(::symlink((root_ + "/qeltconfig/outside.css").c_str(), html.c_str()), 0);
  EXPECT_EQ(status_of(get("GET /style.css HTTP/1.0\r\n\r\n")), "HTTP/1.1 404 Not Found");
}

// A file answered again is answered with the same bytes, in the form of
// its own connection (keep-alive or close), and a change of the file is
// in the next answer.
TEST_F(http_test, RepeatedAnswersKeepTheirBytesAndConnectionLine) {
  // This answer is the reference for the whole test. Headers are compared along with the body, so
  // a header that changed from one request to the next would fail it.
  const std::string closed = get("GET /style.css HTTP/1.0\r\n\r\n");
  EXPECT_EQ(header_of(closed, "Connection"), "close");
  http_client c;
  ASSERT_TRUE(c.connect_to(port_));
  c.send_text("GET /style.css HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string kept = c.response();
  EXPECT_EQ(header_of(kept, "Connection"), "Keep-Alive");
  c.send_text("GET /style.css HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(c.response(), kept);
  EXPECT_EQ(get("GET /style.css HTTP/1.0\r\n\r\n"), closed);
  // Extra spaces in the request line change nothing in the answer.
  EXPECT_EQ(get("GET  /style.css   HTTP/1.0\r\n\r\n"), closed);
  // An old If-Modified-Since gets the whole answer, as without one.
  EXPECT_EQ(get("GET /style.css HTTP/1.0\r\nIf-Modified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\n\r\n"), closed);
  // The new text has five bytes instead of six, so a remembered header block would show by its old
  // Content-Length. The change is checked on the connection that was already open and on a new
  // one.
  page("style.css", "p{}{}");
  c.send_text("GET /style.css HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string changed = c.response();
  EXPECT_EQ(body_of(changed), "p{}{}");
  EXPECT_EQ(header_of(changed, "Content-Length"), "5");
  EXPECT_EQ(body_of(get("GET /style.css HTTP/1.0\r\n\r\n")), "p{}{}");
}
