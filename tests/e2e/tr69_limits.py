#!/usr/bin/python3
"""The real phone against an ACS that asks too much of it.

The ACS is a small HTTP server of this script on 127.0.0.1. In the boot
session it sends a SetParameterValues and a GetParameterValues of 1001
parameters each, one more than the phone takes: each is answered with one
short fault 9004 (resources exceeded), not with a fault naming every
parameter. Then it answers with a SetParameterValues of 1,000,000
parameters (about 88 MB, its length announced): after its first 256 KB
it holds the rest back until the phone has answered a SIP OPTIONS and a
web request, then sends on as fast as it can. The phone must drop the
connection before the whole of it has arrived (it does so once the
announced length is in), answer SIP and the web again after that, and
open a new session when a connection request comes.

The connection-request port is fixed, so the test runs in a network
namespace of its own. Usage: tr69_limits.py <lid> <phoneapp>; exits 77
when a program is missing or no namespace can be made.
"""
import re
import socket
import subprocess
import sys
import threading
import xml.etree.ElementTree as ET
from http.server import ThreadingHTTPServer

import phone_e2e as e2e
from phone_tr69_session import NS, CwmpHandler, envelope, fault_code, gpv, read_inform, spv, values_of

CURL = "/usr/bin/curl"
CR_PORT = 7547
# One more than the phone takes in one request.
OVER = 1001
HUGE_COUNT = 1000000
FIRST_PART = 256 * 1024
# Probes wait this long at most: the phone answers at once, this is only
# the ceiling of the wait on a loaded machine.
PROBE_SECONDS = 30

PARAM_MAP = "".join([
    "# parameter map of the test\n",
    "string:Device.DeviceInfo.ManufacturerOUI!=02A3C5\n",
    "string:Device.DeviceInfo.ProductClass!=TestPhone\n",
    "string:Device.DeviceInfo.SoftwareVersion!=9.8.7\n",
    "string:Device.ManagementServer.ParameterKey!=\n",
    "unsignedInt:Device.ManagementServer.PeriodicInformInterval=86400\n",
    "string:Device.Test.Name={phone_name}\n",
])


class Acs:
    """Scripted sessions: the first (boot) session and the one a
    connection request opens. Records each answer the phone posted."""

    def __init__(self):
        self.lock = threading.Lock()
        self.sessions = []  # [{"events", "script", "answers": [(step, text)], "ended"}]
        self.asked = {}
        self.holding = threading.Event()  # the huge answer is half sent, or refused
        self.go_on = threading.Event()    # ... and may go on
        self.huge = None                  # ("whole" or "cut", bytes written)
        self.problems = []
        self.server = ThreadingHTTPServer(("127.0.0.1", 0), self.handler())
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.go_on.set()
        self.server.shutdown()
        self.server.server_close()

    def url(self):
        return "http://127.0.0.1:%d/acs" % self.port

    def script_for(self, events):
        if "1 BOOT" in events:
            names = ["Device.Nope.%d" % i for i in range(OVER)]
            return [("spv-over", spv([(n, "v") for n in names], "k1")),
                    ("gpv-over", gpv(*names)),
                    ("huge", None)]
        if "6 CONNECTION REQUEST" in events:
            return [("gpv", gpv("Device.DeviceInfo.SoftwareVersion"))]
        return []

    def answers(self, step):
        with self.lock:
            return [text for s in self.sessions for name, text in s["answers"] if name == step]

    def send_huge(self, handler, cwmp_id):
        """The huge answer, its length announced: its first FIRST_PART
        bytes, a pause until go_on, then the rest as fast as the phone
        takes it; `holding` is set at the pause, or when the phone has
        dropped the connection before it."""
        head = envelope(cwmp_id, "<cwmp:SetParameterValues><ParameterList>@").split("@")[0].encode()
        item = b"<ParameterValueStruct><Name>Device.Nope.Huge</Name><Value>v</Value></ParameterValueStruct>"
        tail = (b"</ParameterList><ParameterKey>k</ParameterKey></cwmp:SetParameterValues>"
                b"</soap:Body></soap:Envelope>")
        per_block = 700
        block = item * per_block
        written = 0
        try:
            handler.send_response(200)
            handler.send_header("Content-Type", "text/xml; charset=utf-8")
            handler.send_header("Content-Length", str(len(head) + HUGE_COUNT * len(item) + len(tail)))
            handler.end_headers()
            handler.wfile.write(head)
            written += len(head)
            left = HUGE_COUNT
            while left > 0:
                n = min(per_block, left)
                handler.wfile.write(block if n == per_block else item * n)
                written += n * len(item)
                left -= n
                if written >= FIRST_PART and not self.holding.is_set():
                    handler.wfile.flush()
                    self.holding.set()
                    self.go_on.wait(120)
            handler.wfile.write(tail)
            handler.wfile.flush()
            written += len(tail)
            self.huge = ("whole", written)
        except (BrokenPipeError, ConnectionResetError):
            self.huge = ("cut", written)
            self.holding.set()
        handler.close_connection = True

    def handler(self):
        acs = self

        class Handler(CwmpHandler):
            def do_POST(self):
                data = self.body()
                text = data.decode(errors="replace")
                m = re.search(r"session=(\d+)", self.headers.get("Cookie", ""))
                with acs.lock:
                    session = acs.sessions[int(m.group(1)) - 1] if m and int(m.group(1)) <= len(acs.sessions) \
                        else None
                if session is None:
                    inform, cwmp_id = read_inform(data)
                    if inform is None:
                        with acs.lock:
                            acs.problems.append("a POST outside a session is no Inform: %r" % text[:300])
                        self.reply(400)
                        return
                    events = [e.text for e in inform.findall("Event/EventStruct/EventCode")]
                    with acs.lock:
                        acs.sessions.append({"events": events, "script": acs.script_for(events), "answers": [],
                                             "asked": None, "ended": False})
                        number = len(acs.sessions)
                    self.reply(200, envelope(cwmp_id, "<cwmp:InformResponse><MaxEnvelopes>1</MaxEnvelopes>"
                                                      "</cwmp:InformResponse>").encode(),
                               [("Set-Cookie", "session=%d; Path=/" % number)])
                    return
                with acs.lock:
                    if session["asked"] is not None:
                        session["answers"].append((session["asked"], text))
                    step = session["script"].pop(0) if session["script"] else None
                    session["asked"] = step[0] if step else None
                    if step is None:
                        session["ended"] = True
                    number = acs.sessions.index(session) + 1
                if step is None:
                    self.reply(204)
                elif step[1] is None:
                    acs.send_huge(self, "acs-%d-%s" % (number, step[0]))
                else:
                    self.reply(200, envelope("acs-%d-%s" % (number, step[0]), step[1]).encode())

        return Handler


def web_answers(port):
    """Whether the phone's web server answers a page request (any status)."""
    p = subprocess.run([CURL, "-s", "-o", "/dev/null", "--max-time", str(PROBE_SECONDS), "-w", "%{http_code}",
                        "http://127.0.0.1:%d/" % port], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode == 0 and p.stdout.decode().strip() not in ("", "000")


def probe(failures, phone, sip_port, web_port, when):
    sip = e2e.options_answer_seconds(sip_port, PROBE_SECONDS)
    web = web_answers(web_port)
    if sip is None or not web:
        failures.append("%s the phone did not answer (SIP %s, web %s)" % (when, sip, web))


def check_refused(failures, acs, step):
    texts = acs.answers(step)
    if len(texts) != 1:
        failures.append("%s: %d answers" % (step, len(texts)))
        return
    try:
        body = list(ET.fromstring(texts[0]).find("soap:Body", NS))[0]
    except (ET.ParseError, IndexError, TypeError):
        body = None
    if fault_code(body) != "9004" or len(texts[0]) > 4096 or "Device.Nope" in texts[0]:
        failures.append("%s: not one short fault 9004 but %d bytes: %r" % (step, len(texts[0]), texts[0][:300]))


def run(lid, phoneapp, work):
    failures = []
    phone = None
    acs = Acs()
    try:
        sip_port = e2e.free_port()
        web_port = e2e.free_port(socket.SOCK_STREAM)
        rows = [("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
                ("http_port", None, web_port), ("webserver_type", None, "http"),
                ("tr69_use_acs", None, "on"), ("provisioning_order", None, "tr69:stop"),
                ("tr69_acs_url", None, acs.url()), ("log_level", None, "5")]
        phone = e2e.Phone(lid, phoneapp, rows, work, html=True,
                          files={"qeltconfig/param_map.xml": PARAM_MAP.encode()})
        if not phone.wait_ready():
            print("FAIL: the phone did not come up\n" + phone.tail())
            return 1
        if not acs.holding.wait(60):
            print("FAIL: the boot session did not reach the huge answer: %r\n%s" % (acs.sessions, phone.tail()))
            return 1
        check_refused(failures, acs, "spv-over")
        check_refused(failures, acs, "gpv-over")
        probe(failures, phone, sip_port, web_port, "while the huge answer arrived")
        acs.go_on.set()
        if not e2e.wait(lambda: acs.huge is not None, 120):
            failures.append("the huge answer was neither taken nor refused")
        elif acs.huge[0] != "cut":
            failures.append("the phone took the whole huge answer (%d bytes)" % acs.huge[1])
        probe(failures, phone, sip_port, web_port, "after the huge answer")

        # The next session opens as ever.
        out = subprocess.run([CURL, "-s", "-i", "--max-time", str(PROBE_SECONDS),
                              "http://127.0.0.1:%d/" % CR_PORT], capture_output=True, timeout=60)
        if b"HTTP/1.1 200 Ok" not in out.stdout:
            failures.append("connection request: %r" % out.stdout[-300:])
        if not e2e.wait(lambda: acs.answers("gpv"), PROBE_SECONDS):
            failures.append("no session after the connection request: %r" % [s["events"] for s in acs.sessions])
        else:
            try:
                values = values_of(list(ET.fromstring(acs.answers("gpv")[0]).find("soap:Body", NS))[0])
            except (ET.ParseError, IndexError, TypeError):
                values = {}
            if values != {"Device.DeviceInfo.SoftwareVersion": "9.8.7"}:
                failures.append("GetParameterValues after the huge answer: %r" % acs.answers("gpv")[0][-400:])
    finally:
        if phone:
            phone.stop()
        acs.stop()
        failures.extend(acs.problems)
    return e2e.verdict(failures, None, 0, phone)


def main():
    return e2e.run_driver("tr69-limits", run, (CURL,), own_net=True)


if __name__ == "__main__":
    sys.exit(main())
