// The presence of an identity of a hosted PBX, posted over HTTP to a
// presence server on 127.0.0.1.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "peer_stack_fixture.h"
#include "webclient/webclient.h"
#include "xml/xml_test_util.h"

// Starts a small Python HTTP server as a child process, points an identity's presence host at it
// and checks the request that publish_presence then sends. The server first prints its port as a
// "PORT n" line and later leaves the received request in request.txt, so the test polls its output
// and that file while it keeps the event loop turning. The settings can be written only once the
// port is known.
TEST_F(PeerStackTest, PresencePostedToTheHostedPbx) {
  if (system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  webclient client;
  webclient_links links;
  links.store = store.get();
  client.set_links(links);
  stack->web_client = &client;

  peer_process server;
  const std::string out = server.file("request.txt");
  const char* root = std::getenv("PHONE_SOURCE_DIR");
  const std::string script = std::string(root != nullptr ? root : PHONE_TEST_SOURCE_ROOT) + "/tests/sip/presence_http_peer.py";
  ASSERT_TRUE(server.start({"python3", script, out}));
  int port = 0;
  // Nothing is sent or received unless the loop is turned, so waiting means running passes, for 8
  // seconds at the most. The condition is tested once more at the end, which lets the last pass
  // count.
  auto spin = [](const std::function<bool()>& done) {
    const int64_t end = clock_now_ms() + 8000;
    while (!done() && clock_now_ms() < end) EventLoop::pass(10);
    return done();
  };
  ASSERT_TRUE(spin([&] {
    const std::string first = server.read("stdout");
    // The rfind at position 0 is a prefix test. "PORT 8123" yields 8123; as long as the line is
    // missing, port stays 0 and the wait goes on.
    if (first.rfind("PORT ", 0) == 0) port = std::stoi(first.substr(5));
    return port != 0;
  })) << "the presence server did not start";

  store->set_value(sid::mac, str("000413aabbcc"));
  // The settings count identities from 1 and the stack from 0: index 1 here is the identity 0
  // handed to publish_presence below.
  store->set_array_value(aid::publish_presence, 1, str("on"));
  store->set_array_value(aid::user_server_type, 1, str("telepo"));
  store->set_array_value(aid::user_presence_host,
                         1, str(("http://127.0.0.1:" + std::to_string(port) + "/presence/set").c_str()));
  stack->activities.clear();
  // The status text "At lunch" is looked up by the last field of the activity; the first one,
  // "lunch", is what the document must carry.
  stack->activities.push_back(presence_activity{str("lunch"), str("false"), str("false"), str("At lunch")});
  stack->publish_presence(str("At lunch"), 0, str("PUBLISH"));
  ASSERT_TRUE(spin([&] { return access(out.c_str(), R_OK) == 0; })) << "nothing was posted";

  const std::string request = server.read("request.txt");
  EXPECT_EQ(request.substr(0, request.find('\n')), "POST /presence/set");
  EXPECT_NE(request.find("Content-Type: text/xml"), std::string::npos) << request;
  // An empty line parts the headers from the body in the saved request, and the 2 skips its two
  // newlines.
  const std::string body = request.substr(request.find("\n\n") + 2);
  EXPECT_WELL_FORMED(str(body.c_str()));
  EXPECT_NE(body.find(">lunch</tp:activity>"), std::string::npos) << body;
  EXPECT_NE(body.find("<dm:person id=\"qelt456-000413aabbcc\""), std::string::npos) << body;
  EXPECT_EQ(stack->registrations[0].publish_sequence.cseq, 0);  // no PUBLISH
}
