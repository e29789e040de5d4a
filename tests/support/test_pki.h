#pragma once
// A small certificate authority made by openssl for tests: "ca" (CN "Page
// CA"), and leaves signed by it: "leaf" (CN leaf.test), "html" (a CN with
// markup in it) and "old" (expired in 2002); each as NAME.pem, NAME.key and
// NAME.der in the folder.

#include <string>

// Makes the folder anew and the certificates in it; false when openssl
// failed (the step is in the test's log).
bool make_test_pki(const std::string& folder);
