// Adding, accepting and deleting certificates on certificates made by
// openssl (the pages that show them: tests/webserver).

#include "tls_fixture.h"

#include "core/files.h"
#include "settings/setting_ids.h"
#include "tls/x509.h"
#include "support/test_pki.h"

namespace {

// Takes certificates through refusal, adding, acceptance from the pending table and deletion, and
// checks the outcome by return value, log line, in-memory table and .DER file. One directory of
// test certificates serves the whole suite, while two tables are emptied before each test. The
// path in pki ends with a slash because file names are appended to it directly.
std::string pki;


str read(const std::string& file) { return read_bytes(pki + file); }

str der_of(const char* name) { return read(std::string(name) + ".der"); }

class CertificatePages : public TlsTest {
 protected:
  static void TearDownTestSuite() { system(("rm -rf " + pki).c_str()); }
  static void SetUpTestSuite() {
    pki = ::testing::TempDir() + "tls_pages_" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(make_test_pki(pki));
  }
  void SetUp() override {
    TlsTest::SetUp();
    // These tables are global, so a certificate left by an earlier test could turn an expected
    // refusal into an acceptance.
    tls::authority_certificates.clear();
    tls::server_certificates.clear();
  }
  static str key_of(const char* name) { return x509_certificate(der_of(name)).subject_key; }
  // Stored files are named by subject key, not by the test's short name; an empty file does not
  // count as stored.
  static bool stored(const char* directory, const char* name) {
    return file_size(str(platform_path(directory)) + key_of(name) + ".DER") > 0;
  }
};

TEST_F(CertificatePages, ProvisionedCertificatesNeedTrust) {
  EXPECT_FALSE(tls::AddProvisionedCertificate(der_of("leaf")));
  EXPECT_TRUE(logged("is an untrusted certificate and was refused to add to trusted server certificates."));
  EXPECT_FALSE(tls::AddProvisionedCertificate(str("junk")));
  EXPECT_TRUE(logged("Warning: Attempt to add an invalid server certificate."));
  // With its (SHA-256 signing) authority stored it is kept.
  ASSERT_TRUE(file_write(str(platform_path(tls::kAuthorityDirectory)) + "anchor.crt", der_of("ca")));
  // The same leaf is refused above and kept below; loading the directory into the authority table
  // makes the difference.
  tls::LoadAuthorityCertificates();
  EXPECT_TRUE(tls::AddProvisionedCertificate(der_of("leaf")));
  EXPECT_TRUE(stored(tls::kProvisionedDirectory, "leaf"));
  EXPECT_NE(tls::server_certificates.find(key_of("leaf")), nullptr);
  EXPECT_TRUE(logged("New server certificate added via provisioning:  <"));
}

TEST_F(CertificatePages, UploadsNeedAdminModeAndDer) {
  store->set_value(sid::admin_mode, str("off"));
  EXPECT_FALSE(tls::AddServerCertificate(*store, der_of("leaf")));
  EXPECT_TRUE(logged("No permission to add certificate. Please switch to admin mode."));
  store->set_value(sid::admin_mode, str("on"));
  str pem = read("leaf.pem");
  ASSERT_FALSE(pem.empty());
  // Admin mode is on by now, so this refusal comes from the format alone.
  EXPECT_FALSE(tls::AddServerCertificate(*store, pem));
  EXPECT_TRUE(logged("Assure it is in DER format."));
  EXPECT_TRUE(tls::AddServerCertificate(*store, der_of("leaf")));
  EXPECT_TRUE(stored(tls::kServerDirectory, "leaf"));
}

TEST_F(CertificatePages, AcceptAndDelete) {
  tls::unknown_certificates.insert(key_of("leaf"), der_of("leaf"));
  EXPECT_TRUE(tls::AddServerCertificateData(key_of("leaf")));
  // The first call took the entry out of the pending table, so the same key has nothing left to
  // accept.
  EXPECT_FALSE(tls::AddServerCertificateData(key_of("leaf")));
  EXPECT_TRUE(tls::unknown_certificates.empty());
  EXPECT_TRUE(stored(tls::kServerDirectory, "leaf"));
  // The accepted certificate is now trusted as a stored copy.
  EXPECT_TRUE(tls::VerifyCertificate(x509_certificate(der_of("leaf"))));

  EXPECT_TRUE(tls::DeleteServerCertificate(key_of("leaf")));
  EXPECT_FALSE(stored(tls::kServerDirectory, "leaf"));
  EXPECT_EQ(tls::server_certificates.find(key_of("leaf")), nullptr);
  // Names that are not subject keys never reach the file system.
  ASSERT_TRUE(file_write(str(platform_path("/qeltconfig/keep.DER")), str("x")));
  // The call returns true here too, so the proof is the file's size, still the one byte written
  // above.
  EXPECT_TRUE(tls::DeleteServerCertificate(str("../../keep")));
  EXPECT_EQ(file_size(str(platform_path("/qeltconfig/keep.DER"))), 1);
}

}  // namespace
