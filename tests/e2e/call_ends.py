#!/usr/bin/python3
"""How calls end on the real phone, and calls steered from the web
interface, against sipp peers on 127.0.0.1.

Identity 1 is registered at a sipp registrar; the phone is brought to its
idle screen first. Every step is driven through the key FIFO (or a CSTA
request to the web server) and checked on the screen
($PHONE_ROOT/tmp/display.pbm against the pictures in screens/); every
mode ends on the idle screen again. By mode:
  busy         "2" ENTER calls a busy callee (486): the end screen shows
               the busy text and the callee, and gives way to the idle
               screen by itself within its 5 s.
  noanswer     a callee that never answers (the INVITE times out): the end
               screen shows the failure and ends by itself within 5 s.
  hangup       a sipp caller calls; OFFHOOK answers; the caller's BYE
               brings the end screen; putting the handset down (ONHOOK)
               brings the idle screen.
  cc_ring      with call_completion on, a busy callee that the phone then
               watches reports that it talks: after the end screen the
               call-completion offer shows; a call that rings meanwhile
               shows its Ringing screen; CANCEL refuses it (486), and the
               idle screen counts it as missed.
  diverted     a call whose History-Info names "Sales Desk" first rings
               (the bell off): the Ringing page shows the caller and
               "Sales Desk"; CANCEL refuses it, a missed call.
  transfer     CSTA MakeCall to bob, HoldCall, MakeCall to carol, then
               TransferCall: bob gets a REFER to carol with a Replaces
               naming the call to carol.
  single_step  CSTA MakeCall to bob, SingleStepTransferCall to carol: bob
               gets a REFER to carol without Replaces; a ringing caller
               transferred the same way gets 302 to carol, and idle
               shows it as a missed call.

Usage: call_ends.py <lid> <phoneapp> <mode>; exits 77 when a program,
sipp or curl is missing. E2E_UPDATE_SCREENS=1 writes the pictures
instead of comparing them.
"""
import socket
import subprocess
import sys
import threading
import time

import phone_e2e as e2e
import idle_screens
from phone_calls import expect, expect_settled, frame, press, region
from phone_transfer import finished, refer_to

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "web-pass"
BODY_TOP = idle_screens.BODY_TOP
BODY_ROWS = idle_screens.BODY_ROWS
# The end message's time on the screen, and what a loaded machine adds to
# the redraw of the screen after it.
END_SCREEN_S = 5
SLACK_S = 4


def got(peer, predicate):
    return [m for d, f, m, _ in peer.messages() if predicate(d, f)]


def received(peer, head):
    return got(peer, lambda d, f: d == "recv" and f.startswith(head))


def sent(peer, head):
    return got(peer, lambda d, f: d == "sent" and f.startswith(head))


def idle_phone(lid, phoneapp, work, failures, started, extra=(), sip_port=None):
    """A registered phone (on `sip_port`) on its idle screen; None when that
    failed."""
    rows = [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
            ("ignore_security_warning", None, "on"), idle_screens.onhook_setting(), ("log_level", None, "9")] + list(extra)
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port or e2e.free_port(), rows)
    started += [registrar, phone]
    if phone:
        phone.registrar = registrar
    if problem:
        failures.append(problem)
        return None
    if not idle_screens.to_idle(phone, True):
        failures.append("the phone did not take the hook back")
        return None
    if not expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, 30):
        return None
    return phone


def back_to_idle(failures, phone, seconds, when):
    if not expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, seconds):
        failures.append("the phone did not go back to idle " + when)
        return False
    return True


def end_screen_then_idle(failures, phone, name, arrived, before):
    """The end screen `name` once `arrived()` holds, then the idle screen by
    itself within the end message's time."""
    if not expect_settled(failures, phone, name, arrived, before, 30, BODY_TOP, BODY_ROWS):
        return
    shown = time.time()
    if back_to_idle(failures, phone, END_SCREEN_S + SLACK_S, "by itself after the end screen"):
        took = time.time() - shown
        if took > END_SCREEN_S + SLACK_S:
            failures.append("the end screen stayed %.1f s" % took)


def busy(lid, phoneapp, work, failures, started):
    callee = e2e.Sipp("busy_callee_uas.xml", work, ["-m", "1", "-timeout", "60s", "-timeout_error"])
    started.append(callee)
    if not callee.wait_bound():
        failures.append("the sipp callee did not start: " + callee.output())
        return
    phone = idle_phone(lid, phoneapp, work, failures, started,
                       [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee.port)])
    if not phone:
        return
    press(phone, "2")
    # The callee refuses at once: the Calling screen barely shows.
    before = frame(phone)
    press(phone, "ENTER")
    end_screen_then_idle(failures, phone, "end_busy", lambda: bool(received(callee, "ACK ")), before)
    if callee.wait(20) != 0:
        failures.append("the busy callee's scenario failed: %s" % [f for _, f, _, _ in callee.messages()])


class SilentCallee:
    """A UDP port on 127.0.0.1 that takes every datagram and answers none."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.packets = []
        self.stopped = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopped:
            try:
                self.packets.append(self.sock.recv(65536))
            except socket.timeout:
                continue
            except OSError:
                return

    def invites(self):
        return [p for p in list(self.packets) if p.startswith(b"INVITE ")]

    def stop(self):
        self.stopped = True
        self.thread.join(2)
        self.sock.close()


def sip_headers(message):
    head = message.split("\r\n\r\n", 1)[0].split("\r\n")
    return head[0], head[1:]


def header_values(lines, name):
    return [l.split(":", 1)[1].strip() for l in lines if l.split(":", 1)[0].strip().lower() == name.lower()]


class WatchedBusyCallee(SilentCallee):
    """A callee on 127.0.0.1 that is busy (100, then 486 to each INVITE)
    and that the phone may watch: a dialog SUBSCRIBE gets 200 and a NOTIFY
    saying that the callee talks (RFC 4235). sipp keeps one scenario per
    Call-ID; the phone's INVITE and SUBSCRIBE have two."""

    TAG = "busy-1"

    def run(self):
        while not self.stopped:
            try:
                data, peer = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            self.packets.append(data)
            self.answer(data.decode(errors="replace"), peer)

    def reply(self, lines, status, peer, extra=()):
        keep = [l for l in lines if l.split(":", 1)[0].strip().lower() in ("via", "from", "call-id", "cseq")]
        to = header_values(lines, "To")[0]
        if ";tag=" not in to:
            to += ";tag=" + self.TAG
        out = ["SIP/2.0 " + status] + keep + ["To: " + to, "Contact: <sip:bob@127.0.0.1:%d>" % self.port] + \
            list(extra) + ["Content-Length: 0", "", ""]
        self.sock.sendto("\r\n".join(out).encode(), peer)

    def answer(self, message, peer):
        first, lines = sip_headers(message)
        if first.startswith("INVITE "):
            self.reply(lines, "100 Trying", peer)
            self.reply(lines, "486 Busy Here", peer)
        elif first.startswith("SUBSCRIBE "):
            self.reply(lines, "200 OK", peer, ["Expires: 3600"])
            expires = header_values(lines, "Expires")
            if expires and expires[0] == "0":
                return
            contact = header_values(lines, "Contact")[0].split("<", 1)[-1].split(">", 1)[0]
            body = ('<?xml version="1.0"?>\r\n<dialog-info xmlns="urn:ietf:params:xml:ns:dialog-info" '
                    'version="0" state="full" entity="sip:bob@127.0.0.1:%d">\r\n<dialog id="1" '
                    'direction="initiator"><state>confirmed</state></dialog>\r\n</dialog-info>\r\n' % self.port)
            to = header_values(lines, "To")[0]
            notify = ["NOTIFY %s SIP/2.0" % contact,
                      "Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-notify-%d" % (self.port, len(self.packets)),
                      "From: %s%s" % (to, "" if ";tag=" in to else ";tag=" + self.TAG),
                      "To: " + header_values(lines, "From")[0],
                      "Call-ID: " + header_values(lines, "Call-ID")[0], "CSeq: 1 NOTIFY",
                      "Contact: <sip:bob@127.0.0.1:%d>" % self.port, "Max-Forwards: 70", "Event: dialog",
                      "Subscription-State: active;expires=3600", "Content-Type: application/dialog-info+xml",
                      "Content-Length: %d" % len(body), "", body]
            self.sock.sendto("\r\n".join(notify).encode(), peer)

    def acked(self):
        return any(p.startswith(b"ACK ") for p in list(self.packets))

    def notify_answered(self):
        return any(p.startswith(b"SIP/2.0 200") and b"NOTIFY" in p for p in list(self.packets))


def noanswer(lid, phoneapp, work, failures, started):
    callee = SilentCallee()
    started.append(callee)
    # The INVITE's transaction gives up after 16 x T1 (8 s).
    phone = idle_phone(lid, phoneapp, work, failures, started,
                       [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee.port),
                        ("sip_request_timeout", None, 16)])
    if not phone:
        return
    press(phone, "2", "ENTER")
    if not e2e.wait(lambda: callee.invites(), 20):
        failures.append("no INVITE reached the callee")
        return
    before = frame(phone)
    end_screen_then_idle(failures, phone, "end_unreachable",
                         lambda: phone.wait_log(r"final transport error", 0.1), before)


def hangup(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    # With the release sound the end screen stays 5 s.
    phone = idle_phone(lid, phoneapp, work, failures, started, [("release_sound", None, "on")], sip_port)
    if not phone:
        return
    before = frame(phone)
    caller = e2e.Sipp("call_caller_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key",
                                                    "ruri", e2e.registered_contact(phone.registrar), "-d", "3000", "-m",
                                                    "1", "-timeout", "60s", "-timeout_error"])
    started.append(caller)
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 180")), 30):
        failures.append("the phone did not ring")
        return
    leaves_idle = e2e.wait(lambda: region(frame(phone) or [], BODY_TOP, BODY_ROWS) != region(before, BODY_TOP,
                                                                                             BODY_ROWS), 20)
    if not leaves_idle:
        failures.append("the ringing call does not show")
    press(phone, "OFFHOOK")
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 200")), 30):
        failures.append("OFFHOOK sent no 200 to the caller")
        return
    talking = frame(phone)
    # The caller hangs up after its pause; the handset is still up.
    if not expect_settled(failures, phone, "end_hung_up", lambda: bool(sent(caller, "BYE ")), talking, 30,
                          BODY_TOP, BODY_ROWS):
        return
    press(phone, "ONHOOK")
    back_to_idle(failures, phone, 20, "when the handset went down")
    if caller.wait(20) != 0:
        failures.append("the caller's scenario failed: %s" % [f for _, f, _, _ in caller.messages()])


def refuse_ringing(failures, phone, caller):
    """CANCEL refuses the ringing call (486); the caller acknowledges it."""
    press(phone, "CANCEL")
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 486")), 20):
        failures.append("CANCEL did not refuse the call: %s" % [f for _, f, _, _ in caller.messages()])
    if caller.wait(20) != 0:
        failures.append("the caller's scenario failed: %s" % [f for _, f, _, _ in caller.messages()])


def ring_in(work, started, phone, sip_port, scenario="refused_caller_uac.xml"):
    caller = e2e.Sipp(scenario, work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
                                       e2e.registered_contact(phone.registrar), "-m", "1", "-timeout", "60s",
                                       "-timeout_error"])
    started.append(caller)
    return caller


def cc_ring(lid, phoneapp, work, failures, started):
    """A busy callee watched for call completion; a call that rings while
    the offer shows is shown."""
    callee = WatchedBusyCallee()
    started.append(callee)
    sip_port = e2e.free_port()
    phone = idle_phone(lid, phoneapp, work, failures, started,
                       [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee.port),
                        ("call_completion", None, "on")], sip_port)
    if not phone:
        return
    press(phone, "2", "ENTER")
    # The end screen of the busy call gives way to the call-completion offer.
    if not expect(failures, phone, "end_busy", BODY_TOP, BODY_ROWS, 20):
        return
    before = frame(phone)
    # The offer's page has no title bar: its text stands in the top rows.
    if not expect_settled(failures, phone, "cc_offer", lambda: callee.acked() and callee.notify_answered(),
                          before, 40):
        return
    offer = frame(phone)
    caller = ring_in(work, started, phone, sip_port)
    if not expect_settled(failures, phone, "ringing_sipp", lambda: bool(received(caller, "SIP/2.0 180")), offer,
                          30, 0, 10):
        return
    refuse_ringing(failures, phone, caller)
    missed_on_idle(failures, phone)


def missed_on_idle(failures, phone):
    # The refused call is a missed one: the idle screen counts it.
    if not expect(failures, phone, "idle_missed_1", BODY_TOP, BODY_ROWS, 30):
        failures.append("the phone did not go back to idle after the refused call")


def diverted(lid, phoneapp, work, failures, started):
    """A call diverted to the phone (History-Info) shows who diverted it."""
    sip_port = e2e.free_port()
    # Without the bell the Ringing screen is a still page.
    phone = idle_phone(lid, phoneapp, work, failures, started, [("ringer_animation", None, "off")], sip_port)
    if not phone:
        return
    before = frame(phone)
    caller = ring_in(work, started, phone, sip_port, "diverted_caller_uac.xml")
    # The caller, then the party that diverted the call.
    if not expect_settled(failures, phone, "ringing_diverted", lambda: bool(received(caller, "SIP/2.0 180")),
                          before, 30, BODY_TOP, BODY_ROWS):
        return
    refuse_ringing(failures, phone, caller)
    missed_on_idle(failures, phone)


# ---- calls steered by CSTA requests to the web server ----------------------

def web_rows(http_port):
    return [("http_port", None, http_port), ("http_user", None, USER), ("http_pass", None, PASSWORD),
            ("admin_mode_password", None, "Adm1n-42"), ("use_hidden_tags", None, "off"),
            ("csta_legacy_control", None, "0")]


def curl(args):
    p = subprocess.run([CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % (USER, PASSWORD)] + args,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout.decode(errors="replace") if p.returncode == 0 else ""


def csta(base, command, **params):
    inner = "".join("<csta:%s>%s</csta:%s>" % (k, v, k) for k, v in params.items())
    envelope = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" '
                'xmlns:csta="http://www.ecma-international.org/standards/ecma-323/csta/ed4"><SOAP-ENV:Body>'
                '<csta:%s>%s</csta:%s></SOAP-ENV:Body></SOAP-ENV:Envelope>' % (command, inner, command))
    return curl(["--data-binary", envelope, "-H", "Content-Type: text/xml", base + "csta"])


def call_id(base, user, state=None):
    """The call id of the phone's call with `user` (in `state`), from the
    identities page; "" when there is none."""
    for line in curl([base + "state_of_identity.htm"]).splitlines():
        fields = line.split("\t")
        if len(fields) == 5 and fields[0] in ("in", "out") and ("sip:%s@" % user) in fields[4]:
            if state is None or fields[3] == state:
                return fields[1]
    return ""


def wait_call_id(failures, base, user, state):
    found = {}
    if not e2e.wait(lambda: found.setdefault("id", call_id(base, user, state)) or found.pop("id"), 20, 0.5):
        failures.append("no %s call with %s on the identities page:\n%s" % (
            state, user, curl([base + "state_of_identity.htm"])))
        return ""
    return found["id"]


def acked(peer, n=1):
    return len(received(peer, "ACK ")) >= n


def answered(failures, reply, what):
    if "Response>" not in reply:
        failures.append("%s was not carried out: %s" % (what, reply))
        return False
    return True


def transfer_peers(work, started, failures, *scenarios):
    out = []
    for scenario in scenarios:
        peer = e2e.Sipp(scenario, work, ["-rtp_echo", "-m", "1", "-timeout", "90s", "-timeout_error"])
        started.append(peer)
        if not peer.wait_bound():
            failures.append("the sipp peer %s did not start: %s" % (scenario, peer.output()))
            return None
        out.append(peer)
    return out


def web_phone(lid, phoneapp, work, failures, started, bob, carol, sip_port=None):
    http_port = e2e.free_port(socket.SOCK_STREAM)
    phone = idle_phone(lid, phoneapp, work, failures, started, web_rows(http_port) + [
        ("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % bob.port),
        ("speed", 3, "Carol &lt;sip:carol@127.0.0.1:%d&gt;" % carol.port)], sip_port)
    return phone, "http://127.0.0.1:%d/" % http_port


def talk_to_bob(failures, phone, base, bob):
    """Speed dial 2 from the keys; bob's call id once it talks, or ""."""
    press(phone, "2", "ENTER")
    if not e2e.wait(lambda: acked(bob), 30):
        failures.append("the call to bob did not connect")
        return ""
    return wait_call_id(failures, base, "bob", "connected")


def transfer(lid, phoneapp, work, failures, started):
    """TransferCall: the held call goes to the active one's party."""
    peers = transfer_peers(work, started, failures, "transfer_uas.xml", "talking_callee_uas.xml")
    if not peers:
        return
    bob, carol = peers
    phone, base = web_phone(lid, phoneapp, work, failures, started, bob, carol)
    if not phone:
        return
    bob_id = talk_to_bob(failures, phone, base, bob)
    if not bob_id or not answered(failures, csta(base, "HoldCall", callToBeHeld=bob_id), "HoldCall"):
        return
    if not e2e.wait(lambda: acked(bob, 2), 20):
        failures.append("bob was not put on hold")
        return
    press(phone, "3", "ENTER")
    if not e2e.wait(lambda: acked(carol), 30):
        failures.append("the call to carol did not connect")
        return
    carol_id = wait_call_id(failures, base, "carol", "connected")
    if not carol_id:
        return
    answered(failures, csta(base, "TransferCall", activeCall=carol_id, heldCall=bob_id), "TransferCall")
    if not e2e.wait(lambda: bool(received(bob, "REFER ")), 20):
        failures.append("no REFER reached bob")
        return
    target = refer_to(bob)
    invite = received(carol, "INVITE ")[0]
    carol_call = e2e.header(invite, "Call-ID")
    if "sip:carol@127.0.0.1:%d" % carol.port not in target:
        failures.append("the REFER does not name carol: %s" % target)
    if "Replaces=" + carol_call not in target or "to-tag=" not in target or "from-tag=" not in target:
        failures.append("the REFER's Replaces does not name the call to carol (%s): %s" % (carol_call, target))
    finished(failures, bob, "bob")
    # The call to carol is left to the phone; it ends it on request.
    answered(failures, csta(base, "ClearConnection", connectionToBeCleared=carol_id), "ClearConnection")
    finished(failures, carol, "carol")
    back_to_idle(failures, phone, 30, "after the transfer")


def single_step(lid, phoneapp, work, failures, started):
    """SingleStepTransferCall: a talking call is referred to the target, a
    ringing one redirected there."""
    peers = transfer_peers(work, started, failures, "blind_transfer_uas.xml", "talking_callee_uas.xml")
    if not peers:
        return
    bob, carol = peers
    sip_port = e2e.free_port()
    phone, base = web_phone(lid, phoneapp, work, failures, started, bob, carol, sip_port)
    if not phone:
        return
    carol_uri = "sip:carol@127.0.0.1:%d" % carol.port
    bob_id = talk_to_bob(failures, phone, base, bob)
    if not bob_id:
        return
    answered(failures, csta(base, "SingleStepTransferCall", activeCall=bob_id, transferredTo=carol_uri),
             "SingleStepTransferCall")
    if not e2e.wait(lambda: bool(received(bob, "REFER ")), 20):
        failures.append("no REFER reached bob")
        return
    target = refer_to(bob)
    if carol_uri not in target or "Replaces" in target:
        failures.append("the REFER is not a plain one to carol: %s" % target)
    finished(failures, bob, "bob")
    if not back_to_idle(failures, phone, 30, "after the transfer of the talking call"):
        return
    # A ringing call goes to carol with a redirection.
    caller = ring_in(work, started, phone, sip_port)
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 180")), 30):
        failures.append("the phone did not ring")
        return
    ringing_id = wait_call_id(failures, base, "sipp", "ringing")
    if not ringing_id:
        return
    answered(failures, csta(base, "SingleStepTransferCall", activeCall=ringing_id, transferredTo=carol_uri),
             "SingleStepTransferCall")
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 302")), 20):
        failures.append("the ringing caller got no 302: %s" % [f for _, f, _, _ in caller.messages()])
        return
    contact = e2e.header(received(caller, "SIP/2.0 302")[0], "Contact") or ""
    if carol_uri not in contact:
        failures.append("the 302 does not send the caller to carol: %s" % contact)
    finished(failures, caller, "the caller")
    # The redirected call counts as missed: idle shows it once the screen
    # has settled (a quick look can still catch the plain idle screen).
    if not expect(failures, phone, "idle_missed_1", BODY_TOP, BODY_ROWS, 30):
        failures.append("the phone did not go back to idle after the redirection")
    carol.stop()


MODES = {"busy": busy, "noanswer": noanswer, "hangup": hangup, "cc_ring": cc_ring, "diverted": diverted,
         "transfer": transfer, "single_step": single_step}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MODES:
        print(__doc__)
        return 2
    mode = MODES[sys.argv[3]]

    def run(lid, phoneapp, work):
        failures, started = [], []
        try:
            mode(lid, phoneapp, work, failures, started)
        finally:
            phone = next((p for p in started if isinstance(p, e2e.Phone)), None)
            if phone and failures:
                print(phone.tail())
            for p in reversed(started):
                if p:
                    p.stop()
        return e2e.verdict(failures, None, 0, None)
    return e2e.run_driver("call-ends-" + sys.argv[3], run, (e2e.SIPP, CURL))


if __name__ == "__main__":
    sys.exit(main())
