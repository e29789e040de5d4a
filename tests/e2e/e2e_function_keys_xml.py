#!/usr/bin/python3
"""XML-defined function keys of the real phone, provisioned in config.xml,
against sipp peers and a local HTTP server on 127.0.0.1. The phone's
identity 1 is registered at a sipp registrar. Key P1 watches a party's
dialogs, the idle soft key F1 another party's presence, and key P2 sends
a DTMF digit. By mode:
  notify  both keys subscribe (dialog and presence); the dialog NOTIFY of
          a confirmed call makes P1 BUSY (its LED on) and fetches the
          key's notify URL with the call id read from it; the presence NOTIFY's note
          becomes F1's label on the idle screen.
  press   pressing P1 while it is BUSY dials the callee with a Replaces
          header made of the NOTIFY's call id and tags, and its release
          fetches the release URL; in the call P2 sends its digit to the
          device daemon; after hanging up the phone is idle again.

  targets  identity 1 registers at a sipp peer that also answers calls:
          P1's dial action names a plain number, and the INVITE it sends
          carries it as a full SIP URI, in the request line and the To,
          with the identity in the From, as the peer parses them; after
          hanging up the phone is idle again. P2, a key of type url, shows
          the document it fetches; CANCEL leaves it for the idle screen.

Usage: e2e_function_keys_xml.py <lid> <phoneapp> notify|press|targets;
exits 77 when a program or sipp is missing. E2E_UPDATE_SCREENS=1 writes
the screen pictures instead of comparing them.
"""
import re
import sys
from xml.sax.saxutils import escape

import idle_screens
import phone_e2e as e2e
import phone_calls

# The soft-key row at the bottom of the idle screen.
SOFTKEYS_TOP, SOFTKEYS_HEIGHT = 53, 11


def watch_key(dialog_port, callee_port, http_port):
    return (
        "<general type='watch'/>"
        "<initialization>"
        "<variable name='watched' value='sip:120@127.0.0.1:%d'/>"
        "<variable name='callee' value='sip:130@127.0.0.1:%d'/>"
        "</initialization>"
        "<subscription type='dialog' for='$(watched)'/>"
        "<NotifyParsingRules type='applies'><level1 translates_to='yes'>/dialog-info</level1></NotifyParsingRules>"
        "<NotifyParsingRules type='state'>"
        "<level1 translates_to='BUSY'>/dialog-info/dialog[state='confirmed']</level1>"
        "<default translates_to='IDLE'/>"
        "</NotifyParsingRules>"
        "<NotifyParsingRules type='variable' id='call_id'>"
        "<level1 fetch_attribute='call-id'>/dialog-info/dialog</level1></NotifyParsingRules>"
        "<NotifyParsingRules type='variable' id='local_tag'>"
        "<level1 fetch_attribute='local-tag'>/dialog-info/dialog</level1></NotifyParsingRules>"
        "<NotifyParsingRules type='variable' id='remote_tag'>"
        "<level1 fetch_attribute='remote-tag'>/dialog-info/dialog</level1></NotifyParsingRules>"
        "<action>"
        "<dial target='$(callee)' when='on press' states='busy'"
        " replaces='$(call_id);to-tag=$(remote_tag);from-tag=$(local_tag)'/>"
        "<url target='http://127.0.0.1:%d/released' when='on release'/>"
        "<url target='http://127.0.0.1:%d/notified?call=$(call_id)' when='on notify' states='busy'/>"
        "</action>" % (dialog_port, callee_port, http_port, http_port))


def presence_key(presence_port):
    return (
        "<general type='buddy'/>"
        "<initialization><variable name='label' value='Buddy'/></initialization>"
        "<subscription type='presence' for='sip:140@127.0.0.1:%d'/>"
        "<NotifyParsingRules type='applies'><level1 translates_to='yes'>/presence</level1></NotifyParsingRules>"
        "<NotifyParsingRules type='state'>"
        "<level1 translates_to='AVAILABLE'>/presence/tuple/status[basic='open']</level1>"
        "</NotifyParsingRules>"
        "<NotifyParsingRules type='variable' id='label'>"
        "<level1 fetch_content='1'>/presence/tuple/note</level1></NotifyParsingRules>" % presence_port)


DTMF_KEY = "<general type='digits'/><action><dtmf target='7' when='on press'/></action>"


def received(sipp, method):
    return [m for d, f, m, _ in sipp.messages() if d == "recv" and f.startswith(method + " ")]


def generated(phone):
    """The digits of the KEYS GENERATE requests the phone sent to lid."""
    return [(h.get("value") or "").strip()
            for w, h, b in phone.tap.sent_messages() if w == "KEYS GENERATE"]


def leds(phone):
    return e2e.read(phone.path("tmp/leds.txt"))


class Peers:
    """The notifiers, the callee, the HTTP server and the phone of a run."""

    def __init__(self, work, failures):
        self.work, self.failures = work, failures
        self.dialog = self.presence = self.callee = self.http = self.registrar = self.phone = None

    def start(self, lid, phoneapp):
        self.http = e2e.HttpRecorder()
        self.dialog = e2e.Sipp("e2e_function_keys_dialog_uas.xml", self.work, ["-timeout", "90s"])
        self.presence = e2e.Sipp("e2e_function_keys_presence_uas.xml", self.work, ["-timeout", "90s"])
        self.callee = e2e.Sipp("e2e_function_keys_callee_uas.xml", self.work,
                               ["-m", "1", "-timeout", "90s", "-timeout_error"])
        for name, sipp in (("dialog notifier", self.dialog), ("presence notifier", self.presence),
                           ("callee", self.callee)):
            if not sipp.wait_bound():
                self.failures.append("the sipp %s did not start: %s" % (name, sipp.output()))
                return False
        keys = [
            ("fkey", 0, escape(watch_key(self.dialog.port, self.callee.port, self.http.port))),
            ("fkey", 1, escape(DTMF_KEY)),
            ("gui_fkey1", None, escape(presence_key(self.presence.port))),
        ]
        self.registrar, self.phone, problem = e2e.registered_phone(lid, phoneapp, self.work, e2e.free_port(), keys,
                                                                   tap=True)
        if problem:
            self.failures.append(problem)
            return False
        return True

    def busy(self):
        """Waits for both subscriptions and P1's BUSY state."""
        for name, sipp, event in (("dialog", self.dialog, "dialog"), ("presence", self.presence, "presence")):
            if not e2e.wait(lambda: received(sipp, "SUBSCRIBE"), 20):
                self.failures.append("no SUBSCRIBE reached the %s notifier" % name)
                return False
            subscribe = received(sipp, "SUBSCRIBE")[0]
            if (e2e.header(subscribe, "Event") or "").split(";")[0].strip() != event:
                self.failures.append("the SUBSCRIBE is not for %s events:\n%s" % (event, subscribe))
            # The phone's 200 to the notifier's NOTIFY.
            if not e2e.wait(lambda: received(sipp, "SIP/2.0"), 20):
                self.failures.append("the %s NOTIFY got no answer" % name)
                return False
        if not e2e.wait(lambda: re.search(r"(?m)^led1 on\b", leds(self.phone)), 20):
            self.failures.append("P1's LED is not on for BUSY:\n" + leds(self.phone))
            return False
        return True

    def stop(self):
        for p in (self.callee, self.dialog, self.presence, self.phone, self.registrar):
            if p:
                p.stop()
        if self.http:
            self.http.stop()


def notify(lid, phoneapp, work, failures):
    peers = Peers(work, failures)
    try:
        if not peers.start(lid, phoneapp) or not peers.busy():
            return
        if not e2e.wait(lambda: peers.http.got("/notified"), 20):
            failures.append("the notify URL was not fetched: %s" % peers.http.requests)
        elif peers.http.got("/notified")[0].get("call") != ["c1@example.org"]:
            failures.append("the notify URL did not carry the call id: %s" % peers.http.got("/notified"))
        # The presence note is F1's label.
        phone_calls.expect(failures, peers.phone, "e2e_function_keys_label", SOFTKEYS_TOP, SOFTKEYS_HEIGHT)
        if received(peers.callee, "INVITE"):
            failures.append("a notification dialled")
    finally:
        peers.stop()


def press(lid, phoneapp, work, failures):
    peers = Peers(work, failures)
    try:
        if not peers.start(lid, phoneapp) or not peers.busy():
            return
        phone_calls.press(peers.phone, "P1")
        if not e2e.wait(lambda: received(peers.callee, "INVITE"), 20):
            failures.append("no INVITE reached the callee")
            return
        invite = received(peers.callee, "INVITE")[0]
        if "sip:130@127.0.0.1" not in invite.split("\n", 1)[0]:
            failures.append("the INVITE went to %r" % invite.split("\n", 1)[0])
        replaces = e2e.header(invite, "Replaces")
        if replaces != "c1@example.org;to-tag=rt1;from-tag=lt1":
            failures.append("the INVITE's Replaces is %r:\n%s" % (replaces, invite))
        if not e2e.wait(lambda: peers.http.got("/released"), 20):
            failures.append("the release URL was not fetched: %s" % peers.http.requests)
        if not e2e.wait(lambda: received(peers.callee, "ACK"), 20):
            failures.append("the call was not answered")
            return
        phone_calls.press(peers.phone, "P2")
        # The digit goes to the device daemon, which plays it into the call.
        if not e2e.wait(lambda: generated(peers.phone), 20):
            failures.append("P2 sent no digit into the call: %s" % [w for w, _, _ in peers.phone.tap.sent_messages()])
        elif generated(peers.phone) != ["7"]:
            failures.append("P2 sent %s, not the digit 7" % generated(peers.phone))
        phone_calls.press(peers.phone, "CANCEL")
        status = peers.callee.wait(30)
        if status != 0:
            failures.append("the callee's scenario failed (%s): %s" % (
                status, [f for _, f, _, _ in peers.callee.messages()]))
        # Idle again: the soft keys of the idle screen are back.
        phone_calls.expect(failures, peers.phone, "e2e_function_keys_label", SOFTKEYS_TOP, SOFTKEYS_HEIGHT)
    finally:
        peers.stop()


DIAL_KEY = "<general type='dialer'/><action><dial target='7002' when='on press'/></action>"
DESK = (b"<QeltIPPhoneText><Title>Front desk</Title>"
        b"<Text>Visitor waiting at reception</Text></QeltIPPhoneText>")
NAME_ADDR = re.compile(r'^\s*(?:"[^"]*"\s*|[^<"]*?\s*)?<([^<>\s]+)>\s*((?:;[^;]*)*)$')


def name_addr(value):
    """The URI and the parameters of a name-address header, as a peer
    parses them; None when it is not one."""
    m = NAME_ADDR.match(value or "")
    if not m:
        return None
    params = dict((p.split("=", 1) + [""])[:2] for p in m.group(2).split(";") if p.strip())
    return m.group(1), params


def targets(lid, phoneapp, work, failures):
    peer = e2e.Sipp("phone_book_peer_uas.xml", work, ["-timeout", "150s"])
    http = e2e.HttpRecorder({"/desk.xml": DESK})
    phone = None
    try:
        if not peer.wait_bound():
            failures.append("the sipp peer did not start: " + peer.output())
            return
        keys = [("fkey", 0, escape(DIAL_KEY)), ("fkey", 1, "url http://127.0.0.1:%d/desk.xml" % http.port)]
        phone = e2e.Phone(lid, phoneapp, [
            ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
            ("user_host", 1, "127.0.0.1:%d" % peer.port), ("user_name", 1, "alice"), ("user_pass", 1, "secret"),
            ("user_expiry", 1, 120), ("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
            ("ignore_security_warning", None, "on")] + keys, work)
        if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 20):
            failures.append("the phone did not come up and register")
            return
        if not idle_screens.to_idle(phone):
            failures.append("the phone did not take the hook back")
            return
        phone_calls.expect(failures, phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS)
        phone_calls.press(phone, "P1")
        if not e2e.wait(lambda: received(peer, "INVITE"), 20):
            failures.append("P1 sent no INVITE")
            return
        invite = received(peer, "INVITE")[0]
        first = invite.split("\n", 1)[0].rstrip("\r")
        line = re.match(r"^INVITE (\S+) SIP/2\.0$", first)
        want = "sip:7002@127.0.0.1:%d;user=phone" % peer.port
        if not line or line.group(1) != want:
            failures.append("the request line is %r, not INVITE %s SIP/2.0" % (first, want))
        to, sender = name_addr(e2e.header(invite, "To")), name_addr(e2e.header(invite, "From"))
        if not to or to[0] != want or "tag" in to[1]:
            failures.append("the To is %r" % e2e.header(invite, "To"))
        if not sender or sender[0] != "sip:alice@127.0.0.1:%d" % peer.port or not sender[1].get("tag"):
            failures.append("the From is %r" % e2e.header(invite, "From"))
        if not e2e.wait(lambda: received(peer, "ACK"), 30):
            failures.append("the call was not answered")
            return
        phone_calls.press(phone, "ONHOOK")
        if not e2e.wait(lambda: received(peer, "BYE"), 30):
            failures.append("hanging up sent no BYE")
        phone_calls.expect(failures, phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS)

        before = phone_calls.frame(phone)
        phone_calls.press(phone, "P2")
        phone_calls.expect_settled(failures, phone, "front_desk_document",
                                   lambda: http.got("/desk.xml"), before)
        phone_calls.press(phone, "CANCEL")
        phone_calls.expect(failures, phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS)
    finally:
        for p in (phone, peer):
            if p:
                p.stop()
        http.stop()
        if phone and failures:
            print(phone.tail())


def main():
    return e2e.run_modes("function_keys", {"notify": notify, "press": press, "targets": targets}, __doc__)


if __name__ == "__main__":
    sys.exit(main())
