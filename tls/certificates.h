#pragma once
// The certificate store on flash, its in-memory indexes and the trust
// decision for a server's certificate.
//
// Directories (under platform_path): authority_certs/ holds trust anchors
// under any file name; server_certs/ and provisioned_certs/ hold accepted
// and provisioned server certificates named by subject key + ".DER".

#include "core/smap.h"
#include "core/str.h"

class settings;
struct x509_certificate;

namespace tls {

extern const char* const kAuthorityDirectory;    // "/qeltconfig/certificates/authority_certs/"
extern const char* const kServerDirectory;       // ".../server_certs/"
extern const char* const kProvisionedDirectory;  // ".../provisioned_certs/"
extern const char* const kServerAuthenticationFlagFile;

// Subject key to file name (trust anchors; server and provisioned
// certificates together), and subject key to DER for refused certificates.
extern smap<str, str> authority_certificates;
extern smap<str, str> server_certificates;
extern smap<str, str> unknown_certificates;
// 1 when received server certificates are verified.
extern int server_authentication;
// Lower-case hex MD5 of the phone's own certificate DER (informational).
extern str localhost_fingerprint;

// The one-way latch between the setting tls_server_authentication and the
// flag file: with the setting on authentication is on and the flag file
// goes; with it off, authentication is off only while the flag file
// exists, otherwise it stays on and setting_switched_on asks the caller to
// write "on" back into the setting. Always 1.
int LoadServerAuthenticationFlag(bool setting_on, bool& setting_switched_on);
// The same on a settings store: the setting is read there and written back.
void LoadServerAuthenticationFlag(settings& set);
void LoadAuthorityCertificates();
void LoadServerCertificates();
// Indexes every parsable certificate file of the directory by subject key.
void LoadCertificateDirectory(smap<str, str>& index, const str& directory);
// Reads and parses the file the index names for the key; false when there
// is none or it is empty.
bool ReadIndexedCertificate(const str& key, const str& directory, const smap<str, str>& index,
                            x509_certificate& out);
// The trust decision for a server's certificate: true = trusted.
bool VerifyCertificate(const x509_certificate& cert);
// Stores a certificate received by provisioning when the store already
// trusts it; false (and a log line) otherwise.
bool AddProvisionedCertificate(const str& der);
// Stores an uploaded DER certificate in server_certs, in admin mode only.
bool AddServerCertificate(settings& store, const str& der);
// Moves a refused certificate (by subject key) into server_certs; false
// when there is none.
bool AddServerCertificateData(const str& subject_key);
// Removes the server_certs file and index entry of a subject key (40 hex
// digits; anything else is refused). Always true.
bool DeleteServerCertificate(const str& subject_key);
// Entries of the TLS session cache.
int SessionCount();

// Factory reset: empties server_certs and provisioned_certs and re-arms the
// flag file; authority_certs stays.
void ResetCertificates();

}  // namespace tls
