#!/usr/bin/python3
"""Boot provisioning in a network namespace of its own: dnsmasq (in a
second namespace, across a veth pair) hands out the lease with the TFTP
server (option 66) and the file name (option 67) and serves that file over
its own TFTP server; a Python HTTP server with Digest authentication holds
the second settings file. The phone walks its provisioning order "dhcp"
then "redirection", applies and stores both files and ends each attempt
with the end-marker fetch from its own web server. Needs root and ip
netns; skips without.

Usage: phone_provisioning.py LID PHONEAPP
"""
import os
import re
import subprocess
import sys

from phone_e2e import (HERE, Phone, SKIP, display_picture, drive, phone_and_server_namespaces, quiet, read, read_bytes,
                       settled_display, verdict, wait)

DNSMASQ = "/usr/sbin/dnsmasq"
IP = "/usr/sbin/ip"
SERVER = "10.34.0.1"
HTTP_PORT = 8088
HTTP_USER, HTTP_PASSWORD = "prov", "pw-123"

TFTP_FILE = ("# fetched over TFTP\n"
             "phone_name$: from-tftp\n"
             "http_client_user$: %s\n"
             "http_client_pass$: %s\n" % (HTTP_USER, HTTP_PASSWORD))
HTTP_FILE = ('<settings><phone-settings e="2">\n'
             '<user_name idx="1" perm="">alice-prov</user_name>\n'
             '<location perm="">provisioned over http</location>\n'
             '<language perm="">Deutsch</language>\n'
             '</phone-settings>\n'
             '<gui-languages><language name="Deutsch" url="http://%s:%d/gui_lang_deutsch.xml"/></gui-languages>\n'
             '</settings>\n' % (SERVER, HTTP_PORT))
LANGUAGE_FILE = ('<phrases e="2"><language t="Deutsch"/>\n'
                 '<phrase n="language_name" t="Deutsch"/>\n'
                 '<phrase n="cancel" t="Abbruch"/>\n'
                 '<phrase n="enter_number" t="Rufnummer"/>\n'
                 '<phrase n="back" t="Korr"/>\n'
                 '</phrases>\n')
# The number-entry screen with the downloaded texts in its title and on its
# soft key.
PICTURE = os.path.join(HERE, "pictures", "provisioned_language_entry.pbm")


def run(lid, phoneapp, work):
    tag = str(os.getpid())
    phone_ns, server_ns = "p31e" + tag, "p31f" + tag
    failures = []
    servers = []
    phone = None
    try:
        failed = phone_and_server_namespaces(phone_ns, server_ns, SERVER)
        if failed is not None:
            print("SKIP: cannot build network namespaces: " + failed)
            return SKIP
        tftp_root = os.path.join(work, "tftp")
        http_root = os.path.join(work, "http")
        os.makedirs(tftp_root)
        os.makedirs(http_root)
        with open(os.path.join(tftp_root, "phone.cfg"), "w") as f:
            f.write(TFTP_FILE)
        with open(os.path.join(http_root, "settings.xml"), "w") as f:
            f.write(HTTP_FILE)
        with open(os.path.join(http_root, "gui_lang_deutsch.xml"), "w") as f:
            f.write(LANGUAGE_FILE)
        dnsmasq_log = os.path.join(work, "dnsmasq.log")
        http_log = os.path.join(work, "http.log")
        log = open(dnsmasq_log, "wb")
        servers.append(subprocess.Popen(
            ["ip", "netns", "exec", server_ns, DNSMASQ, "--no-daemon", "--user=root", "--conf-file=/dev/null",
             "--port=0", "--interface=srv0", "--bind-interfaces", "--log-dhcp",
             "--dhcp-range=10.34.0.50,10.34.0.59,255.255.255.0,2m",
             "--dhcp-leasefile=" + os.path.join(work, "leases"),
             "--dhcp-option=option:router," + SERVER,
             "--dhcp-option-force=66," + SERVER, "--dhcp-option-force=67,phone.cfg",
             "--enable-tftp", "--tftp-root=" + tftp_root],
            stdout=log, stderr=subprocess.STDOUT))
        servers.append(subprocess.Popen(
            ["ip", "netns", "exec", server_ns, sys.executable, os.path.join(HERE, "provisioning_http.py"), SERVER,
             str(HTTP_PORT), http_root, HTTP_USER, HTTP_PASSWORD, http_log],
            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT))
        if not wait(lambda: "DHCP, IP range" in read(dnsmasq_log), 10):
            failures.append("dnsmasq did not start")
            return verdict(failures, None, 0, phone)
        settings = [("ipv4_conflict_detection", None, "off"), ("http_port", None, "8080"),
                    ("text_softkey", None, "on"),
                    ("provisioning_order", None, "dhcp:proceed redirection:stop"),
                    ("setting_server", None, "http://%s:%d/settings.xml" % (SERVER, HTTP_PORT))]
        phone = Phone(lid, phoneapp, settings, work, prefix=[IP, "netns", "exec", phone_ns],
                      env={"PHONE_NETWORK": "netns"})
        config = phone.path("qeltconfig/config.xml")
        if not wait(lambda: "alice-prov" in read(config) and "from-tftp" in read(config), 90):
            failures.append("the provisioned settings were not stored")
            return verdict(failures, None, 0, phone)
        text = phone.text()
        dhcp = text.find("Setting server prio 1, type dhcp, url: >%s/phone.cfg<" % SERVER)
        redirection = text.find("type redirection, url: >http://%s:%d/settings.xml<" % (SERVER, HTTP_PORT))
        if dhcp < 0 or redirection < dhcp:
            failures.append("the sources were not taken in the order dhcp, redirection")
        if not re.search(r"sent \S*phone\.cfg to 10\.34\.0\.5\d", read(dnsmasq_log)):
            failures.append("dnsmasq's TFTP server did not send phone.cfg")
        requests = read(http_log).splitlines()
        if "GET /settings.xml none" not in requests or "GET /settings.xml ok" not in requests:
            failures.append("the HTTP file was not fetched with Digest credentials: %s" % requests)
        if "bad" in " ".join(requests):
            failures.append("the HTTP server refused the phone's Digest answer")
        markers = re.findall(r"Config setup: code: \d+, uri: http://127\.0\.0\.1:8080/dummy\.htm", text)
        if len(markers) < 2:
            failures.append("each attempt did not end with the end-marker fetch")
        if "Last provisioning was successful, thus stop here!" not in text:
            failures.append("the cycle did not stop after the redirection source")
        if HTTP_PASSWORD in text:
            failures.append("the HTTP client password was logged")
        if not wait(lambda: "GET /gui_lang_deutsch.xml ok" in read(http_log), 20):
            failures.append("the language file was not downloaded")
        else:
            # The downloaded texts on the display: the title and a soft key
            # of the number entry.
            wait(lambda: "Using gui lang Deutsch" in phone.text(), 10)
            before = settled_display(phone)
            with open(phone.path("dev/keys"), "w") as f:
                f.write("1\n")
            wait(lambda: display_picture(phone) != before, 10, 0.05)
            entry = settled_display(phone)
            if os.environ.get("E2E_WRITE_PICTURES") and entry:
                with open(PICTURE, "wb") as f:
                    f.write(entry)
            if entry is None or entry != read_bytes(PICTURE):
                failures.append("the number entry does not show the downloaded language")
        return verdict(failures, None, 0, phone)
    finally:
        if phone:
            phone.stop()
        for server in servers:
            server.terminate()
            server.wait()
        quiet("ip", "netns", "del", phone_ns)
        quiet("ip", "netns", "del", server_ns)


def main():
    if os.geteuid() != 0 or quiet("ip", "netns", "list") != 0:
        print("SKIP: needs root and ip netns")
        return SKIP
    if not os.access(DNSMASQ, os.X_OK):
        print("SKIP: dnsmasq is not installed")
        return SKIP
    lid, phoneapp = sys.argv[1], sys.argv[2]
    return drive("provisioning", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=())


if __name__ == "__main__":
    sys.exit(main())
