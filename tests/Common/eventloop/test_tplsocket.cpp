// Socket addresses and TplSocket over loopback TCP and UDP.

#include <gtest/gtest.h>

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <tuple>

#include "Common/eventloop/eventloop.h"
#include "Common/eventloop/timer.h"
#include "Common/eventloop/tplsocket.h"
#include "core/clock.h"
#include "core/log.h"
#include "support/logged.h"
#include "support/spin.h"
#include "support/test_pipe.h"

namespace {

TEST(TplAddress, KeysParseAndPrint) {
  struct Case {
    const char* key;
    bool ok;
    const char* printed;
  } cases[] = {
      {"tcp:192.0.2.1:389", true, "tcp:192.0.2.1:389"},
      {"udp:127.0.0.1", true, "udp:127.0.0.1:0"},
      {"TLS:10.1.2.3:5061", true, "tls:10.1.2.3:5061"},
      {"tcp:[::1]:5060", true, "tcp:[::1]:5060"},
      {"tcp:fe80::1", true, "tcp:[fe80::1]:0"},
      {"sctp:127.0.0.1:1", false, ""},
      {"tcp:not-an-ip:80", false, ""},
      {"tcp:127.0.0.1:99999", false, ""},
      {"tcp:127.0.0.1:12ab", false, ""},
      {"127.0.0.1", false, ""},
      {"", false, ""},
  };
  log_set_stderr(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TplAddress a(TplAddress::kIPv4);
    a.setByKey("udp:10.0.0.9:7");
    EXPECT_EQ(a.setByKey(c.key), c.ok);
    EXPECT_EQ(a.key(), c.ok ? c.printed : "udp:10.0.0.9:7");  // unchanged on failure
  }
  log_set_stderr(true);
}

TEST(TplAddress, Builders) {
  TplAddress a(TplAddress::kIPv4);
  a.setTransport(TplAddress::kTcp);
  a.setPort(1298);
  EXPECT_TRUE(a.isAny());
  a.setLoopback();
  EXPECT_TRUE(a.isLoopback());
  EXPECT_EQ(a.key(), "tcp:127.0.0.1:1298");
  EXPECT_TRUE(a.setIp("192.0.2.7"));
  EXPECT_FALSE(a.isLoopback());
  EXPECT_EQ(a.port(), 1298);  // the port survives a new host
  EXPECT_FALSE(a.setIp("bogus"));
  EXPECT_EQ(a.ipText(), "192.0.2.7");
  TplAddress dev(TplAddress::kPacket);
  dev.setTransport(TplAddress::kRaw);
  dev.setIp("eth0");
  EXPECT_EQ(dev.ipText(), "eth0");
}

TEST(TplSocket, StateNames) {
  const char* names[] = {"none",      "idle",          "waiting",      "accepted", "connecting",
                         "connected", "disconnecting", "disconnected", "deleted"};
  for (int s = 0; s <= kTplDeleted; ++s) EXPECT_STREQ(TplSocket::stateName(s), names[s]);
}

// Collects what a set of sockets sees; the callbacks find it through a
// static pointer since they are plain functions.
struct Peer {
  static Peer* current;
  str events;           // "id:state;" in order
  str received;         // everything consumed by the data callbacks
  int keep_bytes = 0;   // bytes the data callback leaves for the next call
  int reads = 0;        // data callback calls
  bool accept = true;
  list<TplSocket*> accepted;
  TplAddress last_from;

  static void on_data(TplSocket* s, str* rx) {
    Peer* p = current;
    ++p->reads;
    p->last_from = s->remoteAddress();
    int take = rx->length() - p->keep_bytes;
    if (take <= 0) return;
    p->received += rx->left(take);
    rx->cut(take);
  }
  static int on_event(TplSocket* s, const TplAddress* peer) {
    Peer* p = current;
    if (s->state() == kTplWaiting && peer != nullptr) return p->accept ? 1 : 0;
    p->events += str::format("%d:%S;", s->id(), s->stateName());
    if (s->state() == kTplConnected && s->userValue() == 0 && peer == nullptr) {
      // nothing: a connecting socket comes up
    }
    if (s->state() == kTplAccepted) p->accepted.push_back(s);
    return 1;
  }
};
Peer* Peer::current = nullptr;

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    Peer::current = &peer;
    clock_set_manual(false);
    log_set_stderr(false);
    log_clear();
  }
  void TearDown() override {
    SObject::deletePendingNow();
    log_set_stderr(true);
  }
  static TplAddress loopback(int transport, int port = 0) {
    TplAddress a(TplAddress::kIPv4);
    a.setTransport(transport);
    a.setLoopback();
    a.setPort(port);
    return a;
  }
  Peer peer;
};

TEST_F(Loopback, TcpListenAcceptExchangeAndGracefulClose) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  EXPECT_EQ(listener.state(), kTplWaiting);
  const int port = listener.localAddress().port();
  ASSERT_GT(port, 0);

  auto* client = new TplSocket(&Peer::on_data, &Peer::on_event);
  client->setUserValue(7);
  EXPECT_EQ(client->connect(loopback(TplAddress::kTcp, port)), 1);
  EXPECT_EQ(client->send("hello "), 1);  // queued while connecting, or sent
  EXPECT_EQ(client->send("world"), 1);
  ASSERT_TRUE(spin([&] { return peer.received == "hello world"; }));
  ASSERT_EQ(peer.accepted.count(), 1);
  TplSocket* server = peer.accepted.front();
  EXPECT_EQ(server->state(), kTplConnected);
  EXPECT_EQ(server->remoteAddress().port(), client->localAddress().port());
  EXPECT_TRUE(peer.events.contains(str::format("%d:accepted;%d:connected;", server->id(), server->id())));
  EXPECT_EQ(client->userValue(), 7);

  // The data callback leaves bytes in place: they come again with the next.
  peer.received = str();
  peer.keep_bytes = 2;
  server->send("abcd");
  ASSERT_TRUE(spin([&] { return peer.received == "ab"; }));
  EXPECT_EQ(client->receiveBufferLength(), 2);
  peer.keep_bytes = 0;
  server->send("ef");
  ASSERT_TRUE(spin([&] { return peer.received == "abcdef"; }));

  // A graceful close sends all that waits first, then deleteLater frees it.
  str big('x', 1024 * 1024);
  server->setSendBuffer(4096);
  peer.received = str();
  const int server_id = server->id();
  server->send(big);
  server->disconnect(false);
  server->deleteLater();
  ASSERT_TRUE(spin([&] { return peer.received.length() == big.length(); }));
  ASSERT_TRUE(spin([&] { return client->state() == kTplDisconnected; }));
  EXPECT_TRUE(peer.events.contains(str::format("%d:disconnecting;%d:disconnected;", server_id, server_id)));
  delete client;
}

TEST_F(Loopback, QueuedTextLeavesInOneWriteAtTheNextPoll) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  TplSocket client(&Peer::on_data, &Peer::on_event);
  EXPECT_EQ(client.queue("lost"), 0);  // not connected
  ASSERT_EQ(client.connect(loopback(TplAddress::kTcp, listener.localAddress().port())), 1);
  ASSERT_TRUE(spin([&] { return client.state() == kTplConnected && peer.accepted.count() == 1; }));

  peer.reads = 0;
  EXPECT_EQ(client.queue("one\n"), 1);
  EXPECT_EQ(client.queue("two\n"), 1);
  EXPECT_EQ(client.sendBufferLength(), 8);  // nothing written before the loop polls
  ASSERT_TRUE(spin([&] { return peer.received == "one\ntwo\n"; }));
  EXPECT_EQ(client.sendBufferLength(), 0);
  EXPECT_EQ(peer.reads, 1);

  // Queued text taken back while none of it has been written.
  peer.received = str();
  EXPECT_EQ(client.unsentLength(), 0);
  EXPECT_EQ(client.queue("one\n"), 1);
  EXPECT_EQ(client.unsentLength(), 4);
  EXPECT_EQ(client.queue("two\n"), 1);
  EXPECT_EQ(client.queue("three\n"), 1);
  EXPECT_FALSE(client.unqueue(4, "tw0\n"));  // other bytes there
  EXPECT_FALSE(client.unqueue(12, "three\n"));  // beyond the end
  EXPECT_TRUE(client.unqueue(4, "two\n"));
  EXPECT_FALSE(client.unqueue(4, "two\n"));  // "three" stands there now
  ASSERT_TRUE(spin([&] { return peer.received == "one\nthree\n"; }));
  EXPECT_FALSE(client.unqueue(0, "one\n"));  // written
  EXPECT_FALSE(client.unqueue(0, ""));  // nothing to take back

  // A graceful close writes what is still queued.
  peer.received = str();
  EXPECT_EQ(client.queue("last"), 1);
  client.disconnect(false);
  ASSERT_TRUE(spin([&] { return peer.received == "last"; }));
}

// Text queued by a descriptor's callback leaves at the end of that pass, in
// one write, without a pass more to find the socket writable; with a timer
// due, together with that timer's text.
TEST_F(Loopback, TextQueuedDuringAPassLeavesAtItsEnd) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  TplSocket client(&Peer::on_data, &Peer::on_event);
  ASSERT_EQ(client.connect(loopback(TplAddress::kTcp, listener.localAddress().port())), 1);
  ASSERT_TRUE(spin([&] { return client.state() == kTplConnected && peer.accepted.count() == 1; }));
  TestPipe pipe;
  Pollset readable;
  readable.setFd(pipe.read_end());
  readable.setEvents(POLLIN);
  readable.setCallback(
      [](Pollset*, void* socket) {
        static_cast<TplSocket*>(socket)->queue("alpha\n");
        static_cast<TplSocket*>(socket)->queue("beta\n");
      },
      &client);
  // One pass in which the descriptor's callback runs.
  auto pass_with_callback = [&] {
    readable.enable(true);
    peer.reads = 0;
    pipe.put();
    EventLoop::pass(0);
    readable.enable(false);
  };
  pass_with_callback();
  EXPECT_EQ(client.sendBufferLength(), 0);
  ASSERT_TRUE(spin([&] { return peer.received.contains("alpha\nbeta\n"); }));
  EXPECT_EQ(peer.reads, 1);

  // A callback that leaves a timer due: its text waits for what the timer
  // queues at the start of the next pass, and both leave in one write.
  static timeout later;
  readable.setCallback(
      [](Pollset*, void* socket) {
        static_cast<TplSocket*>(socket)->queue("gamma\n");
        TIMEOUT_START(later, 0, [](void* s, void*) { static_cast<TplSocket*>(s)->queue("delta\n"); }, 0, socket,
                      nullptr);
      },
      &client);
  pass_with_callback();
  EXPECT_EQ(client.sendBufferLength(), 6);
  EventLoop::pass(0);
  EXPECT_EQ(client.sendBufferLength(), 0);
  ASSERT_TRUE(spin([&] { return peer.received.contains("gamma\ndelta\n"); }));
  EXPECT_EQ(peer.reads, 1);
}

TEST_F(Loopback, RefusedPeerIsClosedAndImmediateDisconnectReportsOnce) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  peer.accept = false;
  TplSocket client(&Peer::on_data, &Peer::on_event);
  client.connect(loopback(TplAddress::kTcp, listener.localAddress().port()));
  ASSERT_TRUE(spin([&] { return client.state() == kTplDisconnected; }));
  EXPECT_EQ(peer.accepted.count(), 0);
  const str before = peer.events;
  client.disconnect(true);
  EXPECT_EQ(peer.events, before);  // already closed: no second event
  EXPECT_EQ(client.send("x"), 0);
}

TEST_F(Loopback, ConnectToClosedPortFailsToDisconnected) {
  TplSocket probe(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(probe.listen(loopback(TplAddress::kTcp)));
  const int port = probe.localAddress().port();
  probe.disconnect(true);
  TplSocket client(&Peer::on_data, &Peer::on_event);
  int rc = client.connect(loopback(TplAddress::kTcp, port));
  ASSERT_TRUE(spin([&] { return client.state() == kTplDisconnected; }));
  (void)rc;
  EXPECT_TRUE(peer.events.contains(str::format("%d:disconnected;", client.id())));
}

TEST_F(Loopback, IdleTimeoutClosesSilentConnection) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  TplSocket client(&Peer::on_data, &Peer::on_event);
  client.connect(loopback(TplAddress::kTcp, listener.localAddress().port()));
  ASSERT_TRUE(spin([&] { return peer.accepted.count() == 1 && client.state() == kTplConnected; }));
  TplSocket* server = peer.accepted.front();
  server->setTimeouts(300, 100);
  client.send("ping");  // data restarts the timer with the idle time
  ASSERT_TRUE(spin([&] { return server->state() == kTplDisconnected; }));
  EXPECT_TRUE(logged(str::format("TPL: Socket %d idle/connect timeout", server->id()).c_str()));
  ASSERT_TRUE(spin([&] { return client.state() == kTplDisconnected; }));
  delete server;
}

// A plain client socket on the listener's port.
int raw_client(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The peer's end of the stream: 0 for a close, -errno for a failure, 1
// while nothing has come.
int peer_end(int fd) {
  char c;
  ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
  if (n == 0) return 0;
  if (n < 0) return errno == EAGAIN ? 1 : -errno;
  return 2;
}

TEST_F(Loopback, LingeringIdleCloseReadsAWaitingRequestAndResetsNoCrossingOne) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  int fd = raw_client(listener.localAddress().port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(spin([&] { return peer.accepted.count() == 1 && peer.accepted.front()->state() == kTplConnected; }));
  TplSocket* server = peer.accepted.front();
  server->setLingerOnIdle(5000);
  // A request in the socket when the time-out runs is read, not dropped.
  clock_set_manual(true);
  server->setIdleTimeout(100);
  ASSERT_EQ(send(fd, "one", 3, 0), 3);
  clock_advance_ms(100);
  EventLoop::pass(0);  // the timer runs before the poll reads the request
  clock_set_manual(false);
  ASSERT_TRUE(spin([&] { return peer.received == "one"; }));
  EXPECT_EQ(server->state(), kTplConnected);
  // Idle now: the sending side shuts; a request sent after that is dropped
  // without a reset, and the client's close ends the connection.
  server->setIdleTimeout(50);
  ASSERT_TRUE(spin([&] { return peer_end(fd) == 0; }));
  EXPECT_EQ(server->state(), kTplDisconnecting);
  ASSERT_EQ(send(fd, "two", 3, MSG_NOSIGNAL), 3);
  spin([&] { return false; }, 100);
  EXPECT_EQ(peer_end(fd), 0);  // a reset would read -ECONNRESET
  close(fd);
  ASSERT_TRUE(spin([&] { return server->state() == kTplDisconnected; }));
  EXPECT_EQ(peer.received, "one");
  delete server;
}

TEST_F(Loopback, ConnectTimeoutOnTheManualClock) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  clock_set_manual(true);
  TplSocket client(&Peer::on_data, &Peer::on_event);
  client.connect(loopback(TplAddress::kTcp, listener.localAddress().port()));
  client.setConnectTimeout(1000);
  clock_advance_ms(1000);
  EventLoop::pass(0);  // the timer runs before the poll sees the connection
  clock_set_manual(false);
  EXPECT_EQ(client.state(), kTplDisconnected);
  EXPECT_TRUE(logged(str::format("TPL: Socket %d idle/connect timeout", client.id()).c_str()));
  spin([&] { return peer.accepted.count() == 1; });
  SObject::deletePendingNow();
  for (TplSocket* s : peer.accepted) delete s;
}

TEST_F(Loopback, UdpDatagramsCarryTheirSender) {
  TplSocket server(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(server.listen(loopback(TplAddress::kUdp)));
  EXPECT_EQ(server.state(), kTplConnected);
  EXPECT_TRUE(server.setTos(160));
  TplSocket client(&Peer::on_data, &Peer::on_event);
  TplAddress to = loopback(TplAddress::kUdp, server.localAddress().port());
  EXPECT_EQ(client.send("one", &to), 1);  // opens on an ephemeral port
  ASSERT_TRUE(spin([&] { return peer.received == "one"; }));
  EXPECT_EQ(peer.last_from.port(), client.localAddress().port());
  EXPECT_EQ(peer.last_from.ipText(), "127.0.0.1");
  // The answer goes back to the sender of the datagram being delivered.
  TplAddress back = server.remoteAddress();
  server.send("two", &back);
  ASSERT_TRUE(spin([&] { return peer.received == "onetwo"; }));
  EXPECT_EQ(peer.last_from.port(), server.localAddress().port());
}

// Every datagram as "port:length:head;", the first four bytes of its text.
struct DatagramLog {
  static DatagramLog* current;
  str seen;
  int delete_at = 0;  // the socket is deleted in this call (0: never)
  int calls = 0;
  static void on_data(TplSocket* s, str* rx) {
    DatagramLog* d = current;
    d->seen += str::format("%d:%d:%S;", s->remoteAddress().port(), rx->length(), rx->left(4).c_str());
    if (++d->calls == d->delete_at) delete s;
  }
};
DatagramLog* DatagramLog::current = nullptr;

// Datagrams queued before the socket is read arrive in their order, each
// with its own sender, whole (also a large and an empty one), over more
// than one batch; a socket deleted by its data callback reads no more.
TEST_F(Loopback, QueuedDatagramsArriveInOrderEachWithItsSender) {
  DatagramLog log;
  DatagramLog::current = &log;
  auto* server = new TplSocket(&DatagramLog::on_data, &Peer::on_event);
  ASSERT_TRUE(server->listen(loopback(TplAddress::kUdp)));
  const TplAddress to = loopback(TplAddress::kUdp, server->localAddress().port());
  TplSocket a(nullptr, nullptr), b(nullptr, nullptr);
  ASSERT_EQ(a.send("open", &to), 1);
  ASSERT_EQ(b.send("open", &to), 1);
  // The queue must hold every datagram, whatever the host's default
  // buffer sizes: the sockets ask for room of their own (past the host's
  // limit where they may).
  for (auto [fd, kind, forced] : {std::tuple{server->fd(), SO_RCVBUF, SO_RCVBUFFORCE},
                                  std::tuple{a.fd(), SO_SNDBUF, SO_SNDBUFFORCE},
                                  std::tuple{b.fd(), SO_SNDBUF, SO_SNDBUFFORCE}}) {
    const int room = 1 << 20;
    if (setsockopt(fd, SOL_SOCKET, forced, &room, sizeof room) != 0) {
      ASSERT_EQ(setsockopt(fd, SOL_SOCKET, kind, &room, sizeof room), 0);
    }
  }
  const int pa = a.localAddress().port(), pb = b.localAddress().port();
  str expected = str::format("%d:4:open;%d:4:open;", pa, pb);
  for (int i = 0; i < 9; ++i) {
    TplSocket& from = i % 3 == 1 ? b : a;
    str text = i == 4 ? str() : str::format("d%d", i);
    if (i == 6) text += str(' ', 60000);
    ASSERT_EQ(from.send(text, &to), 1);
    expected += str::format("%d:%d:%S;", from.localAddress().port(), text.length(), text.left(4).c_str());
  }
  ASSERT_TRUE(spin([&] { return log.calls == 11; }));
  EXPECT_STREQ(log.seen.c_str(), expected.c_str());

  log.seen = "";
  log.calls = 0;
  log.delete_at = 2;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(a.send(str::format("e%d", i), &to), 1);
  ASSERT_TRUE(spin([&] { return log.calls == 2; }));
  for (int i = 0; i < 5; ++i) EventLoop::pass(0);
  EXPECT_STREQ(log.seen.c_str(), str::format("%d:2:e0;%d:2:e1;", pa, pa).c_str());
}

TEST_F(Loopback, TlsWithoutEngineFailsCleanly) {
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTcp)));
  TplSocket client(&Peer::on_data, &Peer::on_event);
  EXPECT_EQ(client.connect(loopback(TplAddress::kTls, listener.localAddress().port())), 0);
  EXPECT_EQ(client.state(), kTplDisconnected);
  EXPECT_TRUE(client.isTls());
}

// A stand-in engine that frames application data as "[...]".
struct FakeTls : TplTlsSession {
  str pending_data, pending_out;
  bool closed = false;
  void receive(const str& bytes) override {
    if (bytes.contains("<close>")) closed = true;
    pending_data += bytes.replace_all("[", "").replace_all("]", "").replace_all("<close>", "");
  }
  str takeData() override {
    str d = pending_data;
    pending_data = str();
    return d;
  }
  str takeOutput() override {
    str o = pending_out;
    pending_out = str();
    return o;
  }
  str sendData(const str& plain) override { return "[" + plain + "]"; }
  str makeCloseAlert() override { return "<close>"; }
  bool peerClosed() const override { return closed; }
  bool failed() const override { return false; }
  static TplTlsSession* make(bool) { return new FakeTls(); }
};

TEST_F(Loopback, TlsHookCarriesRecordsBothWays) {
  TplSocket::setTlsFactory(&FakeTls::make);
  TplSocket listener(&Peer::on_data, &Peer::on_event);
  ASSERT_TRUE(listener.listen(loopback(TplAddress::kTls)));
  TplSocket client(&Peer::on_data, &Peer::on_event);
  EXPECT_EQ(client.connect(loopback(TplAddress::kTls, listener.localAddress().port())), 1);
  client.send("secret");
  ASSERT_TRUE(spin([&] { return peer.received == "secret"; }));
  TplSocket* server = peer.accepted.front();
  EXPECT_TRUE(server->isTls());
  client.disconnect(true);  // sends the close alert
  ASSERT_TRUE(spin([&] { return server->state() == kTplDisconnected; }));
  delete server;
  TplSocket::setTlsFactory(nullptr);
}

}  // namespace

namespace {

int frames = 0;
void on_frame(TplSocket*, str* rx) {
  if (rx->length() >= 14) ++frames;
}

// A packet socket on the loopback device sees the frames of loopback
// traffic; it is connected as soon as it listens. Needs CAP_NET_RAW.
TEST(TplSocketPacket, ListensOnADeviceAndSeesFrames) {
  log_set_stderr(false);
  TplSocket capture(&on_frame, nullptr);
  TplAddress dev(TplAddress::kPacket);
  dev.setTransport(TplAddress::kRaw);
  dev.setIp("lo");
  if (!capture.listen(dev)) {
    log_set_stderr(true);
    GTEST_SKIP() << "no packet sockets here";
  }
  EXPECT_EQ(capture.state(), kTplConnected);
  TplSocket udp(nullptr, nullptr);
  TplAddress to(TplAddress::kIPv4);
  to.setTransport(TplAddress::kUdp);
  to.setLoopback();
  to.setPort(9);  // discard; nobody needs to listen
  udp.send("frame", &to);
  int64_t end = clock_now_ms() + 2000;
  while (frames == 0 && clock_now_ms() < end) EventLoop::pass(10);
  EXPECT_GT(frames, 0);
  log_set_stderr(true);
}

}  // namespace
