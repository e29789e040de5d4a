// The session's own credentials: where they come from, reading the RSA
// key (PKCS #1 and #8), and the key and certificate services.

#include "tls_fixture.h"

#include "core/encode.h"
#include "core/files.h"
#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "settings/setting_ids.h"
#include "tls/tls_builtin.h"
#include "tls/tls_private.h"
#include "tls/tls_services.h"
#include "tls/x509.h"

namespace {

std::string keys;  // openssl-made key pair and certificate

str file(const char* name) { return read_bytes(keys + name); }

int sh(const std::string& command) { return run_in(keys, command); }

class TlsCredentials : public TlsTest {
 protected:
  static void TearDownTestSuite() { system(("rm -rf " + keys).c_str()); }
  static void SetUpTestSuite() {
    keys = ::testing::TempDir() + "tls_keys_" + std::to_string(getpid()) + "/";
    ASSERT_EQ(system(("rm -rf " + keys + " && mkdir -p " + keys).c_str()), 0);
    ASSERT_EQ(sh("openssl genrsa -traditional -out rsa.pem 1024"), 0);
    ASSERT_EQ(sh("openssl pkcs8 -topk8 -nocrypt -in rsa.pem -out pkcs8.pem"), 0);
    ASSERT_EQ(sh("openssl req -x509 -key rsa.pem -out cert.pem -days 30 -subj '/CN=flash.test'"), 0);
    ASSERT_EQ(sh("openssl rsa -in rsa.pem -traditional -outform DER -out rsa.der"), 0);
    // A second pair of the same sizes: its files differ from the first in
    // content only.
    ASSERT_EQ(sh("openssl genrsa -traditional -out rsa2.pem 1024"), 0);
    ASSERT_EQ(sh("openssl req -x509 -key rsa2.pem -out cert2.pem -days 30 -subj '/CN=flash.tost'"), 0);
  }
  void put_flash(const char* name, const str& content) {
    ASSERT_TRUE(file_write(str(platform_path(std::string("/qeltconfig/") + name)), content));
  }
  static str common_name(const str& der) { return x509_certificate(der).subject.common_name; }
};

TEST_F(TlsCredentials, WhereTheOwnCertificateComesFrom) {
  // Nothing configured: the default of tls_default_cert, issued by the
  // built-in authority, which is sent after it.
  tls_session fresh(false, 0, true, links);
  EXPECT_STREQ(common_name(fresh.own_certificate).c_str(), "qelt phone");
  EXPECT_EQ(fresh.client_certificate, fresh.own_certificate);
  EXPECT_EQ(fresh.second_certificate, tls::builtin_authority_certificate());
  EXPECT_EQ(fresh.own_key_present, 1);
  EXPECT_STREQ(fresh.own_common_name.c_str(), "qelt phone");
  EXPECT_EQ(tls::localhost_fingerprint.length(), 32);

  // webserver_cert with a PKCS #8 key: used, nothing after it.
  store->set_value(sid::webserver_cert, file("cert.pem") + file("pkcs8.pem"));
  tls_session configured(false, 0, true, links);
  EXPECT_STREQ(common_name(configured.own_certificate).c_str(), "flash.test");
  EXPECT_EQ(configured.own_key_present, 1);
  EXPECT_TRUE(configured.second_certificate.empty());
  // A certificate without a key falls back to the default pair.
  store->set_value(sid::webserver_cert, file("cert.pem"));
  tls_session keyless(false, 0, true, links);
  EXPECT_STREQ(common_name(keyless.own_certificate).c_str(), "qelt phone");
  store->set_value(sid::webserver_cert, str());

  // The flash files: the certificate stays even without its key.
  put_flash("certificate.cer", file("cert.pem"));
  tls_session flash_only(false, 0, true, links);
  EXPECT_STREQ(common_name(flash_only.own_certificate).c_str(), "flash.test");
  EXPECT_EQ(flash_only.own_key_present, 0);
  EXPECT_TRUE(flash_only.second_certificate.empty());
  put_flash("private.pem", file("rsa.pem"));
  tls_session flash(false, 0, true, links);
  EXPECT_EQ(flash.own_key_present, 1);

  tls_session bare(true, 0, false, links);
  EXPECT_TRUE(bare.own_certificate.empty());
  EXPECT_EQ(bare.own_key_present, 0);
}

// Every session takes the pair its sources hold now: a change of the
// flash files or the settings between two connections is in force for the
// next one, with the key that belongs to the certificate.
TEST_F(TlsCredentials, EachSessionTakesTheCredentialsAsTheyStandNow) {
  const str first_pair = file("cert.pem") + file("rsa.pem");
  struct {
    const char* step;
    const char* certificate_file;  // null: no flash files
    const char* key_file;
    str configured;
    const char* common_name;
  } steps[] = {
      {"flash files", "cert.pem", "rsa.pem", str(), "flash.test"},
      {"the same again", "cert.pem", "rsa.pem", str(), "flash.test"},
      {"flash files replaced", "cert2.pem", "rsa2.pem", str(), "flash.tost"},
      {"the replaced ones again", "cert2.pem", "rsa2.pem", str(), "flash.tost"},
      {"webserver_cert set", "cert2.pem", "rsa2.pem", first_pair, "flash.test"},
      {"webserver_cert cleared", "cert2.pem", "rsa2.pem", str(), "flash.tost"},
      {"flash files removed", nullptr, nullptr, str(), "qelt phone"},
      {"flash files back", "cert.pem", "rsa.pem", str(), "flash.test"},
  };
  for (const auto& step : steps) {
    if (step.certificate_file) {
      put_flash("certificate.cer", file(step.certificate_file));
      put_flash("private.pem", file(step.key_file));
    } else {
      file_remove(str(platform_path("/qeltconfig/certificate.cer")));
      file_remove(str(platform_path("/qeltconfig/private.pem")));
    }
    store->set_value(sid::webserver_cert, step.configured);
    tls_session client(true, 0, false, links), server(false, 0, true, links);
    EXPECT_STREQ(server.own_common_name.c_str(), step.common_name) << step.step;
    EXPECT_EQ(tls::localhost_fingerprint, md5_hex(server.own_certificate)) << step.step;
    client.start();
    exchange(client, server);
    EXPECT_TRUE(server.established()) << step.step;
    EXPECT_STREQ(client.peer_common_name.c_str(), step.common_name) << step.step;
  }
}

// A server without a usable key refuses RSA handshakes instead of
// sending a certificate it cannot use.
TEST_F(TlsCredentials, ServerWithoutKeyRefuses) {
  put_flash("certificate.cer", file("cert.pem"));
  tls_session client(true, 0, true, links), server(false, 0, true, links);
  client.start();
  server.receive(take(client.output));
  EXPECT_TRUE(server.failed());
  EXPECT_EQ(server.output, str("\x15\x03\x01\x00\x02\x02\x28", 7));
}

TEST_F(TlsCredentials, ReadingRsaKeys) {
  rsa_key key;
  str n, e, d, p, q;
  ASSERT_EQ(tls::ReadRsaKey(file("rsa.der"), key, n, e, d, p, q), 1);
  EXPECT_EQ(n.length(), 258);
  EXPECT_STREQ(n.left(2).c_str(), "00");
  EXPECT_STREQ(e.c_str(), "010001");
  EXPECT_NE(p.left(2), str("00"));
  EXPECT_EQ(p.length(), 128);
  EXPECT_EQ(key.type, RSA_KEY_PRIVATE_CRT);
  // Read again (from the kept set-up): the same key.
  rsa_key again;
  ASSERT_EQ(tls::ReadRsaKey(file("rsa.der"), again, n, e, d, p, q), 1);
  str m(char(0x42), 64), c1, c2;
  rsa_private_op(c1, m.data(), m.length(), key);
  rsa_private_op(c2, m.data(), m.length(), again);
  EXPECT_EQ(c1, c2);

  struct {
    const char* what;
    str der;
    const char* line;
  } refused[] = {
      {"PKCS #8 as it stands", pem_block(file("pkcs8.pem"), str("BEGIN PRIVATE KEY"), str("END PRIVATE KEY"), true),
       "tls::Could not read rsa modulus (n)"},
      {"not a SEQUENCE", str("\x02\x01\x00", 3), "tls::Could not read rsa parameters, key seems to be incorrect"},
      {"cut after n", file("rsa.der").left(140), "tls::Could not read rsa public exponent (e)"},
  };
  for (const auto& r : refused) {
    log_clear();
    EXPECT_EQ(tls::ReadRsaKey(r.der, key, n, e, d, p, q), 0) << r.what;
    EXPECT_TRUE(logged(r.line)) << r.what;
  }
  // The PKCS #8 wrapper is taken off before reading.
  EXPECT_EQ(tls_detail::private_key_der(file("pkcs8.pem")), file("rsa.der"));
}

TEST_F(TlsCredentials, KeyAndCertificateServices) {
  tls_session s(true, 0, false, links);
  EXPECT_TRUE(tls::OwnKeyPem(s).empty());
  EXPECT_TRUE(tls::OwnCertificateRequest(s, str("phone.test")).empty());
  tls::MakeRsaKey(s);
  ASSERT_EQ(s.own_key_present, 1);
  EXPECT_STREQ(s.rsa_modulus.left(2).c_str(), "00");
  EXPECT_STREQ(s.rsa_public_exponent.c_str(), "010001");
  put_flash("key.pem", tls::OwnKeyPem(s));
  EXPECT_EQ(system(("openssl rsa -check -noout -in " + platform_path("/qeltconfig/key.pem") + " >/dev/null 2>&1").c_str()),
            0);
  put_flash("request.der", base64_decode(tls::OwnCertificateRequest(s, str("phone.test"))));
  EXPECT_EQ(system(("openssl req -inform DER -verify -noout -in " + platform_path("/qeltconfig/request.der") +
                    " >/dev/null 2>&1")
                       .c_str()),
            0);

  s.keys.master_secret = str(char(1), 48);
  s.client_random = str(char(2), 32);
  s.server_random = str(char(3), 32);
  tls::MakeEapKeys(s);
  str first = s.eap_key_1, second = s.eap_key_2;
  EXPECT_EQ(first.length(), 32);
  tls::MakeEapKeys(s);
  EXPECT_EQ(s.eap_key_1, first);
  EXPECT_EQ(s.eap_key_2, second);
  s.mac_algorithm = 0;
  EXPECT_TRUE(tls::EapKeyMac(s, 1, str("x")).empty());
  s.mac_algorithm = 2;
  EXPECT_EQ(tls::EapKeyMac(s, 1, str("x")).length(), 40);

  s.client_certificate = str("not a certificate");
  tls::ReadOwnCertificateFacts(s);
  EXPECT_TRUE(s.own_common_name.empty());
  EXPECT_TRUE(s.own_not_after.empty());
}

}  // namespace
