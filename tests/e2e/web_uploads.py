#!/usr/bin/env python3
"""The form side of the web interface of a real phone, driven by curl in a
network namespace of its own: uploads with curl -F (dial plan, phone books
as CSV and as UTF-16 made by iconv, certificates, a settings file), key
sequences on command.htm reaching the display, CSTA commands over SOAP 1.1
and 1.2 (answers checked by xmllint), and a packet trace of frames sent to
the phone's eth0 (a veth pair inside the namespace), read by capinfos and
tshark.

usage: web_uploads.py LID PHONEAPP
"""
import os
import re
import socket
import subprocess
import sys
import time

from phone_e2e import Phone, drive, free_port, in_own_network, wait

CURL = "/usr/bin/curl"
XMLLINT = "/usr/bin/xmllint"
ICONV = "/usr/bin/iconv"
OPENSSL = "/usr/bin/openssl"
CAPINFOS = "/usr/bin/capinfos"
TSHARK = "/usr/bin/tshark"
IP = "/usr/sbin/ip" if os.path.exists("/usr/sbin/ip") else "/sbin/ip"
ADMIN, ADMIN_PASSWORD = "diredover", "Adm1n-42"

SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"
SOAP12 = "http://www.w3.org/2003/05/soap-envelope"


def curl(args):
    cmd = [CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % (ADMIN, ADMIN_PASSWORD)] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout


def with_status(args):
    rc, out = curl(["-w", "\n%{http_code}"] + args)
    if rc != 0:
        return "curl %d" % rc, b""
    body, _, code = out.rpartition(b"\n")
    return code.decode(), body


def send_frames(count):
    """Ethernet frames to the phone's eth0 through the other end of its
    veth pair; no address is involved."""
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
    s.bind(("peer0", 0))
    for i in range(count):
        frame = b"\xff" * 6 + b"\x02\x00\x00\x00\x00\x07" + b"\x88\xb5" + bytes([i]) * 46
        s.send(frame)
    s.close()


def run(work, lid, phoneapp):
    port = free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, port), ("admin_mode_password", None, ADMIN_PASSWORD), ("admin_mode", None, "on"),
                ("network_id_port", None, free_port())]
    phone = Phone(lid, phoneapp, settings, work, html=True)
    failures = []
    base = "http://127.0.0.1:%d/" % port

    def check(what, got, want):
        if got != want:
            failures.append("%s: %r, wanted %r" % (what, got, want))

    def upload(page, fields):
        args = []
        for name, value in fields:
            args += ["-F", "%s=%s" % (name, value)]
        return with_status(args + ["-F", "hidden_tag=%s" % tag, base + page])

    def files(name, data):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    try:
        if not phone.wait_ready() or not wait(lambda: with_status([base])[0] == "200", 20):
            print("FAIL: the phone did not come up")
            print(phone.tail())
            return 1
        page = curl([base + "update.htm"])[1].decode(errors="replace")
        m = re.search(r'value="([^"]*)" name="hidden_tag"', page)
        tag = m.group(1) if m else ""
        check("tag on the upload page", bool(tag), True)
        check("upload form", 'name="man_set_file"' in page, True)

        # A dial plan.
        plan = files("plan.xml", b'<dialplan><template match="0.*" rewrite="x" identity="1"/></dialplan>')
        check("dial plan upload", upload("update.htm", [("load_dialplan", "@" + plan)])[0], "200")
        check("dial plan stored", b'match="0.*"' in curl([base + "dialplan.xml"])[1], True)

        # Phone books: CSV, and the same rows as UTF-16 made by iconv.
        csv = files("book.csv", b'name,number,type\r\n"Smith, Anna","+49 30 123",vip\r\nBob,200,\r\n')
        code, body = upload("adr.htm", [("user_file", "@" + csv), ("file_type", "csv"), ("first_line", "on")])
        check("CSV upload", code, "200")
        check("CSV preview", b"Smith, Anna" in body and b'<select name="field2">' in body, True)
        text = files("book.txt", "name\tnumber\ttype\r\nSmith Änna\t+49 30 123\tvip\r\n".encode())
        utf16 = os.path.join(work, "book16.txt")
        with open(utf16, "wb") as out:
            subprocess.run([ICONV, "-f", "UTF-8", "-t", "UTF-16", text], stdout=out, check=True)
        code, body = upload("adr.htm", [("user_file", "@" + utf16), ("file_type", "unicode"), ("first_line", "on")])
        check("UTF-16 upload", code, "200")
        check("UTF-16 preview", b"Smith &#196;nna" in body and b"+49 30 123" in body, True)
        # Without the tag nothing acts.
        check("upload without the tag", with_status(["-F", "user_file=@" + csv, "-F", "file_type=csv",
                                                     base + "adr.htm"])[0], "403")
        # A refused form makes the next request log in again.
        check("login after the refusal", with_status([base + "settings.xml"])[0], "401")

        # Certificates: a server certificate in DER, the phone's own as PEM.
        key, der, pem = (os.path.join(work, n) for n in ("key.pem", "cert.der", "cert.pem"))
        subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", key, "-out", pem,
                        "-days", "30", "-subj", "/CN=upload.test"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        subprocess.run([OPENSSL, "x509", "-in", pem, "-outform", "DER", "-out", der], check=True)
        check("server certificate upload", upload("update.htm", [("add_certificate", "@" + der)])[0], "200")
        stored = os.path.join(phone.root, "qeltconfig", "certificates", "server_certs")
        check("server certificate stored", any(n.endswith(".DER") for n in os.listdir(stored))
              if os.path.isdir(stored) else False, True)
        check("own certificate upload", upload("update.htm", [("cert_file", "<" + pem)])[0], "200")

        # Keys from the web page reach the display.
        display = phone.path("tmp/display.pbm")
        before = open(display, "rb").read() if os.path.exists(display) else b""
        check("KEY", with_status(["--data", "KEY=1,100;2,100&hidden_tag=%s" % tag, base + "command.htm"])[0], "200")
        check("display changed by the keys",
              wait(lambda: os.path.exists(display) and open(display, "rb").read() != before, 10), True)

        # CSTA over SOAP 1.1 and 1.2: well-formed answers.
        for ns in (SOAP11, SOAP12):
            envelope = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" xmlns:csta="urn:csta">'
                        '<SOAP-ENV:Body><csta:GetId/></SOAP-ENV:Body></SOAP-ENV:Envelope>' % ns)
            code, body = with_status(["--data-binary", envelope, "-H", "Content-Type: text/xml",
                                      base + "csta?hidden_tag=%s" % tag])
            check("CSTA GetId status " + ns, code, "200")
            lint = subprocess.run([XMLLINT, "--noout", "-"], input=body, stderr=subprocess.PIPE)
            check("CSTA answer well-formed " + ns, (lint.returncode, b"SingleStepTransferCallResponse" in body),
                  (0, True))
            fault = envelope.replace("<csta:GetId/>", "<csta:XmlPush><csta:document>x</csta:document></csta:XmlPush>")
            code, body = with_status(["--data-binary", fault, base + "csta?hidden_tag=%s" % tag])
            lint = subprocess.run([XMLLINT, "--noout", "-"], input=body, stderr=subprocess.PIPE)
            check("CSTA fault " + ns, (code, lint.returncode, b"Invalid XMLDocument" in body), ("500", 0, True))

        # A packet trace of three frames.
        check("start_pcap", with_status(["--data", "start_pcap=1&hidden_tag=%s" % tag, base + "index.htm"])[0], "200")
        send_frames(3)
        time.sleep(0.5)
        check("stop_pcap", with_status(["--data", "stop_pcap=1&hidden_tag=%s" % tag, base + "index.htm"])[0], "200")
        rc, trace = curl([base + "trace.pcap"])
        path = files("trace.pcap", trace)
        info = subprocess.run([CAPINFOS, "-c", "-E", path], stdout=subprocess.PIPE).stdout.decode()
        check("capinfos packets", re.search(r"Number of packets:\s*(\d+)", info).group(1) if
              re.search(r"Number of packets:\s*(\d+)", info) else info, "3")
        check("capinfos link type", "Ethernet" in info, True)
        frames = subprocess.run([TSHARK, "-r", path, "-T", "fields", "-e", "eth.type"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL).stdout.decode().split()
        check("tshark frames", frames, ["0x88b5"] * 3)

        # Last: a settings file resets the phone, applies the file and
        # restarts it.
        doc = files("settings.xml", b"<settings><phone-settings><phone_name perm=\"\">Uploaded</phone_name>"
                                    b"</phone-settings></settings>")
        check("settings file upload", upload("update.htm", [("man_set_file", "@" + doc)])[0], "200")
        check("restart after the settings file", phone.wait_log(r"SIP Reboot request\(force 1, reset 0\)", 10), True)
    finally:
        phone.stop()
    if failures:
        print("FAIL: " + "; ".join(failures))
        print(phone.tail())
        return 1
    print("PASS")
    return 0


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2]
    outer = in_own_network()
    if outer is not None:
        return outer
    # The phone's eth0, one end of a veth pair; the test writes to the other.
    if subprocess.run([IP, "link", "add", "eth0", "type", "veth", "peer", "name", "peer0"]).returncode != 0:
        print("SKIP: no veth pair")
        return 77
    # No IPv6 on the pair: the kernel's own neighbour and listener reports
    # would land in the trace beside the test's frames.
    for name in ("eth0", "peer0"):
        try:
            with open("/proc/sys/net/ipv6/conf/%s/disable_ipv6" % name, "w") as f:
                f.write("1")
        except OSError:
            pass
    for name in ("eth0", "peer0"):
        if subprocess.run([IP, "link", "set", name, "up"]).returncode != 0:
            print("SKIP: no veth pair")
            return 77
    return drive("uploads", lid, phoneapp, lambda work: run(work, lid, phoneapp),
                 (CURL, XMLLINT, ICONV, OPENSSL, CAPINFOS, TSHARK))


if __name__ == "__main__":
    sys.exit(main())
