#!/usr/bin/python3
"""Keys on calls of the real phone, and how its calls end, against sipp
peers on 127.0.0.1.

Identity 1 is registered at a sipp registrar; the phone is brought to its
idle screen first. Every step is driven through the key FIFO and checked
on the screen ($PHONE_ROOT/tmp/display.pbm against the pictures in
screens/) and at the peers; every mode ends on the idle screen again. The
incoming calls are the first calls after start-up (channel id -1). By mode:
  speaker   SPEAKER on the ringing call answers it on the loudspeaker and
            the call stays up; the caller's BYE brings the end screen, then
            the idle screen.
  transfer  an answered call: TRANSFER holds it and opens number entry;
            "200" ENTER sends the caller a REFER to 200; its NOTIFY ends the
            call with BYE; after the end screen ONHOOK gives idle.
  locked    with the keypad locked, an answered call: "5" shows the unlock
            question (not the reboot one), ENTER the PIN editor, the PIN
            unlocks and the call shows again; "9" then reaches the caller
            as an RTP event, and neither the locked digit nor the PIN did.
  abort     CANCEL held on the ringing call (F_ABORT) refuses it (486), it
            counts as missed, and the phone book keeps the caller as "deny";
            the caller's next call is refused (486) without ringing.
  held      an answered call that the caller holds (a=sendonly): the
            Connected screen is titled "Held by"; the caller's resume
            gives the Connected screen back; its BYE the end screen, and
            ONHOOK the idle screen.
  ends      a ringing call refused by CANCEL and one refused by the ring
            time both count as missed on the idle screen; an answered call
            that the caller ends shows its end screen unchanged (the idle
            line of the missed calls stays off it), the web page lists the
            call with its duration, and the idle screen comes back.
  failures  "2" ENTER calls a callee that answers a final failure (one of
            each kind from 400 to 699): each call shows its end screen and
            gives way to the idle screen by itself; failures_ringing the
            same with a 180 before the failure.
  display_name  "2" ENTER from the idle screen: the INVITE's From carries
            identity 1's display name, percent-encoded as the phone is set
            to (Jo "J" as "Jo %22J%22"); the failed call ends on the idle
            screen.

Usage: call_keys.py <lid> <phoneapp> <mode>; exits 77 when a program, sipp
or curl is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing them.
"""
import re
import shutil
import os
import socket
import struct
import subprocess
import sys
import threading

import phone_e2e as e2e
from call_ends import BODY_ROWS, BODY_TOP, back_to_idle, end_screen_then_idle, idle_phone, received, sent
from phone_calls import expect, expect_settled, frame, press, region, settled_frame, text_of

CURL = "/usr/bin/curl"
USER, PASSWORD = "user", "web-pass"
PIN = "4812"
# The call screens' rows above the duration, which runs.
CALL_ROWS = 39
# A status code of each handler of the failure answers to an INVITE.
FAILURES = (400, 401, 403, 404, 407, 408, 415, 422, 480, 481, 484, 486, 487, 488, 491, 499, 500, 503, 599, 600, 603,
            606, 699)


def rings(caller, seconds=30):
    return e2e.wait(lambda: bool(received(caller, "SIP/2.0 180")), seconds)


def ringing_shown(failures, phone, caller, idle):
    """The caller's 180 came and the screen left the idle frame `idle`."""
    if not rings(caller):
        failures.append("the phone did not ring")
        return False
    if not e2e.wait(lambda: region(frame(phone) or [], BODY_TOP, BODY_ROWS) != region(idle, BODY_TOP, BODY_ROWS), 20):
        failures.append("the ringing call does not show")
        return False
    return True


def call_in(phone, work, started, scenario="call_caller_uac.xml", pause_ms=3000, args=(), port=None):
    caller = e2e.Sipp(scenario, work, ["127.0.0.1:%d" % phone.sip_port, "-s", "alice", "-key", "ruri",
                                       e2e.registered_contact(phone.registrar), "-d", str(pause_ms), "-m", "1",
                                       "-timeout", "120s", "-timeout_error"] + list(args), port=port)
    started.append(caller)
    return caller


def ready_phone(lid, phoneapp, work, failures, started, extra=()):
    sip_port = e2e.free_port()
    # With the release sound an end screen stays its 5 s.
    phone = idle_phone(lid, phoneapp, work, failures, started, [("release_sound", None, "on")] + list(extra),
                       sip_port)
    if phone:
        phone.sip_port = sip_port
    return phone


def caller_done(failures, caller, what="the caller"):
    if caller.wait(30) != 0:
        failures.append("%s's scenario failed: %s" % (what, [f for _, f, _, _ in caller.messages()]))


def send_lines(phone, *lines):
    """Key events for the FIFO as lid reads them ("* DOWN", "* UP")."""
    with open(phone.path("dev/keys"), "w") as f:
        f.write("".join(line + "\n" for line in lines))


def hold_key(failures, phone, key, logged):
    """Holds `key` until the log shows `logged` once more, then lets go."""
    before = phone.text().count(logged)
    send_lines(phone, key + " DOWN")
    ok = e2e.wait(lambda: phone.text().count(logged) > before, 30)
    send_lines(phone, key + " UP")
    if not ok:
        failures.append("holding %s did not log %r" % (key, logged))
    return ok


def answer_with(failures, phone, caller, key):
    """Answers the caller's ringing call with `key`: the caller's ACK and
    the Connected screen."""
    if not rings(caller):
        failures.append("the phone did not ring")
        return False
    press(phone, key)
    if not e2e.wait(lambda: bool(sent(caller, "ACK ")), 30):
        failures.append("%s did not answer the call" % key)
        return False
    return expect(failures, phone, "connected_in", 0, CALL_ROWS)


def speaker(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    caller = call_in(phone, work, started, pause_ms=4000)
    if not answer_with(failures, phone, caller, "SPEAKER"):
        return
    # The call stays up until the caller ends it: the phone sends no BYE.
    end_screen_then_idle(failures, phone, "end_hung_up_speaker", lambda: bool(sent(caller, "BYE ")), frame(phone))
    if received(caller, "BYE "):
        failures.append("the phone hung up the call SPEAKER answered")
    caller_done(failures, caller)


def transfer(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    caller = call_in(phone, work, started, "transferred_caller_uac.xml")
    if not rings(caller):
        failures.append("the phone did not ring")
        return
    press(phone, "OFFHOOK")
    if not e2e.wait(lambda: bool(sent(caller, "ACK ")), 30):
        failures.append("OFFHOOK did not answer the call")
        return
    expect(failures, phone, "connected_in", 0, CALL_ROWS)
    press(phone, "TRANSFER")
    expect(failures, phone, "enter_number")
    press(phone, "2", "0", "0")
    before = frame(phone)
    press(phone, "ENTER")
    if not e2e.wait(lambda: bool(received(caller, "REFER ")), 30):
        failures.append("no REFER reached the caller: %s" % [f for _, f, _, _ in caller.messages()])
        return
    refer = received(caller, "REFER ")[0]
    if not (e2e.header(refer, "Refer-To") or "").lstrip("<").startswith("sip:200@"):
        failures.append("the REFER does not send the caller to 200:\n" + refer)
    if not expect_settled(failures, phone, "end_hung_up", lambda: bool(received(caller, "BYE ")), before, 30,
                          BODY_TOP, BODY_ROWS):
        return
    press(phone, "ONHOOK")
    back_to_idle(failures, phone, 20, "when the handset went down")
    caller_done(failures, caller)


class RtpSink:
    """A UDP port on 127.0.0.1 that keeps the telephone events (RFC 4733,
    payload type 101) of the RTP packets it gets, and counts the rest."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", e2e.media_port_block()))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.events = []  # (RTP timestamp, event) in arrival order
        self.voice = 0
        self.stopped = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopped:
            try:
                data = self.sock.recv(2048)
            except socket.timeout:
                continue
            except OSError:
                return
            if len(data) < 16:
                continue
            if data[1] & 0x7f == 101:
                # The packets of one event share its RTP timestamp.
                self.events.append((struct.unpack("!I", data[4:8])[0], data[12]))
            else:
                self.voice += 1

    def digits(self):
        """The digits of the events, one for each, in order (0..9 only)."""
        out, seen = [], set()
        for stamp, event in list(self.events):
            if stamp not in seen and event <= 9:
                out.append(str(event))
            seen.add(stamp)
        return "".join(out)

    def stop(self):
        self.stopped = True
        self.thread.join(2)
        self.sock.close()


def go_ahead(failures, caller):
    """Lets the caller's scenario take its next step: an INFO of its call
    that it waits for (and does not answer)."""
    invites = sent(caller, "INVITE ")
    call_id = e2e.header(invites[0], "Call-ID") if invites else None
    if not call_id:
        failures.append("the caller sent no INVITE")
        return False
    e2e.nudge(caller, call_id, "INFO", len(received(caller, "INFO ")))
    return True


def answered(failures, caller, cseq):
    """Waits for the phone's 200 to the caller's INVITE of `cseq`."""
    ok = e2e.wait(lambda: any(e2e.header(m, "CSeq") == "%d INVITE" % cseq for m in received(caller, "SIP/2.0 200")),
                  30)
    if not ok:
        failures.append("the phone did not answer the caller's INVITE %d: %s" % (
            cseq, [f for _, f, _, _ in caller.messages()]))
    return ok


def held(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    caller = call_in(phone, work, started, "holding_caller_uac.xml", args=("-rtp_echo", "-key", "held", "sendonly"))
    if not answer_with(failures, phone, caller, "OFFHOOK"):
        return
    talking = frame(phone)
    # The caller holds the call.
    if not go_ahead(failures, caller) or not answered(failures, caller, 2):
        return
    hold = received(caller, "SIP/2.0 200")[-1]
    if "a=recvonly" not in hold:
        failures.append("the phone's answer to the hold does not receive only:\n" + hold)
    if not expect_settled(failures, phone, "connected_held", lambda: True, talking, 30, 0, CALL_ROWS):
        return
    holding = frame(phone)
    # It resumes the call.
    if not go_ahead(failures, caller) or not answered(failures, caller, 3):
        return
    if not expect_settled(failures, phone, "connected_in", lambda: True, holding, 30, 0, CALL_ROWS):
        return
    # It hangs up.
    talking = frame(phone)
    if not go_ahead(failures, caller):
        return
    if not expect_settled(failures, phone, "end_hung_up", lambda: bool(sent(caller, "BYE ")), talking, 30,
                          BODY_TOP, BODY_ROWS):
        return
    press(phone, "ONHOOK")
    back_to_idle(failures, phone, 20, "when the handset went down")
    caller_done(failures, caller)


def locked_phone(lid, phoneapp, work, failures, started):
    """A ready phone with the PIN, its keypad locked by holding "*"; None
    when that failed."""
    phone = ready_phone(lid, phoneapp, work, failures, started,
                        [("keyboard_lock_pw", None, PIN), ("keyboard_lock_emergency", None, "")])
    if not phone or not hold_key(failures, phone, "*", "GUI: Keyboard locked."):
        return None
    return phone


def locked(lid, phoneapp, work, failures, started):
    phone = locked_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    sink = RtpSink()
    started.append(sink)
    caller = call_in(phone, work, started, "digits_caller_uac.xml", args=("-key", "sink", str(sink.port)))
    if not rings(caller):
        failures.append("the phone did not ring")
        return
    # The hook switch passes the lock.
    press(phone, "OFFHOOK")
    if not e2e.wait(lambda: sink.voice > 0, 30):
        failures.append("no RTP reached the caller's media port")
        return
    expect(failures, phone, "connected_in", 0, CALL_ROWS)
    talking = frame(phone)
    press(phone, "5")
    if not expect_settled(failures, phone, "confirm_unlock", lambda: True, talking, 30, BODY_TOP, BODY_ROWS):
        return
    question = frame(phone)
    press(phone, "ENTER")
    if not expect_settled(failures, phone, "pin_unlock", lambda: True, question, 30):
        return
    for digit in PIN:
        press(phone, digit)
    press(phone, "ENTER")
    if not phone.wait_log(r"GUI: Keyboard unlocked using PIN\.", 20):
        failures.append("the PIN did not unlock the keypad")
        return
    expect(failures, phone, "connected_in", 0, CALL_ROWS)
    press(phone, "9")
    if not e2e.wait(lambda: "9" in sink.digits(), 20):
        failures.append("the digit typed after unlocking did not reach the caller")
    # The digits before it went out first, had they gone at all.
    if sink.digits() != "9":
        failures.append("the caller got the digits %r, not only the one typed unlocked" % sink.digits())
    if re.search(r"[Rr]eboot request", phone.text()):
        failures.append("the locked phone asked for a reboot")
    press(phone, "ONHOOK")
    back_to_idle(failures, phone, 20, "when the handset went down")
    caller_done(failures, caller)


def abort(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    port = e2e.free_port()
    idle = frame(phone)
    caller = call_in(phone, work, started, "refused_caller_uac.xml", port=port)
    if not ringing_shown(failures, phone, caller, idle):
        return
    ringing = frame(phone)
    if not hold_key(failures, phone, "CANCEL", "OnKey(F_ABORT, 1)"):
        return
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 486")), 20):
        failures.append("F_ABORT did not refuse the ringing call: %s" % [f for _, f, _, _ in caller.messages()])
        return
    caller_done(failures, caller)
    if not expect_settled(failures, phone, "idle_missed_1", lambda: True, ringing, 30, BODY_TOP, BODY_ROWS):
        return
    # The caller is blocked: the phone book keeps it with the type "deny".
    book = lambda: e2e.read(phone.path("qeltconfig/tbook.xml"))
    if not e2e.wait(lambda: re.search(r'type="deny"[^>]*>\s*<name>sipp</name>\s*<number>sipp@127\.0\.0\.1(:\d+)?<', book()),
                    30):
        failures.append("F_ABORT did not block the caller in the phone book:\n" + book())
        return
    # The caller's next call, from another port, is refused without ringing.
    missed = frame(phone)
    caller = call_in(phone, work, started, "refused_caller_uac.xml")
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 486")), 20):
        failures.append("the blocked caller's next call was not refused: %s" % [f for _, f, _, _ in caller.messages()])
        return
    if received(caller, "SIP/2.0 180"):
        failures.append("the blocked caller's next call rang")
    caller_done(failures, caller)
    if frame(phone) != missed:
        failures.append("the refused call changed the idle screen:\n" + text_of(phone))


def web_page(http_port, page):
    p = subprocess.run([CURL, "-s", "-S", "--max-time", "10", "-u", "%s:%s" % (USER, PASSWORD),
                        "http://127.0.0.1:%d/%s" % (http_port, page)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout.decode(errors="replace") if p.returncode == 0 else ""


def received_row(http_port):
    """The row of the received calls on the web page's index, or ""."""
    page = web_page(http_port, "index.htm")
    tables = page.split("<table class=\"list\">")
    return tables[-1].split("</table>")[0] if len(tables) > 1 else ""


def ends(lid, phoneapp, work, failures, started):
    http_port = e2e.free_port(socket.SOCK_STREAM)
    phone = ready_phone(lid, phoneapp, work, failures, started, [
        ("ringing_time", None, "3"), ("http_port", None, http_port), ("http_user", None, USER),
        ("http_pass", None, PASSWORD)])
    if not phone:
        return
    shutil.copytree(os.path.join(e2e.HERE, "..", "..", "html"), phone.path("mnt/html"), dirs_exist_ok=True)
    # CANCEL refuses the ringing call: a missed call.
    idle = frame(phone)
    caller = call_in(phone, work, started, "refused_caller_uac.xml")
    if not ringing_shown(failures, phone, caller, idle):
        return
    ringing = frame(phone)
    press(phone, "CANCEL")
    caller_done(failures, caller)
    if not expect_settled(failures, phone, "idle_missed_1", lambda: True, ringing, 30, BODY_TOP, BODY_ROWS):
        return
    # The ring time ends the next one: the second missed call.
    idle = frame(phone)
    caller = call_in(phone, work, started, "refused_caller_uac.xml")
    if not ringing_shown(failures, phone, caller, idle):
        return
    ringing = frame(phone)
    caller_done(failures, caller)
    if not expect_settled(failures, phone, "idle_missed_2", lambda: True, ringing, 30, BODY_TOP, BODY_ROWS):
        return
    # An answered call that the caller ends.
    caller = call_in(phone, work, started, pause_ms=3000)
    if not rings(caller):
        failures.append("the phone did not ring a third time")
        return
    press(phone, "OFFHOOK")
    if not e2e.wait(lambda: bool(received(caller, "SIP/2.0 200")), 30):
        failures.append("OFFHOOK sent no 200 to the caller")
        return
    talking = frame(phone)
    if not expect_settled(failures, phone, "end_hung_up", lambda: bool(sent(caller, "BYE ")), talking, 30,
                          BODY_TOP, BODY_ROWS):
        return
    ended = frame(phone)
    press(phone, "ONHOOK")
    expect_settled(failures, phone, "idle_missed_2", lambda: True, ended, 30, BODY_TOP, BODY_ROWS)
    caller_done(failures, caller)
    row = received_row(http_port)
    if "300@" not in row:
        failures.append("the web page lists no received call:\n" + row)
    elif re.search(r">\s*0:00\s*<", row):
        failures.append("the received call is listed without its duration:\n" + row)


def back_to_idle_frame(failures, phone, idle, same):
    """Waits for the idle screen again: the rows of `idle` (same), or any
    settled screen other than `idle` (the frame before it)."""
    if same:
        ok = e2e.wait(lambda: region(frame(phone) or [], BODY_TOP, BODY_ROWS) == idle, 20)
    else:
        ok = settled_frame(phone, 20, away_from=region(idle, BODY_TOP, BODY_ROWS), top=BODY_TOP,
                           height=BODY_ROWS) is not None
    if not ok:
        failures.append("the idle screen did not come back:\n" + text_of(phone))
    return ok


def failure_calls(lid, phoneapp, work, failures, started, scenario):
    callee_port = e2e.free_port()
    phone = ready_phone(lid, phoneapp, work, failures, started,
                        [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee_port)])
    if not phone:
        return
    # A missed call first: its line on the idle screen stays off the end
    # screens that follow at once.
    idle = frame(phone)
    caller = call_in(phone, work, started, "refused_caller_uac.xml")
    if not ringing_shown(failures, phone, caller, idle):
        return
    press(phone, "CANCEL")
    caller_done(failures, caller)
    if not back_to_idle_frame(failures, phone, idle, False):
        return
    # The idle screen with its missed call, as each call comes back to it.
    idle = region(frame(phone) or [], BODY_TOP, BODY_ROWS)
    with open(os.path.join(e2e.HERE, scenario)) as f:
        template = f.read()
    for code in FAILURES:
        # The scenario answers 400; each call gets its own code in its place.
        path = os.path.join(work, "%d-%s" % (code, scenario))
        with open(path, "w") as f:
            # A 422 asks for no more than the phone's offer: no reason to
            # send the INVITE again.
            status = "SIP/2.0 %d Call failed" % code + ("\nMin-SE: 90" if code == 422 else "")
            f.write(template.replace("SIP/2.0 400 Call failed", status))
        callee = e2e.Sipp(path, work, ["-m", "1", "-timeout", "60s", "-timeout_error"], port=callee_port)
        started.append(callee)
        if not callee.wait_bound():
            failures.append("the sipp callee for %d did not start: %s" % (code, callee.output()))
            return
        press(phone, "2")
        before = frame(phone)
        press(phone, "ENTER")
        count = len(failures)
        if expect_settled(failures, phone, "end_busy" if code == 486 else "end_failed",
                          lambda: bool(received(callee, "ACK ")), before, 30, BODY_TOP, BODY_ROWS):
            back_to_idle_frame(failures, phone, idle, True)
        if callee.wait(20) != 0:
            failures.append("the callee's scenario for %d failed: %s" % (code, [f for _, f, _, _ in callee.messages()]))
        callee.stop()
        if len(failures) > count:
            failures.append("the call answered %d did not end as it should" % code)
            return


def display_name(lid, phoneapp, work, failures, started):
    # The callee answers 400: the call ends on its own.
    callee_port = e2e.free_port()
    phone = ready_phone(lid, phoneapp, work, failures, started,
                        [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee_port),
                         ("user_realname", 1, "Jo &quot;J&quot;"), ("encode_display_name", None, "on")])
    if not phone:
        return
    idle = region(frame(phone) or [], BODY_TOP, BODY_ROWS)
    callee = e2e.Sipp("failing_callee_uas.xml", work, ["-m", "1", "-timeout", "60s", "-timeout_error"],
                      port=callee_port)
    started.append(callee)
    if not callee.wait_bound():
        failures.append("the sipp callee did not start: " + callee.output())
        return
    press(phone, "2")
    before = frame(phone)
    press(phone, "ENTER")
    if expect_settled(failures, phone, "end_failed", lambda: bool(received(callee, "ACK ")), before, 30, BODY_TOP,
                      BODY_ROWS):
        back_to_idle_frame(failures, phone, idle, True)
    invites = received(callee, "INVITE ")
    if not invites:
        failures.append("the callee got no INVITE")
        return
    if not e2e.header(invites[0], "From").startswith('"Jo %22J%22" <sip:alice@127.0.0.1'):
        failures.append("the INVITE's From lacks the display name: " + e2e.header(invites[0], "From"))
    if callee.wait(20) != 0:
        failures.append("the callee's scenario failed: %s" % [f for _, f, _, _ in callee.messages()])


def main():
    modes = {"speaker": speaker, "transfer": transfer, "locked": locked, "abort": abort, "held": held, "ends": ends,
             "display_name": display_name,
             "failures": lambda l, p, w, f, s: failure_calls(l, p, w, f, s, "failing_callee_uas.xml"),
             "failures_ringing": lambda l, p, w, f, s: failure_calls(l, p, w, f, s, "ringing_failing_callee_uas.xml")}
    if len(sys.argv) != 4 or sys.argv[3] not in modes:
        print(__doc__)
        return 2
    mode = modes[sys.argv[3]]
    return e2e.run_driver("call_keys_" + sys.argv[3],
                          lambda lid, phoneapp, work: e2e.run_steps(mode, lid, phoneapp, work),
                          (e2e.SIPP, CURL))


if __name__ == "__main__":
    sys.exit(main())
