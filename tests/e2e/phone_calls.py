#!/usr/bin/python3
"""Calls from the keys of the real phone, against sipp peers on 127.0.0.1.

The phone's identity 1 is registered at a sipp registrar; the peers offer
and answer audio and echo RTP. Every step is driven through the key FIFO
and checked on the screen ($PHONE_ROOT/tmp/display.pbm against the
pictures in screens/). By mode:
  outgoing  OFFHOOK, "2" (a speed-dial entry for the sipp callee) and ENTER:
            the INVITE reaches the callee; its 180 shows Calling, its 200
            Connected with the call's duration, and the tone of
            audio/mic.wav comes back from the callee's RTP echo into
            tmp/speaker.wav; the hold key (RECALL) sends a=sendonly
            (Holding), again a=sendrecv (Connected), and the tone is heard
            again; ONHOOK sends BYE.
  incoming  a sipp caller calls the registered Contact: the Ringing screen
            shows the caller's name; OFFHOOK answers with 200 and an SDP
            answer, and the microphone's tone comes back from the caller's
            RTP echo into the speaker; the caller's BYE gets 200.
  waiting   during that call a second caller rings as a waiting call;
  busy      the same with call_waiting off: the second caller gets 486.

Usage: phone_calls.py <lid> <phoneapp> outgoing|incoming|waiting|busy; exits
77 when a program or sipp is missing. E2E_UPDATE_SCREENS=1 writes the screen
pictures instead of comparing them.
"""
import math
import os
import sys
import time

import phone_e2e as e2e
from lid_media import wav_bytes, wav_samples

SCREENS = os.path.join(e2e.HERE, "screens")
# The microphone's tone: far from the dial, ringing and busy tones.
TONE_HZ = 1800
TONE_SECONDS = 80
# One 20 ms frame of the speaker file: lid mixes and writes whole frames,
# and a frame the echo's packets did not fill in time is partly silent.
BLOCK = 160


def tone_samples(hz, seconds):
    return [int(6000 * math.sin(2 * math.pi * hz * i / 8000)) for i in range(int(seconds * 8000))]


def tone_share(block, hz):
    """The share of the block's energy at `hz` (Goertzel), 0..1."""
    coeff = 2 * math.cos(2 * math.pi * hz / 8000)
    s1 = s2 = 0.0
    for x in block:
        s1, s2 = x + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    energy = sum(x * x for x in block)
    return 2 * power / (len(block) * energy) if energy > 0 else 0.0


def tone_heard(phone, after, blocks=25):
    """Whether tmp/speaker.wav holds, past sample `after`, `blocks` loud
    frames that are mostly the microphone's tone."""
    samples = wav_samples(phone.path("tmp/speaker.wav"))
    start = after - after % BLOCK
    samples = samples[start:]
    found = 0
    for i in range(0, len(samples) - BLOCK + 1, BLOCK):
        block = samples[i:i + BLOCK]
        if max(abs(x) for x in block) > 2000 and tone_share(block, TONE_HZ) > 0.7:
            found += 1
            if found >= blocks:
                return True
    return False


def expect_tone(failures, phone, after, when):
    if not e2e.wait(lambda: tone_heard(phone, after), 30, 0.5):
        failures.append("the microphone's tone did not come back into the speaker %s (%d samples after %d)" % (
            when, len(wav_samples(phone.path("tmp/speaker.wav"))) - after, after))


def speaker_length(phone):
    return len(wav_samples(phone.path("tmp/speaker.wav")))


def frame(phone):
    """The display as rows of '0'/'1', or None."""
    pbm = e2e.read_bytes(phone.path("tmp/display.pbm"))
    parts = pbm.split(b"\n", 2)
    if len(parts) < 3 or parts[0] != b"P4" or parts[1] != b"128 64" or len(parts[2]) < 1024:
        return None
    return ["".join("1" if parts[2][y * 16 + x // 8] & (0x80 >> (x % 8)) else "0" for x in range(128))
            for y in range(64)]


def read_picture(name):
    words = e2e.read(os.path.join(SCREENS, name + ".pbm")).split()
    if len(words) < 3 or words[0] != "P1":
        return None
    w, h = int(words[1]), int(words[2])
    bits = "".join(words[3:])
    return [bits[y * w:(y + 1) * w] for y in range(h)]


def region(rows, top, height):
    return rows[top:top + height]


def shows(phone, name, top, height, seconds=30):
    """Waits for the rows top..top+height of the display to equal the
    picture `name`; with E2E_UPDATE_SCREENS the current rows become it once
    the screen has settled."""
    if os.environ.get("E2E_UPDATE_SCREENS"):
        e2e.wait(lambda: False, 1.5)
        rows = region(frame(phone) or [], top, height)
        with open(os.path.join(SCREENS, name + ".pbm"), "w") as f:
            f.write("P1\n128 %d\n%s\n" % (len(rows), "\n".join(rows)))
        return True
    want = read_picture(name)
    if want is None:
        return False
    return e2e.wait(lambda: region(frame(phone) or [], top, height) == want, seconds, 0.1)


def leaves(failures, phone, name, top, height, seconds=30):
    """Waits until the display no longer shows the picture `name`."""
    want = read_picture(name)
    if not e2e.wait(lambda: region(frame(phone) or [], top, height) != want, seconds, 0.1):
        failures.append("the screen still shows %s" % name)


def settled_frame(phone, seconds, quiet=1.5, away_from=None, top=0, height=64):
    """The display rows top..top+height once they differ from `away_from`
    and have not changed for `quiet` seconds; None when that did not come
    within `seconds`."""
    state = {"last": None, "since": 0.0}

    def still():
        rows = frame(phone)
        now = region(rows, top, height) if rows else None
        if now is None or now == away_from or now != state["last"]:
            state["last"], state["since"] = now, time.time()
            return False
        return time.time() - state["since"] >= quiet
    return state["last"] if e2e.wait(still, seconds, 0.1) else None


def expect_settled(failures, phone, name, arrived, before, seconds=30, top=0, height=64):
    """Once `arrived()` holds, waits for the display to leave the frame
    `before` and settle, and for a settled frame to be the picture `name`
    (with E2E_UPDATE_SCREENS the first settled frame becomes it). The
    screen of an event reaches the display a few seconds after the event,
    and the one shown before stays still meanwhile."""
    deadline = time.time() + seconds
    before = region(before, top, height) if before else None
    if not e2e.wait(arrived, seconds):
        failures.append("the phone did not get to %s" % name)
        return False
    want = None if os.environ.get("E2E_UPDATE_SCREENS") else read_picture(name)
    while True:
        rows = settled_frame(phone, max(deadline - time.time(), 0.1), away_from=before, top=top, height=height)
        if rows is None:
            break
        if want is None:
            with open(os.path.join(SCREENS, name + ".pbm"), "w") as f:
                f.write("P1\n128 %d\n%s\n" % (len(rows), "\n".join(rows)))
            return True
        if rows == want:
            return True
        before = rows
    failures.append("the settled screen is not %s:\n%s" % (name, text_of(phone)))
    return False


def press(phone, *keys):
    for key in keys:
        e2e.press_key(phone, key)
        e2e.wait(lambda: False, 0.3)


def text_of(phone):
    rows = frame(phone)
    return "\n".join(r.replace("0", ".").replace("1", "#") for r in rows) if rows else "(no frame)"


def expect(failures, phone, name, top=0, height=64, seconds=30):
    if not shows(phone, name, top, height, seconds):
        failures.append("the screen is not %s:\n%s" % (name, text_of(phone)))
        return False
    return True


def started_phone(lid, phoneapp, work, sip_port, extra=(), files=None):
    return e2e.registered_phone(lid, phoneapp, work, sip_port, extra, files)


def outgoing(lid, phoneapp, work, failures):
    sip_port = e2e.free_port()
    callee_port = e2e.free_port()
    callee = e2e.Sipp("call_callee_uas.xml", work, ["-rtp_echo", "-m", "1", "-timeout", "90s", "-timeout_error"],
                      port=callee_port)
    registrar = phone = None
    try:
        if not callee.wait_bound():
            failures.append("the sipp callee did not start: " + callee.output())
            return
        registrar, phone, problem = started_phone(
            lid, phoneapp, work, sip_port, [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee_port)],
            {"audio/mic.wav": wav_bytes(tone_samples(TONE_HZ, TONE_SECONDS))})
        if problem:
            failures.append(problem)
            return
        press(phone, "OFFHOOK")
        expect(failures, phone, "enter_number", 0, 64)
        press(phone, "2", "ENTER")
        if not e2e.wait(lambda: any(d == "recv" and f.startswith("INVITE ") for d, f, _, _ in callee.messages()), 30):
            failures.append("no INVITE reached the callee")
            return
        expect(failures, phone, "calling", 0, 64)
        expect(failures, phone, "connected", 0, 39)
        expect_tone(failures, phone, 0, "in the call")
        # The duration runs at the bottom right.
        first = region(frame(phone) or [], 39, 12)
        e2e.wait(lambda: region(frame(phone) or [], 39, 12) != first, 30)
        if region(frame(phone) or [], 39, 12) == first:
            failures.append("the call's duration does not run")
        press(phone, "RECALL")
        expect(failures, phone, "holding", 0, 39)
        retrieved = speaker_length(phone)
        press(phone, "RECALL")
        expect(failures, phone, "connected", 0, 39)
        expect_tone(failures, phone, retrieved, "after the retrieve")
        press(phone, "ONHOOK")
        status = callee.wait(20)
        if status != 0:
            failures.append("the callee's scenario failed (%s): %s" % (
                status, [f for _, f, _, _ in callee.messages()]))
        leaves(failures, phone, "connected", 0, 39)
    finally:
        for p in (callee, phone, registrar):
            if p:
                p.stop()
        if phone and failures:
            print(phone.tail())


def call_in(registrar, work, sip_port, wait_ms):
    target = e2e.registered_contact(registrar)
    return e2e.Sipp("call_caller_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri", target,
                                                  "-rtp_echo", "-d", str(wait_ms), "-m", "1", "-timeout", "60s",
                                                  "-timeout_error"])


def incoming(lid, phoneapp, work, failures, waiting=None):
    sip_port = e2e.free_port()
    registrar = phone = caller = second = None
    extra = [("call_waiting", None, waiting)] if waiting else []
    try:
        registrar, phone, problem = started_phone(lid, phoneapp, work, sip_port, extra,
                                                  {"audio/mic.wav": wav_bytes(tone_samples(TONE_HZ, TONE_SECONDS))})
        if problem:
            failures.append(problem)
            return
        before = frame(phone)
        caller = call_in(registrar, work, sip_port, 8000 if waiting else 4000)
        # The title with the caller; the bell below it turns every half second.
        expect_settled(failures, phone, "ringing", lambda: any(d == "recv" and f.startswith("SIP/2.0 180")
                                                               for d, f, _, _ in caller.messages()), before,
                       height=10)
        press(phone, "OFFHOOK")
        answered = e2e.wait(lambda: any(d == "recv" and f.startswith("SIP/2.0 200") for d, f, _, _ in
                                        caller.messages()), 30)
        if not answered:
            failures.append("OFFHOOK sent no 200 to the caller")
            return
        ok = [m for d, f, m, _ in caller.messages() if d == "recv" and f.startswith("SIP/2.0 200")][0]
        if "m=audio" not in ok or e2e.header(ok, "Content-Type") != "application/sdp":
            failures.append("the 200 has no SDP answer:\n" + ok)
        expect(failures, phone, "connected_in", 0, 39)
        expect_tone(failures, phone, 0, "in the answered call")
        if waiting:
            second = e2e.Sipp("call_caller_uac.xml", work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri",
                                                            e2e.registered_contact(registrar), "-d", "1000", "-m",
                                                            "1", "-timeout", "20s"])
            if waiting == "on":
                expect(failures, phone, "waiting", 0, 64)
            else:
                got = e2e.wait(lambda: any(d == "recv" and f.startswith("SIP/2.0 486") for d, f, _, _ in
                                           second.messages()), 30)
                if not got:
                    failures.append("the second caller got no 486: %s" % [f for _, f, _, _ in second.messages()])
        status = caller.wait(30)
        if status != 0:
            failures.append("the caller's scenario failed (%s): %s" % (status, [f for _, f, _, _ in
                                                                                caller.messages()]))
    finally:
        for p in (second, caller, phone, registrar):
            if p:
                p.stop()
        if phone and failures:
            print(phone.tail())


def main():
    modes = {"outgoing": lambda l, p, w, f: outgoing(l, p, w, f),
             "incoming": lambda l, p, w, f: incoming(l, p, w, f),
             "waiting": lambda l, p, w, f: incoming(l, p, w, f, "on"),
             "busy": lambda l, p, w, f: incoming(l, p, w, f, "off")}
    return e2e.run_modes("calls", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())
