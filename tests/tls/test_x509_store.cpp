// X.509 parsing, the validity window and the trust decision, on
// certificates made by openssl in a fixture store under a temporary
// PHONE_ROOT.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "crypto/der.h"
#include "crypto/digest.h"
#include "platform/platform.h"
#include "tls/certificates.h"
#include "tls/validity.h"
#include "tls/x509.h"

namespace {

std::string dir;  // fixture folder: keys and certificates

int sh(const std::string& command) { return system(("cd " + dir + " && " + command + " >/dev/null 2>&1").c_str()); }

str read(const std::string& name) {
  std::ifstream f(dir + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  return str(s.data(), int(s.size()));
}

class Certificates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = ::testing::TempDir() + "pki_" + std::to_string(getpid()) + "/";
    std::string root = dir + "root";
    ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + root).c_str()), 0);
    const char* sign = "openssl x509 -req -days 10 -sha1 -CAcreateserial ";
    // A CA, a leaf it signed (v1, no extensions), a second leaf with the
    // same subject, a leaf signed by the first leaf (not a CA), an md5 leaf.
    ASSERT_EQ(sh("openssl req -x509 -newkey rsa:1024 -nodes -keyout ca.key -out ca.pem -days 30 -sha1 "
                 "-subj '/C=DE/ST=Bavaria/L=Munich/O=Test Org/CN=Test CA' -addext basicConstraints=critical,CA:TRUE"),
              0);
    ASSERT_EQ(sh("openssl req -newkey rsa:1024 -nodes -keyout srv.key -out srv.csr -subj '/CN=server.test'"), 0);
    ASSERT_EQ(sh(std::string(sign) + "-in srv.csr -CA ca.pem -CAkey ca.key -out srv.pem"), 0);
    ASSERT_EQ(sh(std::string(sign) + "-in srv.csr -CA ca.pem -CAkey ca.key -out srv2.pem"), 0);
    ASSERT_EQ(sh("openssl req -newkey rsa:1024 -nodes -keyout leaf.key -out leaf.csr -subj '/CN=leaf.test'"), 0);
    ASSERT_EQ(sh(std::string(sign) + "-in leaf.csr -CA srv.pem -CAkey srv.key -out leaf.pem"), 0);
    ASSERT_EQ(sh("openssl x509 -req -days 10 -md5 -CAcreateserial -in leaf.csr -CA ca.pem -CAkey ca.key -out md5.pem"), 0);
    for (const char* name : {"ca", "srv", "srv2", "leaf", "md5"}) {
      ASSERT_EQ(sh(std::string("openssl x509 -in ") + name + ".pem -outform DER -out " + name + ".der"), 0);
    }
    setenv("PHONE_ROOT", root.c_str(), 1);
    platform::reload_root();
  }

  void SetUp() override {
    system(("rm -rf " + dir + "root/qeltconfig").c_str());
    tls::authority_certificates.clear();
    tls::server_certificates.clear();
  }

  static str store_path(const char* directory, const str& name) {
    return str(platform_path(directory)) + name;
  }
  static void put(const char* directory, const str& name, const char* cert) {
    ASSERT_TRUE(file_write(store_path(directory, name), read(std::string(cert) + ".der")));
  }
  static x509_certificate cert(const char* name) { return x509_certificate(read(std::string(name) + ".der")); }
};

TEST_F(Certificates, ParsesOpensslCertificates) {
  x509_certificate ca = cert("ca"), srv = cert("srv");
  ASSERT_TRUE(ca.valid);
  EXPECT_EQ(ca.version, 2);
  EXPECT_STREQ(ca.signature_algorithm.c_str(), "1.2.840.113549.1.1.5");
  EXPECT_STREQ(ca.key_algorithm.c_str(), "1.2.840.113549.1.1.1");
  EXPECT_STREQ(hex_encode(ca.exponent).c_str(), "010001");
  EXPECT_EQ(ca.modulus.length(), 129);  // with its leading zero octet
  EXPECT_EQ(ca.signature.length(), 128);
  EXPECT_STREQ(ca.subject.common_name.c_str(), "Test CA");
  EXPECT_STREQ(ca.subject.organization.c_str(), "Test Org");
  EXPECT_STREQ(ca.subject.country.c_str(), "DE");
  EXPECT_STREQ(ca.subject.locality.c_str(), "Munich");
  EXPECT_STREQ(ca.subject.state.c_str(), "Bavaria");
  EXPECT_TRUE(ca.has_basic_constraints);
  EXPECT_TRUE(ca.is_ca);
  EXPECT_EQ(ca.subject_key.length(), 40);
  EXPECT_TRUE(ca.subject_key.equals(ca.issuer_key, true));  // self-signed
  EXPECT_EQ(ca.not_before.field_count('/'), 3);

  ASSERT_TRUE(srv.valid);
  EXPECT_EQ(srv.version, 0);  // no version field
  EXPECT_FALSE(srv.is_ca);
  EXPECT_TRUE(srv.issuer_key.equals(ca.subject_key, true));
  EXPECT_STREQ(srv.issuer.common_name.c_str(), "Test CA");
  // Same subject bytes, same key; tbs is the signed part.
  EXPECT_TRUE(srv.subject_key.equals(cert("srv2").subject_key, true));
  EXPECT_TRUE(srv.der.find(srv.tbs, true) == 4);
  EXPECT_STREQ(srv.subject.text().c_str(),
               "Country: ; State: ; Locality ; Organization: ; Common Name: server.test; eMail:  ");
}

TEST_F(Certificates, ParserRefusesBrokenStructures) {
  x509_certificate empty{str()};
  EXPECT_FALSE(empty.valid);
  str der = read("srv.der");
  for (int cut : {10, 100, 300}) {
    x509_certificate c(der.substr(0, cut));
    EXPECT_TRUE(c.modulus.empty() || c.modulus.length() <= cut) << cut;
  }
  // A tbsCertificate of five elements.
  str five = der_encode(0x30, der_encode(2, str(char(1), 1)) + der_encode(0x30, str("a")) +
                                  der_encode(0x30, str("b")) + der_encode(0x30, str("c")) + der_encode(0x30, str("d")));
  x509_certificate c(der_encode(0x30, five + der_encode(0x30, str("x")) + der_encode(3, str("\0y", 2))));
  EXPECT_FALSE(c.valid);
}

// Cut and damaged certificates are parsed without reading outside the data
// (the sanitizer build checks) and without hanging.
TEST_F(Certificates, DamagedInputIsSafe) {
  str der = read("ca.der");
  int before = log_get_level(0);
  log_set_level(2);  // the parser's level-5 lines would flood the output
  for (int cut = 0; cut <= der.length(); ++cut) x509_certificate c(der.substr(0, cut));
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    str damaged = der;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 1103515245u + 12345u;
      int pos = int((seed >> 8) % uint32_t(der.length()));
      damaged.set_at(pos, char(seed >> 24));
    }
    x509_certificate c(damaged);
    if (c.valid) {
      EXPECT_LE(c.modulus.length(), der.length());
      (void)tls::VerifyCertificate(c);
    }
  }
  log_set_level(before);
}

TEST(X509Codecs, Texts) {
  EXPECT_STREQ(utc_time_text(str("091231235959Z")).c_str(), "31/12/09");
  EXPECT_TRUE(utc_time_text(str("0912312359")).empty());
  EXPECT_STREQ(oid_text(hex_decode(str("550403"))).c_str(), "2.5.4.3");
  EXPECT_STREQ(oid_text(hex_decode(str("2A864886F70D010901"))).c_str(), "1.2.840.113549.1.9.1");
  EXPECT_STREQ(oid_text(hex_decode(str("2A864886F70D010105"))).c_str(), "1.2.840.113549.1.1.5");
  EXPECT_STREQ(hex_encode(bit_string_bytes(hex_decode(str("04AABB")))).c_str(), "aabb");
  EXPECT_TRUE(bit_string_bytes(str()).empty());
  EXPECT_STREQ(oid_name(str("1.2.840.113549.1.1.2")).c_str(), "md2WithRSAEncryption");
  EXPECT_STREQ(oid_name(str("1.2.3")).c_str(), "unknownObjectIdentifier");

  distinguished_name dn;
  str two_cn = hex_decode(str("0603550403") + str("0C0141") + str("0603550403") + str("0C0142"));
  dn.parse_attributes(two_cn);
  EXPECT_STREQ(dn.common_name.c_str(), "B");

  str pem("junk\r\n-----BEGIN CERTIFICATE-----\r\nQUJD\nREVG\r\n  --- END CERTIFICATE ---  \nafter");
  EXPECT_STREQ(pem_block(pem, str("BEGIN CERTIFICATE"), str("END CERTIFICATE"), true).c_str(), "ABCDEF");
  EXPECT_STREQ(pem_block(pem, str("begin certificate"), str("END CERTIFICATE"), false).c_str(), "QUJDREVG");
  EXPECT_TRUE(pem_block(str("-----BEGIN CERTIFICATE-----\nQUJD\n"), str("BEGIN CERTIFICATE"),
                        str("END CERTIFICATE"), true)
                  .empty());
}

TEST(Validity, DaysLeft) {
  // 2010-01-31 12:00 UTC is day 31 + 30 x 1 + 365 x 110 = 40211.
  const int64_t jan31_2010 = 1264939200;
  struct {
    const char *from, *to;
    int left, period;
  } cases[] = {
      {"01/01/10", "31/01/10", 1, 31},      // the not-after day itself
      {"01/01/10", "30/01/10", 0, 30},      // the day after
      {"31/01/10", "10/03/10", 40, 40},     // the not-before day: the whole period
      {"01/02/10", "01/02/10", 1, 1},       // 31/01 and 01/02 count as one day
      {"01/01/45", "01/01/50", 0, -34674},  // 50 is 1950
      {"01/01/09", "01/01/49", 14206, 14601},
  };
  for (const auto& c : cases) {
    int period = -7;
    EXPECT_EQ(tls::ValidityDaysLeftAt(str(c.from), str(c.to), period, jan31_2010), c.left) << c.from << " " << c.to;
    EXPECT_EQ(period, c.period) << c.from << " " << c.to;
  }
  int period = 123;
  EXPECT_EQ(tls::ValidityDaysLeftAt(str("010110"), str("01/01/11"), period, jan31_2010), 0);
  EXPECT_EQ(period, 123);
}

TEST_F(Certificates, TrustDecision) {
  x509_certificate srv = cert("srv"), srv2 = cert("srv2"), leaf = cert("leaf"), ca = cert("ca"), md5c = cert("md5");
  // Unknown issuer.
  EXPECT_FALSE(tls::VerifyCertificate(srv));

  // A trust anchor under any file name.
  put(tls::kAuthorityDirectory, str("anything.crt"), "ca");
  tls::LoadAuthorityCertificates();
  EXPECT_EQ(tls::authority_certificates.size(), 1);
  EXPECT_TRUE(tls::VerifyCertificate(srv));
  EXPECT_TRUE(tls::VerifyCertificate(md5c));
  // A changed signature fails.
  x509_certificate bad = srv;
  bad.signature.set_at(50, char(bad.signature[50] ^ 0x10));
  EXPECT_FALSE(tls::VerifyCertificate(bad));
  // A changed tbs fails.
  x509_certificate bad_tbs = srv;
  bad_tbs.tbs.set_at(20, char(bad_tbs.tbs[20] ^ 1));
  EXPECT_FALSE(tls::VerifyCertificate(bad_tbs));
}

TEST_F(Certificates, StoredServerCertificates) {
  x509_certificate srv = cert("srv"), srv2 = cert("srv2"), leaf = cert("leaf"), ca = cert("ca");
  // A stored copy is trusted; a different one with the same subject clashes.
  put(tls::kServerDirectory, srv.subject_key + ".DER", "srv");
  tls::LoadServerCertificates();
  EXPECT_TRUE(tls::VerifyCertificate(srv));
  EXPECT_FALSE(tls::VerifyCertificate(srv2));

  // A stored leaf (not a CA) is no issuer.
  EXPECT_FALSE(tls::VerifyCertificate(leaf));
  // A stored CA certificate is.
  put(tls::kServerDirectory, ca.subject_key + ".DER", "ca");
  tls::LoadServerCertificates();
  EXPECT_EQ(tls::server_certificates.size(), 2);
  x509_certificate md5c = cert("md5");
  EXPECT_TRUE(tls::VerifyCertificate(md5c));
  // The same CA among the provisioned certificates serves as issuer too.
  file_remove(store_path(tls::kServerDirectory, ca.subject_key + ".DER"));
  put(tls::kProvisionedDirectory, ca.subject_key + ".DER", "ca");
  tls::LoadServerCertificates();
  EXPECT_TRUE(tls::VerifyCertificate(md5c));
}

TEST_F(Certificates, OwnCertificateIsNotTrustedByEquality) {
  x509_certificate srv = cert("srv");
  tls::localhost_fingerprint = md5_hex(srv.der);
  EXPECT_FALSE(tls::VerifyCertificate(srv));
  tls::localhost_fingerprint = str();
}

TEST_F(Certificates, ResetAndLatch) {
  x509_certificate srv = cert("srv");
  put(tls::kServerDirectory, srv.subject_key + ".DER", "srv");
  put(tls::kProvisionedDirectory, str("x.DER"), "srv");
  put(tls::kAuthorityDirectory, str("ca.der"), "ca");
  tls::ResetCertificates();
  list<str> names;
  EXPECT_FALSE(list_directory(str(platform_path(tls::kServerDirectory)), str(), names));
  EXPECT_FALSE(list_directory(str(platform_path(tls::kProvisionedDirectory)), str(), names));
  EXPECT_TRUE(list_directory(str(platform_path(tls::kAuthorityDirectory)), str(), names));
  str flag(platform_path(tls::kServerAuthenticationFlagFile));
  EXPECT_STREQ(file_read(flag).c_str(), " ");

  bool switched = true;
  // Off with the flag file: authentication off.
  tls::LoadServerAuthenticationFlag(false, switched);
  EXPECT_EQ(tls::server_authentication, 0);
  EXPECT_FALSE(switched);
  // On: on, and the flag file goes.
  tls::LoadServerAuthenticationFlag(true, switched);
  EXPECT_EQ(tls::server_authentication, 1);
  EXPECT_EQ(file_size(flag), -1);
  // Off again without the file: stays on and asks for the setting back.
  tls::LoadServerAuthenticationFlag(false, switched);
  EXPECT_EQ(tls::server_authentication, 1);
  EXPECT_TRUE(switched);

  // A phone that never ran (no certificate folder) starts as after a
  // reset: off, nothing to report (every fresh start logged the fatal
  // "Attempt to switch off" line).
  std::system(("rm -rf " + platform_path("/qeltconfig/certificates")).c_str());
  log_clear();
  tls::LoadServerAuthenticationFlag(false, switched);
  EXPECT_EQ(tls::server_authentication, 0);
  EXPECT_FALSE(switched);
  EXPECT_STREQ(file_read(flag).c_str(), " ");
  for (int i = 0; i < log_line_count(); ++i) EXPECT_FALSE(log_get_line(i).contains("Attempt to switch off", true));
}

}  // namespace
