#!/usr/bin/python3
"""An incoming call to the real phone from a sipp caller on 127.0.0.1.

The phone (identity 1 registered at a sipp registrar) gets an INVITE with an
offer and answers 100, then 180 when its GUI rings the call. Then, by mode:
  cancel  the caller cancels: 200 to the CANCEL, 487 to the INVITE, and the
          caller's ACK ends the 487's repetitions;
  bye     the caller sends BYE in the early dialog: 200 to the BYE.
tshark must read every message the phone sent as clean SIP.

Usage: phone_incoming.py <lid> <phoneapp> cancel|bye; exits 77 when a
program, sipp or tshark is missing.
"""
import sys

import phone_e2e as e2e


def run(lid, phoneapp, mode, work):
    failures = []
    sip_port = e2e.free_port()
    capture = e2e.Capture(work, [sip_port])
    registrar = phone = caller = None
    try:
        if not capture.wait_running():
            # Capturing needs the right to; a host without it skips.
            print("SKIP: tshark cannot capture on lo:", e2e.read(capture.err)[-500:])
            return e2e.SKIP
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port)
        if problem:
            print("FAIL: " + problem)
            return 1
        # The caller reaches the phone as a registrar's proxy would: at the
        # Contact it registered.
        target = e2e.registered_contact(registrar)
        if not target:
            print("FAIL: no Contact in the REGISTER")
            return 1
        scenario = "invite_cancel_uac.xml" if mode == "cancel" else "invite_bye_uac.xml"
        caller = e2e.Sipp(scenario, work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri", target,
                                           "-m", "1", "-timeout", "20s", "-timeout_error"])
        status = caller.wait(30)
        got = [(d, first) for d, first, _, _ in caller.messages()]
        if status != 0:
            failures.append("the caller's scenario failed (%s): %s\n%s" % (status, got, caller.output()[-1500:]))
        # The 180 opens the early dialog the rest of the call runs in.
        received = [m for d, first, m, _ in caller.messages() if d == "recv" and first.startswith("SIP/2.0")]
        ringing = [m for m in received if m.startswith("SIP/2.0 180")]
        tag = (e2e.header(ringing[0], "To") or "").partition(";tag=")[2] if ringing else ""
        if ringing and not tag:
            failures.append("the 180 has no To tag")
        if mode == "cancel":
            final = [m for m in received if m.startswith("SIP/2.0 487")]
            if final and (e2e.header(final[0], "To") or "").partition(";tag=")[2] != tag:
                failures.append("the 487 is not in the dialog of the 180")
        # Time for late repetitions to show up before the capture ends.
        e2e.wait(lambda: False, 1.0)
    finally:
        for p in (caller, phone, registrar):
            if p:
                p.stop()
        capture.stop()

    # tshark reads as SIP every message that reached the two peers.
    sent = capture.sent_by(sip_port)
    lines = [line for _, line, _ in sent]
    print("the phone sent: %s" % lines)
    reached = sum(1 for p in (registrar, caller) if p for d, _, _, _ in p.messages() if d == "recv")
    if len(sent) != reached:
        failures.append("tshark read %d SIP messages of the %d the peers got" % (len(sent), reached))
    invite_answers = [line for _, line, cseq in sent if cseq.endswith("INVITE")]
    if "SIP/2.0 100 Trying" not in invite_answers or not any(x.startswith("SIP/2.0 180") for x in invite_answers):
        failures.append("no 100 and 180 to the INVITE in the capture: %s" % invite_answers)
    if mode == "cancel":
        # The ACK ends the 487's repetitions (the first comes 0.5 s after it).
        acks = [t for d, first, _, t in caller.messages() if d == "sent" and first.startswith("ACK ")]
        late = [t for t, line, cseq in sent if line.startswith("SIP/2.0 487") and acks and t > acks[0] + 1.0]
        if not acks or late:
            failures.append("the 487 went on after the ACK: %d times" % len(late))
    return e2e.verdict(failures, capture, sip_port, phone)


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("cancel", "bye"):
        print(__doc__)
        return 2
    lid, phoneapp, mode = sys.argv[1:4]
    return e2e.drive("incoming-" + mode, lid, phoneapp, lambda work: run(lid, phoneapp, mode, work))


if __name__ == "__main__":
    sys.exit(main())
