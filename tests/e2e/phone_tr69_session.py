#!/usr/bin/python3
"""Whole CWMP sessions of the real phone against a scripted ACS.

The ACS is a small HTTP server of this script on 127.0.0.1 (a kernel port)
that asks for Digest credentials until a session has its cookie. It
answers each Inform with an InformResponse and then sends the requests of
the script chosen by the Inform's events:
  - "0 BOOTSTRAP" (with "1 BOOT"): GetParameterValues of full names, a
    partial path whose answer is streamed in chunks (over 20,000 bytes),
    SetParameterValues with a bad name (fault 9003, nothing applied), a
    good SetParameterValues (stored in config.xml), GetParameterNames, an
    unknown method (fault 9000), and a periodic interval of 3 s;
  - "2 PERIODIC": the interval back to a day;
  - "6 CONNECTION REQUEST" (after curl --digest on port 7547): an Upload of
    the log (PUT to the ACS) and a Download of a configuration file from
    the ACS (Status 1);
  - "7 TRANSFER COMPLETE" (after the file was applied): the TransferCompletes
    of download and upload are answered, then Reboot; the phone reboots
    when the session ends.
The phone is then started again on the same files: its Inform carries
"M Reboot" and "1 BOOT".

The connection-request port is fixed, so the test runs in a network
namespace of its own. Usage: phone_tr69_session.py <lid> <phoneapp>;
exits 77 when a program is missing or no namespace can be made.
"""
import os
import re
import shutil
import subprocess
import sys
import threading
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import phone_e2e as e2e
from provisioning_http import md5, params_of as digest_params

CURL = "/usr/bin/curl"
CR_PORT = 7547
ACS_USER, ACS_PASSWORD = "cpe-1", "acs-secret"
CR_USER, CR_PASSWORD = "acs", "Cr-Secret"
REALM = "acs.test"
NS = {"soap": "http://schemas.xmlsoap.org/soap/envelope/", "cwmp": "urn:dslforum-org:cwmp-1-0"}
BIG_LINES = 250
BIG_VALUE = "v" * 100

PARAM_MAP = "".join([
    "# parameter map of the test\n",
    "string:Device.DeviceInfo.ManufacturerOUI!=02A3C5\n",
    "string:Device.DeviceInfo.ProductClass!=TestPhone\n",
    "string:Device.DeviceInfo.SoftwareVersion!=9.8.7\n",
    "string:Device.ManagementServer.ParameterKey!=\n",
    "unsignedInt:Device.ManagementServer.PeriodicInformInterval=86400\n",
    "string:Device.Test.PhoneName={phone_name}\n",
    "string:Device.Test.Fixed!=fixed\n",
    "string:Device.Test.Markup=a<b&c\n",
] + ["string:Device.Big.%d.Text=%s\n" % (i, BIG_VALUE) for i in range(1, BIG_LINES + 1)])

DOWNLOADED = ('<settings><phone-settings e="2"><ldap_username perm="">from-download</ldap_username>'
              '</phone-settings></settings>\n')


def envelope(cwmp_id, body):
    return ('<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:cwmp="urn:dslforum-org:cwmp-1-0" xmlns:xsd="http://www.w3.org/2001/XMLSchema">'
            '<soap:Header><cwmp:ID soap:mustUnderstand="1">%s</cwmp:ID></soap:Header>'
            '<soap:Body>%s</soap:Body></soap:Envelope>' % (cwmp_id, body))


def gpv(*names):
    items = "".join("<string>%s</string>" % n for n in names)
    return "<cwmp:GetParameterValues><ParameterNames>%s</ParameterNames></cwmp:GetParameterValues>" % items


def spv(pairs, key):
    items = "".join("<ParameterValueStruct><Name>%s</Name><Value>%s</Value></ParameterValueStruct>" % p
                    for p in pairs)
    return ("<cwmp:SetParameterValues><ParameterList>%s</ParameterList><ParameterKey>%s</ParameterKey>"
            "</cwmp:SetParameterValues>" % (items, key))


class CwmpHandler(BaseHTTPRequestHandler):
    """What the scripted ACSes' request handlers share: HTTP/1.1 without a
    log, the request body (chunked or by its length) and a reply."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def chunked(self):
        return self.headers.get("Transfer-Encoding", "").lower() == "chunked"

    def body(self):
        if self.chunked():
            data = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length) if length else b""

    def reply(self, code, text=b"", extra=()):
        self.send_response(code)
        for name, value in extra:
            self.send_header(name, value)
        if text:
            self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text)


def read_inform(data):
    """The Inform element and the cwmp:ID of a POST's body; (None, None)
    when it holds no Inform."""
    try:
        root = ET.fromstring(data)
        inform = root.find("soap:Body/cwmp:Inform", NS)
        return (inform, root.find("soap:Header/cwmp:ID", NS).text) if inform is not None else (None, None)
    except (ET.ParseError, AttributeError):
        return None, None


class Session:
    """One CWMP session as the ACS saw it."""

    def __init__(self, number, inform, script):
        self.number = number
        self.inform = inform
        self.script = list(script)
        self.answers = []  # (request name, parsed answer body element or None, raw text)
        self.ended = False
        self.asked = None  # the request whose answer comes next


class Acs:
    def __init__(self, download_url_of):
        self.lock = threading.Lock()
        self.sessions = []
        self.by_cookie = {}
        self.nonces = set()
        self.download_url_of = download_url_of
        self.challenges = 0
        self.chunked_posts = 0
        self.problems = []
        self.downloads = 0
        self.uploads = []
        self.server = ThreadingHTTPServer(("127.0.0.1", 0), self.handler())
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def url(self):
        return "http://127.0.0.1:%d/acs" % self.port

    def script_for(self, events):
        if "0 BOOTSTRAP" in events:
            return [
                ("gpv-full", gpv("Device.DeviceInfo.SoftwareVersion", "Device.Test.Markup")),
                ("gpv-stream", gpv("Device.Big.")),
                ("spv-bad", spv([("Device.Test.PhoneName", "never"), ("Device.Test.Fixed", "x"),
                                 ("Device.No.Such", "y")], "k0")),
                ("gpv-after-bad", gpv("Device.Test.PhoneName")),
                ("spv-good", spv([("Device.Test.PhoneName", "Desk &amp; Co")], "k1")),
                ("gpn", "<cwmp:GetParameterNames><ParameterPath>Device.Test.</ParameterPath>"
                        "<NextLevel>1</NextLevel></cwmp:GetParameterNames>"),
                ("unknown", "<cwmp:ScheduleInform><DelaySeconds>1</DelaySeconds></cwmp:ScheduleInform>"),
                # Last, so that the session ends well within one period.
                ("spv-period", spv([("Device.ManagementServer.PeriodicInformInterval", "3")], "k2")),
            ]
        if "6 CONNECTION REQUEST" in events:
            return [("upload", "<cwmp:Upload><CommandKey>ul-1</CommandKey><FileType>2 Vendor Log File</FileType>"
                               "<URL>http://127.0.0.1:%d/files/log</URL><Username></Username><Password></Password>"
                               "<DelaySeconds>0</DelaySeconds></cwmp:Upload>" % self.port),
                    ("download", "<cwmp:Download><CommandKey>dl-1</CommandKey>"
                                 "<FileType>3 Vendor Configuration File</FileType><URL>%s</URL>"
                                 "<Username></Username><Password></Password><FileSize>0</FileSize>"
                                 "<TargetFileName></TargetFileName><DelaySeconds>0</DelaySeconds>"
                                 "</cwmp:Download>" % self.download_url_of(self.port))]
        if "7 TRANSFER COMPLETE" in events:
            return [("reboot", "<cwmp:Reboot><CommandKey>rb-1</CommandKey></cwmp:Reboot>")]
        if "2 PERIODIC" in events:
            return [("spv-interval", spv([("Device.ManagementServer.PeriodicInformInterval", "86400")], "k3"))]
        return []

    def find(self, predicate):
        with self.lock:
            return [s for s in self.sessions if predicate(s)]

    def handler(self):
        acs = self

        class Handler(CwmpHandler):
            def body(self):
                if self.chunked():
                    with acs.lock:
                        acs.chunked_posts += 1
                return CwmpHandler.body(self)

            def digest_ok(self):
                header = self.headers.get("Authorization", "")
                if not header.startswith("Digest "):
                    return False
                p = digest_params(header[7:])
                if p.get("username") != ACS_USER or p.get("realm") != REALM or p.get("nonce") not in acs.nonces:
                    return False
                ha1 = md5("%s:%s:%s" % (ACS_USER, REALM, ACS_PASSWORD))
                ha2 = md5("%s:%s" % (self.command, p.get("uri", "")))
                expected = md5(":".join([ha1, p["nonce"], p.get("nc", ""), p.get("cnonce", ""), "auth", ha2]))
                return p.get("response") == expected

            def do_GET(self):
                if self.path.startswith("/files/config.xml"):
                    with acs.lock:
                        acs.downloads += 1
                    self.reply(200, DOWNLOADED.encode())
                else:
                    self.reply(404)

            def do_PUT(self):
                data = self.body()
                with acs.lock:
                    acs.uploads.append((self.path, data))
                self.reply(200)

            def do_POST(self):
                data = self.body()
                cookie = None
                m = re.search(r"session=(\d+)", self.headers.get("Cookie", ""))
                with acs.lock:
                    session = acs.by_cookie.get(m.group(1)) if m else None
                if session is None and not self.digest_ok():
                    nonce = os.urandom(16).hex()
                    with acs.lock:
                        acs.nonces.add(nonce)
                        acs.challenges += 1
                    self.reply(401, b"", [("WWW-Authenticate",
                                           'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' %
                                           (REALM, nonce))])
                    return
                text = data.decode(errors="replace")
                if session is None:
                    # A new session begins with an Inform.
                    inform, cwmp_id = read_inform(data)
                    if inform is None:
                        with acs.lock:
                            acs.problems.append("a POST outside a session is no Inform: %r" % text[:300])
                        self.reply(400)
                        return
                    events = [e.text for e in inform.findall("Event/EventStruct/EventCode")]
                    with acs.lock:
                        number = len(acs.sessions) + 1
                        session = Session(number, {"events": events, "root": inform, "text": text},
                                          acs.script_for(events))
                        acs.sessions.append(session)
                        acs.by_cookie[str(number)] = session
                    cookie = "session=%d; Path=/" % number
                    self.reply(200, envelope(cwmp_id, "<cwmp:InformResponse><MaxEnvelopes>1</MaxEnvelopes>"
                                                      "</cwmp:InformResponse>").encode(),
                               [("Set-Cookie", cookie)])
                    return
                answer = None
                if data.strip():
                    try:
                        root = ET.fromstring(data)
                        body = root.find("soap:Body", NS)
                        answer = list(body)[0] if body is not None and len(body) else None
                    except ET.ParseError as error:
                        with acs.lock:
                            acs.problems.append("session %d: unreadable POST (%s): %r" %
                                                (session.number, error, text[-300:]))
                with acs.lock:
                    if answer is not None and answer.tag == "{%s}TransferComplete" % NS["cwmp"]:
                        session.answers.append(("transfer-complete", answer, text))
                        cwmp_id = root.find("soap:Header/cwmp:ID", NS).text
                        reply = envelope(cwmp_id, "<cwmp:TransferCompleteResponse></cwmp:TransferCompleteResponse>")
                        step = None
                    else:
                        if session.asked is not None:
                            session.answers.append((session.asked, answer, text))
                        elif not data.strip():
                            session.answers.append(("empty", None, text))
                        step = session.script.pop(0) if session.script else None
                        session.asked = step[0] if step else None
                        reply = envelope("acs-%d-%s" % (session.number, step[0]), step[1]) if step else None
                        if step is None:
                            session.ended = True
                if reply is None:
                    self.reply(204)
                else:
                    self.reply(200, reply.encode())

        return Handler


def answer_of(session, name):
    for asked, element, text in session.answers:
        if asked == name:
            return element, text
    return None, ""


def fault_code(element):
    if element is None:
        return None
    code = element.find("detail/cwmp:Fault/FaultCode", NS)
    if code is None:
        code = element.find("{%s}detail/cwmp:Fault/FaultCode" % NS["soap"], NS)
    return code.text if code is not None else None


def values_of(element):
    out = {}
    if element is None:
        return out
    for s in element.findall("ParameterList/ParameterValueStruct"):
        out[s.findtext("Name")] = s.findtext("Value")
    return out


def config_value(phone, name):
    m = re.search(r"<%s[^>]*>([^<]*)</%s>" % (name, name), e2e.read(phone.path("qeltconfig/config.xml")))
    return m.group(1) if m else None


def check_boot_session(acs, phone, failures):
    first = acs.find(lambda s: s.number == 1)
    if not first:
        failures.append("no Inform reached the ACS")
        return
    s = first[0]
    events = s.inform["events"]
    if events[:3] != ["1 BOOT", "0 BOOTSTRAP", "4 VALUE CHANGE"]:
        failures.append("first Inform events %r" % events)
    device = s.inform["root"].find("DeviceId")
    if device is None or device.findtext("OUI") != "02A3C5" or device.findtext("ProductClass") != "TestPhone":
        failures.append("DeviceId %r" % s.inform["text"][:400])
    params = {p.findtext("Name"): p.findtext("Value")
              for p in s.inform["root"].findall("ParameterList/ParameterValueStruct")}
    if params.get("Device.DeviceInfo.SoftwareVersion") != "9.8.7":
        failures.append("Inform parameters %r" % params)
    if not e2e.wait(lambda: s.ended, 30):
        failures.append("the boot session did not run to its end: %r" % [a[0] for a in s.answers])
        return
    if not any(a[0] == "empty" for a in s.answers):
        failures.append("no empty POST after the InformResponse")
    values = values_of(answer_of(s, "gpv-full")[0])
    if values != {"Device.DeviceInfo.SoftwareVersion": "9.8.7", "Device.Test.Markup": "a<b&c"}:
        failures.append("GetParameterValues: %r" % (answer_of(s, "gpv-full")[1][-600:],))
    streamed = values_of(answer_of(s, "gpv-stream")[0])
    if len(streamed) != BIG_LINES or any(v != BIG_VALUE for v in streamed.values()):
        failures.append("streamed GetParameterValues had %d values" % len(streamed))
    if acs.chunked_posts < 1:
        failures.append("the long answer was not sent in chunks")
    bad, bad_text = answer_of(s, "spv-bad")
    if fault_code(bad) != "9003" or "Device.No.Such" not in bad_text or "Device.Test.Fixed" not in bad_text \
            or "<ParameterName>Device.Test.PhoneName" in bad_text:
        failures.append("SetParameterValues with bad names: %r" % bad_text[-700:])
    after = values_of(answer_of(s, "gpv-after-bad")[0])
    if after.get("Device.Test.PhoneName") not in ("", None) or "Device.Test.PhoneName" not in after:
        failures.append("a refused SetParameterValues changed a value: %r" % after)
    good, good_text = answer_of(s, "spv-good")
    if good is None or good.findtext("Status") != "1":
        failures.append("SetParameterValues: %r" % good_text[-400:])
    names, names_text = answer_of(s, "gpn")
    found = [p.findtext("Name") for p in names.findall("ParameterList/ParameterInfoStruct")] if names is not None \
        else []
    if "Device.Test.PhoneName" not in found or "Device.Test.Fixed" not in found:
        failures.append("GetParameterNames: %r" % names_text[-600:])
    if fault_code(answer_of(s, "unknown")[0]) != "9000":
        failures.append("an unknown method was not refused with 9000: %r" % answer_of(s, "unknown")[1][-400:])
    if not e2e.wait(lambda: config_value(phone, "phone_name") == "Desk &amp; Co", 30):
        failures.append("config.xml phone_name %r" % config_value(phone, "phone_name"))
    if not e2e.wait(lambda: config_value(phone, "tr69_bootstrap") == "off", 30):
        failures.append("config.xml tr69_bootstrap %r" % config_value(phone, "tr69_bootstrap"))


def run(lid, phoneapp, work):
    failures = []
    phone = None
    again = None
    acs = None
    try:
        acs = Acs(lambda port: "http://127.0.0.1:%d/files/config.xml" % port)
        settings = [("tr69_use_acs", None, "on"), ("provisioning_order", None, "tr69:stop"),
                    ("tr69_acs_url", None, acs.url()), ("tr69_acs_user", None, ACS_USER),
                    ("tr69_acs_passwd", None, ACS_PASSWORD), ("tr69_cnr_user", None, CR_USER),
                    ("tr69_cnr_pass", None, CR_PASSWORD), ("dns_domain", None, "phone.test"),
                    ("log_level", None, "9")]
        rows = [("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1")] + settings
        phone = e2e.Phone(lid, phoneapp, rows, work, files={"qeltconfig/param_map.xml": PARAM_MAP.encode()})
        if not phone.wait_ready():
            print("FAIL: the phone did not come up\n" + phone.tail())
            return 1
        if not e2e.wait(lambda: acs.sessions, 30):
            print("FAIL: no Inform came\n" + phone.tail())
            return 1
        if acs.challenges < 1:
            failures.append("the ACS's Digest challenge was never answered")
        check_boot_session(acs, phone, failures)

        # The interval of 3 s gives a periodic Inform, which sets it back.
        if not e2e.wait(lambda: acs.find(lambda s: "2 PERIODIC" in s.inform["events"] and s.ended), 30):
            failures.append("no periodic Inform: %r" % [s.inform["events"] for s in acs.sessions])

        if not e2e.wait(lambda: e2e.tcp_port_listening(CR_PORT), 10):
            failures.append("nothing listens on %d" % CR_PORT)
        e2e.wait(lambda: all(s.ended for s in acs.sessions), 30)
        out = subprocess.run([CURL, "-s", "-i", "--max-time", "10", "--digest", "-u", "%s:%s" % (CR_USER, CR_PASSWORD),
                              "http://127.0.0.1:%d/" % CR_PORT], capture_output=True, timeout=30)
        if b"HTTP/1.1 200 Ok" not in out.stdout:
            failures.append("connection request: %r" % out.stdout[-300:])
        cr = lambda: acs.find(lambda s: "6 CONNECTION REQUEST" in s.inform["events"])
        if not e2e.wait(lambda: cr() and cr()[0].ended, 30):
            failures.append("no session after the connection request: %r" % [s.inform["events"] for s in acs.sessions])
        else:
            element, text = answer_of(cr()[0], "upload")
            if element is None or element.findtext("Status") != "0":
                failures.append("UploadResponse: %r" % text[-400:])
            if len(acs.uploads) != 1 or acs.uploads[0][0] != "/files/log" or b"TR69: " not in acs.uploads[0][1]:
                failures.append("log upload: %r" % [(p, len(d)) for p, d in acs.uploads])
            element, text = answer_of(cr()[0], "download")
            if element is None or element.findtext("Status") != "1":
                failures.append("DownloadResponse: %r" % text[-400:])

        reported = lambda: acs.find(lambda s: "7 TRANSFER COMPLETE" in s.inform["events"])
        if not e2e.wait(lambda: reported() and reported()[0].ended, 30):
            failures.append("no Inform reporting the download: %r" % [s.inform["events"] for s in acs.sessions])
        else:
            s = reported()[0]
            if "M Download" not in s.inform["events"]:
                failures.append("transfer Inform events %r" % s.inform["events"])
            complete, text = answer_of(s, "transfer-complete")
            if complete is None or complete.findtext("CommandKey") != "dl-1" or \
                    complete.findtext("FaultStruct/FaultCode") != "0":
                failures.append("TransferComplete: %r" % text[-500:])
            keys = [(a[1].findtext("CommandKey"), a[1].findtext("FaultStruct/FaultCode"))
                    for a in s.answers if a[0] == "transfer-complete"]
            if keys != [("dl-1", "0"), ("ul-1", "0")]:
                failures.append("TransferCompletes %r" % keys)
            if answer_of(s, "reboot")[0] is None:
                failures.append("no RebootResponse: %r" % [a[0] for a in s.answers])
        if acs.downloads != 1:
            failures.append("the configuration file was fetched %d times" % acs.downloads)
        if config_value(phone, "ldap_username") != "from-download":
            failures.append("the downloaded setting is not in config.xml: %r" % config_value(phone, "ldap_username"))
        if not e2e.wait(lambda: phone.proc.poll() is not None, 30):
            failures.append("the phone did not reboot after the session")
        for secret in (ACS_PASSWORD, CR_PASSWORD):
            if secret in phone.text():
                failures.append("a password is in the log")
        events = config_value(phone, "tr69_events") or ""
        if not {"20", "1"} <= set(events.split(";")):
            failures.append("stored events before the reboot %r" % events)
        if failures:
            return e2e.verdict(failures, None, 0, phone)

        # The same phone again: its first Inform reports the reboot.
        files = {}
        for rel in ("qeltconfig/config.xml", "qeltconfig/param_map.xml"):
            files[rel] = e2e.read_bytes(phone.path(rel))
        phone.stop()
        count = len(acs.sessions)
        again = e2e.Phone(lid, phoneapp, [], work, files=files)
        if not again.wait_ready():
            failures.append("the phone did not come up again")
        elif not e2e.wait(lambda: len(acs.sessions) > count, 30):
            failures.append("no Inform after the reboot")
        else:
            events = acs.sessions[count].inform["events"]
            if "M Reboot" not in events or "1 BOOT" not in events or "0 BOOTSTRAP" in events:
                failures.append("Inform after the reboot: %r" % events)
        phone = again
    finally:
        if phone:
            phone.stop()
        if again and again is not phone:
            again.stop()
        if acs:
            acs.stop()
            failures.extend(acs.problems)
    return e2e.verdict(failures, None, 0, phone)


def main():
    return e2e.run_driver("tr69-session", run, (CURL,), own_net=True)


if __name__ == "__main__":
    sys.exit(main())
