#!/usr/bin/python3
"""What the idle screen's status line shows first, on a phone as a new user
has it: no web password set and the default administrator password, so
that the password warnings hold all the time. Identity 1 rests on the idle
screen (the rows below the title bar, which holds the running clock). By
mode:
  sipp   at a sipp registrar: the line says that no web password is set
         (screens/idle_web_password.pbm); a MESSAGE from a sipp peer shows
         there as a text message (screens/idle_text_message.pbm); a sipp
         caller that rings and cancels shows as a missed call, which comes
         before the text (screens/idle_missed_1.pbm); a message-summary
         NOTIFY (two new, eight old) shows its counts, which come before
         both (screens/idle_voice_messages.pbm).
  proxy  registered at kamailio (tests/e2e/kamailio, as proxy_calls.py
         runs it): baresip's bob (200) calls alice (100) through the proxy
         and hangs up while it rings; the CANCEL that the proxy passes on
         leaves a missed call on the idle line (screens/idle_missed_1.pbm).

Usage: idle_status_order.py <lid> <phoneapp> sipp|proxy; exits 77 when a
program is missing (proxy: kamailio or baresip, or no network namespace).
E2E_UPDATE_SCREENS=1 writes the pictures instead of comparing.
"""
import os
import sys

import phone_e2e as e2e
import phone_calls as screens
import idle_message_waiting
import idle_screens
import proxy_calls
import text_messages

TOP, ROWS = idle_screens.BODY_TOP, idle_screens.BODY_ROWS
# The idle texts of the new user's phone: the warnings stay on.
ROWS_OF_A_NEW_PHONE = [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on")]


def next_screen(failures, phone, name, event):
    """Runs `event` (True when it did its part) and waits for the idle
    screen to settle on the picture `name`."""
    before = screens.frame(phone)
    if not event():
        return False
    return screens.expect_settled(failures, phone, name, lambda: True, before, 30, TOP, ROWS)


def cancelled_call(work, phone, failures):
    """A sipp caller that rings the phone and cancels; True when its
    scenario ran to its end."""
    caller = e2e.Sipp("invite_cancel_uac.xml", work, ["127.0.0.1:%d" % phone.sip_port, "-s", "alice", "-key", "ruri",
                                                      e2e.registered_contact(phone.registrar), "-m", "1",
                                                      "-timeout", "30s", "-timeout_error"])
    try:
        status = caller.wait(40)
        if status != 0:
            failures.append("the cancelled call failed (%s): %s" % (status, [f for _, f, _, _ in caller.messages()]))
            return False
        return True
    finally:
        caller.stop()


def sipp(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, ROWS_OF_A_NEW_PHONE)
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return
    phone.registrar, phone.sip_port = registrar, sip_port
    if not idle_screens.to_idle(phone):
        failures.append("the phone did not take the hook back")
        return
    if not screens.expect(failures, phone, "idle_web_password", TOP, ROWS, 30):
        return
    steps = [("idle_text_message", lambda: text_messages.send(work, phone, failures)),
             ("idle_missed_1", lambda: cancelled_call(work, phone, failures)),
             ("idle_voice_messages", lambda: idle_message_waiting.notify(work, phone, failures))]
    for name, event in steps:
        if not next_screen(failures, phone, name, event):
            return


def proxy(lid, phoneapp, work, failures, started):
    far = proxy_calls.FarSide()
    started.append(far)
    problem = far.make()
    if problem:
        failures.append("no namespace for the far side (%s)" % problem)
        return
    # The proxy's TLS listener wants its certificate, though no call here uses it.
    proxy_calls.make_pki(work)
    kam = proxy_calls.Kamailio(work, far)
    started.append(kam)
    if not kam.wait_up():
        failures.append("kamailio did not start:\n" + kam.text()[-3000:])
        return
    bob = proxy_calls.Baresip(work, far)
    started.append(bob)
    if not bob.connect() or not e2e.wait(lambda: kam.binding("200"), 30):
        failures.append("baresip did not start and register:\n" + bob.text()[-3000:])
        return
    host = "%s:%d" % (proxy_calls.FAR_ADDR, proxy_calls.PROXY_PORT["udp"])
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"),
        ("user_host", 1, host), ("user_outbound", 1, "sip:%s;lr" % host), ("user_name", 1, "100"),
        ("user_pass", 1, proxy_calls.USERS["100"]), ("user_expiry", 1, 300)] + ROWS_OF_A_NEW_PHONE, work)
    started.append(phone)
    if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as 100@", 30) or \
            not e2e.wait(lambda: kam.binding("100"), 10):
        failures.append("the phone did not register at the proxy")
        return
    if not idle_screens.to_idle(phone):
        failures.append("the phone did not take the hook back")
        return
    if not screens.expect(failures, phone, "idle_web_password", TOP, ROWS, 30):
        return
    before = screens.frame(phone)
    mark = bob.mark()
    bob.command("dial", "sip:100@%s" % proxy_calls.FAR_ADDR)
    if not e2e.wait(lambda: bob.seen("CALL_RINGING", mark), 30):
        failures.append("bob's call did not ring")
        return
    # The ringing screen first, then bob gives up: a CANCEL through the proxy.
    if not e2e.wait(lambda: screens.region(screens.frame(phone) or [], TOP, ROWS) != screens.region(before, TOP, ROWS),
                    20):
        failures.append("the ringing call does not show")
    bob.command("hangup")
    if not e2e.wait(lambda: bob.seen("CALL_CLOSED", mark), 20):
        failures.append("bob's call did not end")
    if not e2e.wait(lambda: kam.requests("CANCEL"), 20):
        failures.append("no CANCEL passed the proxy")
    screens.expect(failures, phone, "idle_missed_1", TOP, ROWS, 30)


def steps_with_logs(steps):
    """steps() whose peers of the proxy mode show their logs on failure."""
    def run(lid, phoneapp, work, failures, started):
        try:
            steps(lid, phoneapp, work, failures, started)
        finally:
            if failures:
                for p in started:
                    if isinstance(p, (proxy_calls.Kamailio, proxy_calls.Baresip)):
                        print("--- %s:\n%s" % (type(p).__name__, p.text()[-3000:]))
    return e2e.steps_mode(run)


def main():
    if len(sys.argv) == 4 and sys.argv[3] == "proxy":
        missing = [p for p in (proxy_calls.KAMAILIO, proxy_calls.KAMCMD, proxy_calls.BARESIP, proxy_calls.OPENSSL)
                   if not os.access(p, os.X_OK)]
        if missing:
            print("SKIP: %s missing" % ", ".join(missing))
            return e2e.SKIP
        status = e2e.in_own_network()
        if status is not None:
            return status
        if os.geteuid() != 0 or proxy_calls.sh(proxy_calls.IP, "netns", "list") != 0:
            print("SKIP: needs root and ip netns")
            return e2e.SKIP
    return e2e.run_modes("idle_status_order", {"sipp": e2e.steps_mode(sipp), "proxy": steps_with_logs(proxy)}, __doc__)


if __name__ == "__main__":
    sys.exit(main())
