#!/usr/bin/python3
"""Directories, subscriptions and provisioning of the real phone against
real peers on loopback. By mode:
  ldap      a slapd of the test's own with slapd's defaults (no StartTLS,
            simple binds in clear): typed digits search the directory; a
            wrong password is refused, the right one stored through the
            web page binds and the search runs, without a restart; the
            server setting asking for TLS ("ldaps://") ends in a refused
            StartTLS and a log line.
  dialog    a dialog SUBSCRIBE without credentials from the registrar's
            address gets 200 and a NOTIFY; one from another host (sipp on
            127.0.0.2) gets a challenge (with filter_registrar off: with it
            on, such a host gets 403 before any package sees its request).
  features  identities 1 (the active line) and 2 have feature events, but
            only identity 2 registered and holds a feature-event
            subscription: a forwarding change made on the web page goes out
            as a SUBSCRIBE in identity 2's feature-event dialog.
  presence  digits typed on the idle screen search the presence server's
            buddies; the result reaches the dialling screen with its name.
  xcap      an identity of the server type "bria" registers: the phone
            reads its contact list from an HTTP server of the test's own.
  image     the firmware page names an https image: the phone refuses it
            with a log line and neither prepares the update nor restarts.

Usage: directory_services.py <lid> <phoneapp> <mode>; exits 77 when a
program or peer is missing.
"""
import os
import shutil
import socket
import subprocess
import sys

import idle_screens
import phone_calls
import phone_e2e as e2e

CURL = shutil.which("curl") or "curl"
SLAPD = "/usr/sbin/slapd"
USER, PASSWORD = "admin", "webpw"
BASE_DN = "dc=example,dc=com"
LDIF = """dn: dc=example,dc=com
objectClass: dcObject
objectClass: organization
o: Example
dc: example

dn: cn=Ann Lee,dc=example,dc=com
objectClass: inetOrgPerson
cn: Ann Lee
givenName: Ann
sn: Lee
telephoneNumber: 0301234
"""


def curl(args):
    cmd = [CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % (USER, PASSWORD)] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout.decode(errors="replace")


def web_rows(http_port):
    return [("http_port", None, http_port), ("https_port", None, e2e.free_port(socket.SOCK_STREAM)),
            ("http_user", None, USER), ("http_pass", None, PASSWORD)]


def save_settings(failures, http_port, fields):
    """Stores the fields through the phone's settings form, with the tag of
    the form the page hands out."""
    base = "http://127.0.0.1:%d/" % http_port
    if not e2e.wait(lambda: curl([base + "advanced_network.htm"])[0] == 0, 20):
        failures.append("the web server does not answer")
        return False
    page = curl([base + "advanced_network.htm"])[1]
    at = page.find('name="hidden_tag"')
    tag = page[page.rfind('value="', 0, at) + 7:at - 2] if at > 0 else ""
    args = []
    for name, value in list(fields) + [("SETTINGS", "Save"), ("hidden_tag", tag)]:
        args += ["--data-urlencode", "%s=%s" % (name, value)]
    rc, _ = curl(args + [base + "advanced_network.htm"])
    if rc != 0:
        failures.append("the settings form was not taken (%d)" % rc)
        return False
    return True


class Slapd:
    """slapd with its own configuration and a directory (by default one
    person) on a spare loopback port, logging its operations (stats) to a
    file."""

    def __init__(self, work, ldif=LDIF):
        self.dir = os.path.join(work, "slapd")
        os.makedirs(os.path.join(self.dir, "db"))
        self.port = e2e.free_port(socket.SOCK_STREAM)
        conf = os.path.join(self.dir, "slapd.conf")
        with open(conf, "w") as f:
            f.write("include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
                    "include /etc/ldap/schema/inetorgperson.schema\nmodulepath /usr/lib/ldap\n"
                    "moduleload back_mdb\npidfile %s/slapd.pid\ndatabase mdb\nsuffix \"%s\"\n"
                    "rootdn \"cn=admin,%s\"\nrootpw secret\ndirectory %s/db\naccess to * by * read\n"
                    % (self.dir, BASE_DN, BASE_DN, self.dir))
        with open(os.path.join(self.dir, "data.ldif"), "w") as f:
            f.write(ldif)
        subprocess.run(["/usr/sbin/slapadd", "-f", conf, "-l", os.path.join(self.dir, "data.ldif")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.log = os.path.join(self.dir, "slapd.log")
        self.logf = open(self.log, "wb")
        self.proc = subprocess.Popen([SLAPD, "-f", conf, "-h", "ldap://127.0.0.1:%d/" % self.port, "-d", "256"],
                                     stdout=self.logf, stderr=subprocess.STDOUT)

    def up(self):
        return e2e.wait(lambda: e2e.tcp_port_listening(self.port) or self.proc.poll() is not None, 15) and \
            self.proc.poll() is None

    def text(self):
        return e2e.read(self.log)

    def stop(self):
        e2e.stop_process(self.proc)
        self.logf.close()


def type_digits(phone, digits):
    """Leaves any number entry, then types the digits from the idle screen."""
    for key in ["CANCEL"] + list(digits):
        e2e.press_key(phone, key)
        e2e.wait(lambda: False, 0.3)


def search_until(phone, digits, done, tries=3, seconds=20):
    """Types the digits until done() holds (keys that reached the phone
    before its screen was up are typed again); done()'s last answer."""
    for _ in range(tries):
        type_digits(phone, digits)
        if e2e.wait(done, seconds):
            return True
    return False


def ldap(lid, phoneapp, work, failures):
    server = phone = None
    http_port = e2e.free_port(socket.SOCK_STREAM)
    try:
        server = Slapd(work)
        if not server.up():
            failures.append("slapd did not start: " + server.text()[-500:])
            return
        rows = [("ldap_server", None, "127.0.0.1"), ("ldap_port", None, server.port), ("ldap_base", None, BASE_DN),
                ("ldap_username", None, "cn=admin," + BASE_DN), ("ldap_password", None, "wrong"),
                ("ldap_search_filter", None, "(|(givenName=%)(sn=%))"),
                ("ldap_number_filter", None, "(telephoneNumber=%)"),
                ("ldap_name_attributes", None, "givenName sn"), ("ldap_number_attributes", None, "telephoneNumber"),
                ("ldap_display_name", None, "%givenName %sn"), ("enable_e164_substitution", None, "off"),
                ("guess_number", None, "on"), ("guess_start_length", None, "3")] + web_rows(http_port)
        phone = e2e.Phone(lid, phoneapp, [("network_id_port", None, e2e.free_port()),
                                          ("ntp_server", None, "127.0.0.1")] + rows, work, html=True)
        if not phone.wait_ready():
            failures.append("the phone did not come up")
            return
        if not search_until(phone, "0301", lambda: "RESULT tag=97 err=49" in server.text()):
            failures.append("the wrong password was not sent as a bind:\n" + server.text()[-1500:])
            return
        if not phone.wait_log(r"LDAP bind failed \(49\)", 10):
            failures.append("the failed bind left no log line")
        if not save_settings(failures, http_port, [("ldap_password", "secret")]):
            return
        if not search_until(phone, "0301",
                            lambda: "RESULT tag=97 err=0" in server.text() and "nentries=1" in server.text()):
            failures.append("the right password did not bind and search:\n" + server.text()[-1500:])
        # Asked for TLS, the server without it refuses StartTLS: a message,
        # no bind.
        binds = server.text().count("BIND dn=")
        if not save_settings(failures, http_port, [("ldap_server", "ldaps://127.0.0.1")]):
            return
        if not search_until(phone, "0301", lambda: "LDAP server refused StartTLS" in phone.text()):
            failures.append("a refused StartTLS left no message")
        if server.text().count("BIND dn=") != binds:
            failures.append("a bind went out although StartTLS was refused")
        if phone.text().count("PHONE INIT DONE processed") != 1:
            failures.append("the phone restarted")
    finally:
        for p in (phone, server):
            if p:
                p.stop()


def watcher(work, sip_port, contact, address):
    """The dialog watcher of dialog_watcher_uac.xml from `address` to the
    registered Contact, run to its end; its messages."""
    sipp = e2e.Sipp("dialog_watcher_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-i", address, "-s", "alice",
                                                      "-key", "ruri", contact, "-m", "1", "-timeout", "30s",
                                                      "-timeout_error"])
    status = sipp.wait(40)
    messages = [(d, first) for d, first, _, _ in sipp.messages()]
    sipp.stop()
    return status, messages


def dialog(lid, phoneapp, work, failures):
    registrar = phone = None
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port,
                                                         [("filter_registrar", None, "off")])
        if problem:
            failures.append(problem)
            return
        contact = e2e.registered_contact(registrar)
        status, got = watcher(work, sip_port, contact, "127.0.0.1")
        firsts = [first for d, first in got if d == "recv"]
        if status != 0 or not any(f.startswith("SIP/2.0 200") for f in firsts) or \
                not any(f.startswith("NOTIFY ") for f in firsts):
            failures.append("the registrar's address got no 200 and NOTIFY (%s): %s" % (status, got))
        status, got = watcher(work, sip_port, contact, "127.0.0.2")
        firsts = [first for d, first in got if d == "recv"]
        if not any(f.startswith("SIP/2.0 401") for f in firsts) or any(f.startswith("NOTIFY ") for f in firsts):
            failures.append("another host was not challenged (%s): %s" % (status, got))
    finally:
        for p in (phone, registrar):
            if p:
                p.stop()


def features(lid, phoneapp, work, failures):
    server = phone = None
    http_port = e2e.free_port(socket.SOCK_STREAM)
    try:
        server = e2e.Sipp("feature_event_uas.xml", work)
        if not server.wait_bound():
            failures.append("the feature-event server did not start: " + server.output())
            return
        # Identity 1, the active line, has feature events too, but its
        # registrar never answers: it has no feature-event subscription.
        rows = [("user_host", 1, "127.0.0.1:%d" % e2e.free_port()), ("user_name", 1, "alice"),
                ("user_pass", 1, "secret"), ("dfks", 1, "on"),
                ("user_host", 2, "127.0.0.1:%d" % server.port), ("user_name", 2, "bob"), ("user_expiry", 2, 60),
                ("dfks", 2, "on"), ("active_line", None, 1)] + web_rows(http_port)
        phone = e2e.Phone(lid, phoneapp, [("network_id_port", None, e2e.free_port()),
                                          ("ntp_server", None, "127.0.0.1")] + rows, work, html=True)
        if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as bob@", 20):
            failures.append("the phone did not come up and register identity 2")
            return

        def feature_subscribes():
            return [m for d, first, m, _ in server.messages()
                    if d == "recv" and first.startswith("SUBSCRIBE ") and
                    e2e.header(m, "Event") == "as-feature-event"]
        if not e2e.wait(lambda: feature_subscribes(), 30):
            failures.append("identity 2 did not subscribe to its feature events")
            return
        call_id = e2e.header(feature_subscribes()[0], "Call-ID")
        if not save_settings(failures, http_port, [("redirect_number", "555"), ("redirect_allways", "on")]):
            return

        def forwarded():
            return [m for m in feature_subscribes() if "<SetForwarding" in m and "<forwardDN>555<" in m]
        if not e2e.wait(forwarded, 30):
            failures.append("no SetForwarding reached identity 2's server:\n%s" % "\n".join(
                m[:400] for m in feature_subscribes()))
            return
        if any(e2e.header(m, "Call-ID") != call_id for m in forwarded()):
            failures.append("the request left outside identity 2's subscription")
    finally:
        for p in (phone, server):
            if p:
                p.stop()


def presence(lid, phoneapp, work, failures):
    server = phone = None
    try:
        server = e2e.Sipp("presence_search_uas.xml", work)
        if not server.wait_bound():
            failures.append("the presence server did not start: " + server.output())
            return
        host = "127.0.0.1:%d" % server.port
        rows = [("user_host", 1, host), ("user_name", 1, "alice"), ("user_expiry", 1, 60),
                ("presence_lookup_number", None, "on"), ("user_presence_subscription", 1, "on"),
                ("user_presence_buddy_list_uri", 1, "sip:buddies@" + host),
                ("guess_number", None, "on"), ("guess_start_length", None, "4")]
        phone = e2e.Phone(lid, phoneapp, [("network_id_port", None, e2e.free_port()),
                                          ("ntp_server", None, "127.0.0.1")] + rows, work)
        if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 30):
            failures.append("the phone did not come up and register\n%s\n--- the server saw:\n%s\n%s" % (
                phone.tail(), "\n".join("%s %s" % (d, first) for d, first, _, _ in server.messages()),
                server.output()))
            return

        def notified():
            return [first for d, first, _, _ in server.messages() if d == "sent" and first.startswith("NOTIFY ")]
        top, rows = idle_screens.BODY_TOP, idle_screens.BODY_ROWS
        idle_screens.to_idle(phone)
        # The idle screen names the identity with the port of this run: it
        # is compared with itself afterwards.
        idle = phone_calls.settled_frame(phone, 20, top=top, height=rows)
        if idle is None:
            failures.append("the idle screen did not settle")
            return
        phone_calls.press(phone, "1", "2", "3", "4")
        if not e2e.wait(notified, 30):
            failures.append("no search reached the presence server")
            return
        phone_calls.expect(failures, phone, "presence_search_result", top, rows)
        phone_calls.press(phone, "CANCEL")
        if not e2e.wait(lambda: phone_calls.region(phone_calls.frame(phone) or [], top, rows) == idle, 20):
            failures.append("CANCEL did not bring the idle screen back:\n" + phone_calls.text_of(phone))
    finally:
        for p in (phone, server):
            if p:
                p.stop()


def xcap(lid, phoneapp, work, failures):
    registrar = phone = None
    web = e2e.HttpRecorder(pages={})
    try:
        rows = [("user_server_type", 1, "bria"), ("xcap_server_name", None, "127.0.0.1"),
                ("xcap_server_port", None, web.port), ("xcap_via_tls", None, "off")]
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, e2e.free_port(), rows)
        if problem:
            failures.append(problem)
            return

        def fetched():
            with web.lock:
                return [p for p, _ in web.requests if "/services/resource-lists/users/" in p]
        if not e2e.wait(fetched, 30):
            failures.append("no XCAP GET after the registration: %r" % web.requests)
    finally:
        for p in (phone, registrar, web):
            if p:
                p.stop()


def image(lid, phoneapp, work, failures):
    phone = None
    web = e2e.HttpRecorder(pages={"/settings.xml": b'<settings><phone-settings e="2"></phone-settings></settings>\n',
                                  "/fw.htm": b"firmware: https://127.0.0.1:8443/image-2.bin\n"})
    try:
        rows = [("update_policy", None, "auto_update"),
                ("firmware_status", None, "http://127.0.0.1:%d/fw.htm" % web.port),
                ("setting_server", None, "http://127.0.0.1:%d/settings.xml" % web.port)]
        phone = e2e.started_phone(lid, phoneapp, rows, work)
        if phone is None:
            failures.append("the phone did not come up")
            return
        if not phone.wait_log(r"https://127\.0\.0\.1:8443/image-2\.bin< refused: images come only over TFTP or HTTP",
                              40):
            failures.append("the https image was not refused: %r" % web.requests)
            return
        text = phone.text()
        if "starting procedure" in text or "SoftwareUpdate URL:" in text:
            failures.append("the update was prepared or started")
        if e2e.stored_setting(phone, "update_host_f"):
            failures.append("the update host was stored for lid")
        if text.count("PHONE INIT DONE processed") != 1:
            failures.append("the phone restarted")
    finally:
        for p in (phone, web):
            if p:
                p.stop()


def main():
    modes = {"ldap": ldap, "dialog": dialog, "features": features, "presence": presence, "xcap": xcap, "image": image}
    if len(sys.argv) == 4 and sys.argv[3] == "ldap" and not os.access(SLAPD, os.X_OK):
        print("SKIP: slapd is missing")
        return e2e.SKIP
    return e2e.run_modes("directory_services", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())
