// What a peer can do wrong, and what the session answers: fatal alerts
// for damaged records, unexpected messages, refused certificates and
// wrong Finished messages; message reassembly; SSL 3.0 and SSL 2.0-format
// hellos; the session cache's 60 s.

#include "tls_fixture.h"

#include "Common/eventloop/timer.h"
#include "core/clock.h"
#include "core/files.h"
#include "crypto/der.h"
#include "settings/setting_ids.h"
#include "tls/tls_builtin.h"
#include "tls/tls_private.h"

namespace {

using tls_detail::be_at;

// The plain alert record of a session without keys.
str plain_alert(int description) { return str("\x15\x03\x01\x00\x02\x02", 6) + char(description); }

str record(int type, const str& body) {
  return str(char(type), 1) + str(char(3), char(1)) + uint_to_bytes(unsigned(body.length()), 2) + body;
}

class TlsFaults : public TlsTest {
 protected:
  // A connected pair with the suite.
  void connect(tls_session& client, tls_session& server, unsigned suite) {
    client.client_suites = uint_to_bytes(suite, 2);
    client.start();
    exchange(client, server);
    ASSERT_TRUE(client.established());
    ASSERT_TRUE(server.established());
  }
  static bool received_alert(int description) {
    return logged(str::format("TLS: received alert %d, level 2", description).c_str());
  }
};

// A changed byte anywhere in a protected record fails its MAC or padding:
// bad_record_mac, and the session ignores what follows.
TEST_F(TlsFaults, DamagedRecordsAreBadRecordMac) {
  struct {
    unsigned suite;
    int from_end;  // which byte of the record to change
  } cases[] = {{0x002F, 1}, {0x002F, 17}, {0x002F, 40}, {0x0005, 1}, {0x0005, 30}, {0x0009, 1}, {0x0002, 1}};
  store->set_value(sid::tls_weak_suites, str("on"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suite);
    log_clear();
    tls_session client(true, 0, true, links), server(false, 0, true, links);
    connect(client, server, c.suite);
    server.send_data(str(char('d'), 100));
    str bytes = take(server.output);
    const int at = bytes.length() - c.from_end;
    bytes.set_at(at, char(bytes[at] ^ 0x01));
    client.receive(bytes);
    EXPECT_TRUE(client.failed());
    EXPECT_TRUE(client.received_data.empty());
    server.receive(take(client.output));
    EXPECT_TRUE(server.failed());
    EXPECT_TRUE(received_alert(kTlsBadRecordMac));
    client.receive(server.protect(str("late"), 23));
    EXPECT_TRUE(client.received_data.empty());
  }
}

// Records are cut by their header: one over 2^14 + 2048 bytes is refused
// before it is waited for, and unknown content types end the session.
TEST_F(TlsFaults, RecordFraming) {
  struct {
    const char* what;
    str bytes;
    int alert;
  } cases[] = {
      {"too long", str("\x16\x03\x01\x48\x01", 5), kTlsRecordOverflow},
      {"unknown type", str("\x19\x03\x01\x00\x02\x01\x00", 7), kTlsUnexpectedMessage},
      {"not version 3", str("\x16\x02\x00\x00\x01\x01", 6), kTlsUnexpectedMessage},
      {"application data first", record(23, str("x")), kTlsUnexpectedMessage},
      {"handshake message too long", record(22, str("\x01\x7f\xff\xff", 4)), kTlsDecodeError},
      {"alert of three bytes", record(21, str("\x01\x00\x00", 3)), kTlsDecodeError},
  };
  for (const auto& c : cases) {
    tls_session server(false, 0, true, links);
    server.receive(c.bytes);
    EXPECT_TRUE(server.failed()) << c.what;
    EXPECT_EQ(server.output, plain_alert(c.alert)) << c.what;
  }
  // A lone header waits for its body.
  tls_session server(false, 0, true, links);
  server.receive(str("\x16\x03\x01\x40\x00", 5));
  EXPECT_FALSE(server.failed());
  EXPECT_TRUE(server.output.empty());
}

// Only the first certificate of a chain counts; lengths must hold.
TEST_F(TlsFaults, CertificateList) {
  tls_session s(true, 0, false, links);
  str a("first"), b("second"), c("third");
  str chain = length_prefixed(a, 3) + length_prefixed(b, 3) + length_prefixed(c, 3);
  EXPECT_EQ(s.parse_certificate_list(length_prefixed(chain, 3)), a);
  EXPECT_TRUE(s.parse_certificate_list(length_prefixed(chain, 3) + str("x")).empty());
  EXPECT_TRUE(s.parse_certificate_list(length_prefixed(chain, 3).left(20)).empty());
  EXPECT_TRUE(s.parse_certificate_list(str("\x00\x00\x05\x00\x00\x09" "abcde", 11)).empty());
  EXPECT_TRUE(s.parse_certificate_list(str()).empty());
}

// Messages out of order are unexpected_message.
TEST_F(TlsFaults, UnexpectedHandshakeMessages) {
  tls_session server(false, 0, true, links);
  server.receive(record(22, str("\x10\x00\x00\x02\x00\x00", 6)));  // ClientKeyExchange first
  EXPECT_EQ(server.output, plain_alert(kTlsUnexpectedMessage));

  tls_session client(true, 0, true, links), peer(false, 0, true, links);
  client.start();
  peer.receive(take(client.output));
  str flight = take(peer.output);
  // ServerHello, then ServerHelloDone without the Certificate between.
  str hello = flight.left(5 + int(be_at(flight, 3, 2)));
  client.receive(hello + record(22, str("\x0e\x00\x00\x00", 4)));
  EXPECT_TRUE(client.failed());
  EXPECT_EQ(client.output, plain_alert(kTlsUnexpectedMessage));
}

TEST_F(TlsFaults, NoSuiteInCommon) {
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  client.client_suites = uint_to_bytes(0x000A, 2);  // 3DES with RSA: not supported
  client.start();
  server.receive(take(client.output));
  EXPECT_EQ(server.output, plain_alert(kTlsHandshakeFailure));
  // A weak suite is refused while tls_weak_suites is off.
  tls_session weak_client(true, 0, true, links), weak_server(false, 0, true, links);
  weak_client.client_suites = uint_to_bytes(0x0001, 2);
  weak_client.start();
  weak_server.receive(take(weak_client.output));
  EXPECT_EQ(weak_server.output, plain_alert(kTlsHandshakeFailure));
}

// The client's own list: no anonymous, NULL or export suite unless the
// setting asks for them; the renegotiation SCSV last.
TEST_F(TlsFaults, ClientOffersWeakSuitesOnlyWhenAsked) {
  const unsigned weak[] = {0x0001, 0x0002, 0x0018, 0x001A, 0x001B, 0x0062, 0x0064};
  for (const char* setting : {"off", "on"}) {
    store->set_value(sid::tls_weak_suites, str(setting));
    tls_session client(true, 0, true, links);
    str hello = client.make_client_hello();
    const int at = 5 + 4 + 2 + 32 + 1;
    str suites = hello.substr(at + 2, int(be_at(hello, at, 2)));
    int found = 0;
    for (int i = 0; i < suites.length(); i += 2)
      for (unsigned w : weak) found += be_at(suites, i, 2) == w ? 1 : 0;
    EXPECT_EQ(found, setting[1] == 'n' ? 7 : 0) << setting;
    EXPECT_EQ(be_at(suites, 0, 2), 0x002Fu);
    EXPECT_EQ(be_at(suites, suites.length() - 2, 2), 0x00FFu);
  }
}

// Handshake messages are cut above the record layer: all of a flight in
// one record, or one message across many small records.
TEST_F(TlsFaults, HandshakeMessagesAcrossRecords) {
  for (int piece : {0, 7, 100}) {
    SCOPED_TRACE(piece);
    tls_session client(true, 0, true, links), server(false, 0, true, links);
    client.start();
    server.receive(take(client.output));
    str flight = take(server.output);
    str messages;
    for (int at = 0; at < flight.length();) {
      const int n = int(be_at(flight, at + 3, 2));
      messages += flight.substr(at + 5, n);
      at += 5 + n;
    }
    str reframed;
    if (piece == 0) {
      reframed = record(22, messages);
    } else {
      for (int at = 0; at < messages.length(); at += piece) reframed += record(22, messages.substr(at, piece));
    }
    client.receive(reframed);
    exchange(client, server);
    EXPECT_TRUE(client.established());
    EXPECT_TRUE(server.established());
  }
}

// A wrong Finished is decrypt_error: here the server's record of the
// handshake differs from the client's.
TEST_F(TlsFaults, WrongFinishedIsDecryptError) {
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  client.start();
  server.receive(take(client.output));
  client.receive(take(server.output));
  server.handshake_messages += str("x");
  server.receive(take(client.output));
  EXPECT_TRUE(server.failed());
  client.receive(take(server.output));
  EXPECT_TRUE(received_alert(kTlsDecryptError));
  EXPECT_FALSE(client.established());
}

// With server authentication on, an unknown certificate is refused with
// certificate_unknown, kept once per subject for the certificate page.
TEST_F(TlsFaults, RefusedCertificateStopsTheHandshake) {
  tls::server_authentication = 1;
  for (int round = 0; round < 2; ++round) {
    tls_session client(true, 0, true, links), server(false, 0, true, links);
    client.start();
    server.receive(take(client.output));
    client.receive(take(server.output));
    EXPECT_TRUE(client.failed());
    EXPECT_EQ(client.output, plain_alert(kTlsCertificateUnknown));
    EXPECT_TRUE(client.peer_modulus.empty());
    EXPECT_EQ(tls::unknown_certificates.size(), 1);
  }
  EXPECT_TRUE(logged("Refusing TLS connection. Invalid or unknown Certificate received"));
}

// A certificate the store trusts (here the default one, under its
// built-in authority as trust anchor) is verified for its common name.
TEST_F(TlsFaults, TrustedCertificateIsVerified) {
  tls::server_authentication = 1;
  ASSERT_TRUE(file_write(str(platform_path(tls::kAuthorityDirectory)) + "builtin.der",
                         tls::builtin_authority_certificate()));
  tls::LoadAuthorityCertificates();
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  client.start();
  exchange(client, server);
  EXPECT_TRUE(client.established());
  EXPECT_EQ(client.peer_verified, 1);
  EXPECT_STREQ(client.peer_common_name.c_str(), "qelt phone");
  tls::authority_certificates.clear();
}

// Alerts leave the sequence numbers alone: records after a warning still
// check; close_notify marks the peer closed.
TEST_F(TlsFaults, AlertsAndSequenceNumbers) {
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  connect(client, server, 0x0005);
  server.output += server.make_alert(kTlsNoRenegotiation, kTlsWarning);
  server.send_data(str("after the warning"));
  client.receive(take(server.output));
  EXPECT_FALSE(client.failed());
  EXPECT_STREQ(take(client.received_data).c_str(), "after the warning");
  EXPECT_EQ(client.keys.receive_sequence, 3u);  // Finished, alert, data
  server.output += server.make_alert(kTlsCloseNotify, kTlsWarning);
  client.receive(take(server.output));
  EXPECT_EQ(client.peer_closed, 1);
  EXPECT_FALSE(client.failed());
  // A ClientHello after the handshake is declined with a warning.
  tls_session other(true, 0, true, links);
  server.receive(client.protect(other.make_client_hello().substr(5), 22));
  EXPECT_FALSE(server.failed());
  client.receive(take(server.output));
  EXPECT_TRUE(logged("TLS: received alert 100, level 1"));
}

// SSL 3.0 end to end: the client asks for 3, 0.
TEST_F(TlsFaults, Ssl3Sessions) {
  for (unsigned suite : {0x0005u, 0x002Fu, 0x0009u}) {
    SCOPED_TRACE(suite);
    tls_session client(true, 0, true, links), server(false, 0, true, links);
    client.set_version(1);
    connect(client, server, suite);
    EXPECT_NE(server.protocol, 0);
    EXPECT_EQ(server.version, str(char(3), char(0)));
    client.send_data(str("over ssl 3"));
    exchange(client, server);
    EXPECT_STREQ(take(server.received_data).c_str(), "over ssl 3");
  }
}

// An SSL 2.0-format ClientHello (RFC 2246, E.2): the challenge is the
// client random right-aligned, and 3, 1 gives TLS 1.0.
TEST_F(TlsFaults, Ssl2FormatClientHello) {
  str challenge(char(0x5A), 16);
  str specs("\x01\x00\x80\x00\x00\x04\x00\x00\xff", 9);
  str body = str("\x01\x03\x01", 3) + uint_to_bytes(unsigned(specs.length()), 2) + uint_to_bytes(0, 2) +
             uint_to_bytes(16, 2) + specs + challenge;
  tls_session server(false, 0, true, links);
  server.receive(str(char(0x80), 1) + char(body.length()) + body);
  ASSERT_FALSE(server.failed());
  EXPECT_EQ(server.client_random, str(char(0), 16) + challenge);
  EXPECT_EQ(server.protocol, 0);
  EXPECT_EQ(be_at(server.chosen_suite, 0, 2), 0x0004u);
  EXPECT_EQ(server.output[0], 22);
  EXPECT_EQ(server.sent_step, 7);
  // Only a server's first record may be in that form.
  tls_session client(true, 0, true, links);
  client.start();
  client.receive(str(char(0x80), 1) + char(body.length()) + body);
  EXPECT_TRUE(client.failed());
}

// A cache entry lives 60 s from the ClientHello that made it.
TEST_F(TlsFaults, SessionCacheLifetime) {
  clock_set_manual(true);
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  connect(client, server, 0x002F);
  ASSERT_EQ(tls_session_cache.size(), 1);
  EXPECT_TRUE(tls_session_cache_find(server.keys.session_id).valid());
  clock_advance_ms(59000);
  timeout::runDue();
  EXPECT_EQ(tls_session_cache.size(), 1);
  clock_advance_ms(1000);
  timeout::runDue();
  EXPECT_EQ(tls_session_cache.size(), 0);
  clock_set_manual(false);
  // reset keeps what a resumption needs.
  str master = server.keys.master_secret;
  server.reset();
  EXPECT_EQ(server.keys.master_secret, master);
  EXPECT_EQ(be_at(server.chosen_suite, 0, 2), 0x002Fu);
  EXPECT_EQ(server.sent_step, 0);
}

}  // namespace
