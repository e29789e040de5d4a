/*
 * Builds the authority and its leaves by running openssl through the shell, one step after
 * another, and stops at the first that fails. The folder's name is put directly before file names,
 * so it must end in a slash. Whatever it held before is deleted.
 */
#include "support/test_pki.h"

#include <cstdlib>
#include <fstream>

namespace {

// The `cd` runs in the shell that system() starts, so the test's own working directory stays as it
// is.
bool run_in(const std::string& folder, const std::string& command) {
  return system(("cd " + folder + " && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

bool make_test_pki(const std::string& pki) {
  if (system(("rm -rf " + pki + " && mkdir -p " + pki + "db && touch " + pki + "db/index.txt && echo 1000 > " + pki +
              "db/serial")
                 .c_str()) != 0)
    return false;
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(pki + "ca.cnf") << "[ca]\ndefault_ca = c\n[c]\ndatabase = db/index.txt\nserial = db/serial\n"
                                   "new_certs_dir = db\ndefault_md = sha256\npolicy = p\nunique_subject = no\n"
                                   "[p]\ncommonName = supplied\n";
  if (!run_in(pki, "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj '/CN=Page CA' "
                   "-addext basicConstraints=critical,CA:TRUE"))
    return false;
  // In a subject a slash starts a new field; the backslash keeps the one in the markup, giving the
  // name <b>x</b>.
  const char* leaves[][2] = {{"leaf", "/CN=leaf.test"}, {"html", "/CN=<b>x<\\/b>"}, {"old", "/CN=old.test"}};
  for (const auto& l : leaves) {
    const std::string name = l[0];
    if (!run_in(pki, "openssl req -newkey rsa:1024 -nodes -keyout " + name + ".key -out " + name + ".csr -subj '" +
                         l[1] + "'"))
      return false;
    // The dates read YYMMDDHHMMSSZ: "old" is valid from 1 January to 1 February 2020.
    const std::string dates = name == "old" ? "-startdate 200101000000Z -enddate 200201000000Z" : "-days 10";
    // Signing goes through `openssl ca` because it takes explicit start and end dates; -batch
    // keeps it from waiting for a confirmation.
    if (!run_in(pki, "openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -notext " + dates + " -in " + name +
                         ".csr -out " + name + ".pem"))
      return false;
  }
  for (const char* name : {"ca", "leaf", "html", "old"})
    if (!run_in(pki, std::string("openssl x509 -in ") + name + ".pem -outform DER -out " + name + ".der")) return false;
  return true;
}
