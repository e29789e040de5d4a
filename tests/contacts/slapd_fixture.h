/*
 * Brings up a throwaway LDAP server inside the constructor: a fresh directory under /tmp, a
 * configuration, the people loaded offline, then the server process. The steps run in that order
 * because the later ones read what the earlier ones wrote. The outcome is left in up, which tells
 * whether the port answered.
 */
#pragma once
// A slapd of the test's own on 127.0.0.1: its configuration, and a small
// directory of people; with TLS a test certificate made by openssl, and
// simple binds taken only on a protected connection. Without, slapd's own
// defaults: no StartTLS, simple binds in clear. Stopped and removed with
// the object.

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "support/spin.h"

class slapd_fixture {
 public:
  explicit slapd_fixture(bool tls = false) {
    char dir_template[] = "/tmp/ldaptest.XXXXXX";
    dir = mkdtemp(dir_template);
    port = spare_tcp_port();
    std::string tls_config;
    if (tls) {
      run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + dir + "/key.pem -out " + dir +
          "/cert.pem -days 2 -subj /CN=127.0.0.1 >/dev/null 2>&1");
      // Global directives, so they are spliced in ahead of the database line. Without TLS the text
      // stays empty and slapd.conf has none of them.
      tls_config = "TLSCertificateFile " + dir + "/cert.pem\n" + "TLSCertificateKeyFile " + dir + "/key.pem\n" +
                   "TLSCipherSuite NORMAL:+VERS-TLS1.0:+RSA:+SHA1:+AES-128-CBC\n" + "security simple_bind=1\n";
    }
    write("slapd.conf",
          "include /etc/ldap/schema/core.schema\n"
          "include /etc/ldap/schema/cosine.schema\n"
          "include /etc/ldap/schema/inetorgperson.schema\n"
          "modulepath /usr/lib/ldap\n"
          "moduleload back_mdb\n"
          "pidfile " + dir + "/slapd.pid\n" + tls_config +
          "database mdb\n"
          "suffix \"dc=example,dc=com\"\n"
          "rootdn \"cn=admin,dc=example,dc=com\"\n"
          "rootpw secret\n"
          "directory " + dir + "/db\n"
          "access to * by * read\n");
    write("data.ldif",
          "dn: dc=example,dc=com\nobjectClass: dcObject\nobjectClass: organization\no: Example\ndc: example\n\n"
          "dn: cn=Ann Lee,dc=example,dc=com\nobjectClass: inetOrgPerson\ncn: Ann Lee\ngivenName: Ann\nsn: Lee\n"
          "telephoneNumber: +49 30 1234\nmobile: +49 170 555\n\n"
          "dn: cn=Bob Kent,dc=example,dc=com\nobjectClass: inetOrgPerson\ncn: Bob Kent\ngivenName: Bob\nsn: Kent\n"
          "telephoneNumber: 030 999\n\n"
          "dn: cn=Cleo Stone,dc=example,dc=com\nobjectClass: inetOrgPerson\ncn: Cleo Stone\ngivenName: Cleo\n"
          "sn: Stone\nmobile: 0171 222\n");
    // The mdb directory must exist before slapadd opens it, and the load runs before slapd serves
    // the database.
    run("mkdir -p " + dir + "/db && slapadd -f " + dir + "/slapd.conf -l " + dir + "/data.ldif >/dev/null 2>&1");
    // The option -d, even with level 0, keeps slapd in the foreground, so the process started here
    // is the server itself and stop reaches it.
    server.start({"slapd", "-f", dir + "/slapd.conf", "-h", "ldap://127.0.0.1:" + std::to_string(port) + "/", "-d", "0"});
    up = spin([this] { return tcp_port_open(port); }, 10000);
  }
  ~slapd_fixture() {
    // The process goes first: slapd works in the directory that the next line removes.
    server.stop(SIGTERM);
    run("rm -rf " + dir);
  }

  std::string dir;
  int port = 0;
  bool up = false;

 private:
  static void run(const std::string& command) {
    if (system(command.c_str()) != 0) return;
  }
  // The temporary stream closes at the end of the statement, so the text can be read by the
  // command that follows.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  peer_process server;
};
