// The HTML of the certificate pages, on certificates made by openssl.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/files.h"
#include "core/log.h"
#include "platform/platform.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "tls/certificates.h"
#include "tls/x509.h"
#include "webserver/web_certificates.h"

namespace {

// Path of the scratch directory, set in SetUpTestSuite and empty before that. It ends in a slash
// because read() and the shell commands append file names to it directly.
std::string pki;

// Runs a command inside pki, so the openssl calls can use bare file names. A failing cd skips the
// command, and the result is 0 only on success, which is what the ASSERT_EQ checks compare with.
int sh(const std::string& command) { return system(("cd " + pki + " && " + command + " >/dev/null 2>&1").c_str()); }

// Loads a file of pki whole. Binary mode and the explicit length matter because DER data may hold
// zero bytes, where a C string would end. A file that cannot be opened gives an empty str.
str read(const std::string& file) {
  std::ifstream f(pki + file, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string s = ss.str();
  return str(s.data(), static_cast<int>(s.size()));
}

str der_of(const char* name) { return read(std::string(name) + ".der"); }

// The certificates are made once for the suite, since generating keys is slow, and are only read
// afterwards. Each test gets its own phone root and empty certificate stores, so what one test
// files cannot show up on a page of the next.
class WebCertificatePages : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { (void)system(("rm -rf " + pki).c_str()); }
  static void SetUpTestSuite() {
    // The process id keeps test runs going on at the same time out of each other's directories.
    pki = ::testing::TempDir() + "web_cert_pages_" + std::to_string(getpid()) + "/";
    // openssl ca needs its database to exist beforehand: an empty index and a serial file. The
    // serial is hexadecimal, so leaf gets 1000, html 1001 and old 1002.
    ASSERT_EQ(system(("rm -rf " + pki + " && mkdir -p " + pki + "db && touch " + pki + "db/index.txt && echo 1000 > " +
                      pki + "db/serial")
                         .c_str()),
              0);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes
    // ca.cnf before openssl reads it. Its relative paths work because sh() changes into pki first.
    std::ofstream(pki + "ca.cnf") << "[ca]\ndefault_ca = c\n[c]\ndatabase = db/index.txt\nserial = db/serial\n"
                                     "new_certs_dir = db\ndefault_md = sha256\npolicy = p\nunique_subject = no\n"
                                     "[p]\ncommonName = supplied\n";
    ASSERT_EQ(sh("openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj '/CN=Page CA' "
                 "-addext basicConstraints=critical,CA:TRUE"),
              0);
    // In a -subj argument a slash starts the next name part, so the one in the closing tag is
    // escaped with a backslash. The common name that results is <b>x</b>.
    const char* leaves[][2] = {{"leaf", "/CN=leaf.test"}, {"html", "/CN=<b>x<\\/b>"}, {"old", "/CN=old.test"}};
    for (const auto& l : leaves) {
      std::string name = l[0];
      ASSERT_EQ(sh("openssl req -newkey rsa:1024 -nodes -keyout " + name + ".key -out " + name + ".csr -subj '" + l[1] +
                   "'"),
                0);
      // The old certificate is valid from 1 January to 1 February 2020, so it is expired whenever
      // the test runs. The others last ten days from now.
      std::string dates = name == "old" ? "-startdate 200101000000Z -enddate 200201000000Z" : "-days 10";
      ASSERT_EQ(sh("openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -notext " + dates + " -in " + name +
                   ".csr -out " + name + ".pem"),
                0);
    }
    for (const char* name : {"ca", "leaf", "html", "old"})
      ASSERT_EQ(sh(std::string("openssl x509 -in ") + name + ".pem -outform DER -out " + name + ".der"), 0);
  }
  void SetUp() override {
    log_set_stderr(false);
    root_ = ::testing::TempDir() + "web_cert_root_" + std::to_string(getpid());
    ASSERT_EQ(system(("rm -rf " + root_ + " && mkdir -p " + root_ + "/qeltconfig").c_str()), 0);
    // The variable must be in place before reload_root, and TearDown likewise removes it before
    // reloading.
    setenv("PHONE_ROOT", root_.c_str(), 1);
    platform::reload_root();
    store_.reset_to_defaults(str());
    // These stores are globals that outlive the fixture, so they are emptied both before and after
    // each test.
    tls::authority_certificates.clear();
    tls::server_certificates.clear();
    tls::unknown_certificates.clear();
  }
  void TearDown() override {
    tls::authority_certificates.clear();
    tls::server_certificates.clear();
    tls::unknown_certificates.clear();
    (void)system(("rm -rf " + root_).c_str());
    unsetenv("PHONE_ROOT");
    platform::reload_root();
    log_set_stderr(true);
  }
  // The subject key serves as the key in the stores, as the base of the file name and in the links
  // of the pages.
  static str key_of(const char* name) { return x509_certificate(der_of(name)).subject_key; }
  // Files a certificate in the server store as an accepted one is filed.
  static void store_server_certificate(const char* name) {
    const str file = key_of(name) + ".DER";
    // A failed ASSERT here leaves only this helper, so the test goes on without the store entry.
    ASSERT_TRUE(file_write(str(platform_path(tls::kServerDirectory)) + file, der_of(name)));
    tls::server_certificates.insert(key_of(name), file);
  }
  std::string root_;
  settings store_;
};

TEST_F(WebCertificatePages, PagesShowStoredAndRefusedCertificates) {
  store_server_certificate("leaf");
  store_server_certificate("old");
  str page = server_certificates_html();
  EXPECT_TRUE(page.contains(str("certificates.htm?del=") + key_of("leaf"), true));
  EXPECT_TRUE(
      page.contains(str("Filename on FS:</td><td nowrap class=\"normalText\">") + key_of("leaf") + ".DER", true));
  EXPECT_TRUE(page.contains(str("Common Name: <b>leaf.test</b>"), true));
  // openssl ca without extensions makes version 1 certificates.
  EXPECT_TRUE(page.contains(str("Version:</td><td class=\"normalText\">1</td>"), true));
  // Ascending subject keys, whatever the order of adding.
  const bool leaf_first = str::less_nocase(key_of("leaf"), key_of("old"));
  // Comparing the two truth values makes the check hold whichever of the keys sorts first.
  EXPECT_EQ(page.find(key_of("leaf"), true) < page.find(key_of("old"), true), leaf_first);
  // Only the expired one carries the red mark.
  const int marks = page.count_char('(') - 4;  // two "(oid name)" pairs per block
  // Two blocks with two pairs each account for 4 opening brackets. The expired mark adds a fifth,
  // and 5 - 4 = 1.
  EXPECT_EQ(marks, 1);
  EXPECT_TRUE(page.contains(str("<b><font color=\"red\">&nbsp;("), true));

  // A refused certificate's name cannot write HTML into the page.
  tls::unknown_certificates.insert(key_of("html"), der_of("html"));
  // Unlike the server store, which maps a key to a file name, this store was given the DER bytes
  // themselves.
  str unknown = unknown_certificates_html();
  EXPECT_TRUE(unknown.contains(str("certificates.htm?add=") + key_of("html"), true));
  EXPECT_FALSE(unknown.contains(str("<b>x</b>"), true));
  EXPECT_TRUE(unknown.contains(str("&lt;b&gt;x&lt;/b&gt;"), true));

  ASSERT_TRUE(file_write(str(platform_path(tls::kAuthorityDirectory)) + "anchor.crt", der_of("ca")));
  // Nothing is inserted by hand here: the certificate reaches the page only by being loaded from
  // the authority directory.
  tls::LoadAuthorityCertificates();
  EXPECT_TRUE(authority_certificates_html().contains(str("Page CA"), true));
}

// Each index stands for one state: 2 has certificate and key, 3 lacks the key, 4 holds text that
// is no certificate but still gets a row, and 1 is never set and must not appear.
TEST_F(WebCertificatePages, IdentityCertificates) {
  str pem = read("leaf.pem");
  str key = read("leaf.key");
  store_.set_array_value(aid::user_tlsdsk_store, 2, pem + key);
  store_.set_array_value(aid::user_tlsdsk_store, 3, pem);
  store_.set_array_value(aid::user_tlsdsk_store, 4,
                         str("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
  str page = own_certificates_html(store_);
  EXPECT_TRUE(page.contains(str("none (TLS-DSK-2)</td>"), true));
  EXPECT_TRUE(
      page.contains(str("none (TLS-DSK-3)<b><font color=\"red\">  The private key was lost!</font></b>"), true));
  EXPECT_TRUE(page.contains(str(" 4:</td>"), true));
  EXPECT_FALSE(page.contains(str("TLS-DSK-1"), true));
}

}  // namespace
