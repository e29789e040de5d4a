#!/usr/bin/python3
"""What a call sounds like and what it sends, on the real phone in host mode
against sipp peers on 127.0.0.1. The phone's identity 1 is registered at a
sipp registrar; no tone_scheme is set, as on a new phone. By mode:
  tones     OFFHOOK plays a dial tone into tmp/speaker.wav; a speed-dial
            call to a callee that only rings (180, no early media) plays
            the ringback; ONHOOK cancels it and the phone is idle again.
  loud      a caller plays a -6 dBFS 1 kHz tone (sipp's RTP stream of a
            mu-law WAV); at the handset's default volume the speaker file
            holds the tone below full scale, not clipped.
  dtmf      a caller with its media at a receiver of the test's: a tap of
            "5" on the key FIFO and "6" held down arrive as RFC 4733 events
            that sound at least 100 ms without the end bit, then end with
            three packets of one final duration.
  presence  a presence key watches a party whose notifier says open, then
            closed: the key's LED comes on green ("led1 on green" in
            leds.txt, and the LED request phoneapp sends lid), then turns
            red ("led1 on red").

Usage: media_sounds.py <lid> <phoneapp> tones|loud|dtmf|presence; exits 77
when a program or sipp is missing.
"""
import math
import re
import struct
import sys

import phone_e2e as e2e
import phone_calls as calls
from call_ends import SilentCallee
from lid_media import wav_samples
from multicast_paging import ulaw

BLOCK = 160


def shares(block, freqs):
    """The share of the block's energy at the frequencies (Goertzel), 0..1."""
    energy = sum(x * x for x in block)
    if energy == 0:
        return 0.0
    total = 0.0
    for hz in freqs:
        coeff = 2 * math.cos(2 * math.pi * hz / 8000)
        s1 = s2 = 0.0
        for x in block:
            s1, s2 = x + coeff * s1 - s2, s1
        total += s1 * s1 + s2 * s2 - coeff * s1 * s2
    return 2 * total / (len(block) * energy)


def speaker(phone, after=0):
    return wav_samples(phone.path("tmp/speaker.wav"))[after:]


def tone_blocks(samples, freqs, level=300):
    """How many whole blocks are loud and mostly the frequencies."""
    found = 0
    for i in range(0, len(samples) - BLOCK + 1, BLOCK):
        block = samples[i:i + BLOCK]
        if max(abs(x) for x in block) > level and shares(block, freqs) > 0.6:
            found += 1
    return found


def press(phone, *keys):
    for key in keys:
        e2e.press_key(phone, key)


def got(peer, first):
    return any(d == "recv" and f.startswith(first) for d, f, _, _ in peer.messages())


def finished(failures, peer, name, seconds=30):
    status = peer.wait(seconds)
    if status != 0:
        failures.append("%s's scenario failed (%s): %s" % (name, status, [f for _, f, _, _ in peer.messages()]))


def registered(lid, phoneapp, work, failures, started, extra=(), tap=False):
    sip_port = e2e.free_port()
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, extra, tap=tap)
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return None, None, None
    return sip_port, registrar, phone


# --- call-progress tones --------------------------------------------------------------

def tones(lid, phoneapp, work, failures, started):
    callee = e2e.Sipp("ringing_callee_uas.xml", work, ["-m", "1", "-timeout", "90s", "-timeout_error"])
    started.append(callee)
    if not callee.wait_bound():
        failures.append("the sipp callee did not start: " + callee.output())
        return
    _, _, phone = registered(lid, phoneapp, work, failures, started,
                             [("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee.port),
                              ("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
                              ("ignore_security_warning", None, "on")])
    if phone is None:
        return
    mark = len(speaker(phone))
    press(phone, "OFFHOOK")
    # The first row's dial tone: 400, 425 and 450 Hz together.
    if not e2e.wait(lambda: tone_blocks(speaker(phone, mark), (400, 425, 450)) >= 25, 30, 0.5):
        failures.append("no dial tone after OFFHOOK (%d samples)" % len(speaker(phone, mark)))
    press(phone, "2", "ENTER")
    if not e2e.wait(lambda: got(callee, "INVITE "), 30):
        failures.append("no INVITE reached the callee")
        return
    mark = len(speaker(phone))
    # Its ringback: 400 and 450 Hz, 400 ms twice in each cadence.
    if not e2e.wait(lambda: tone_blocks(speaker(phone, mark), (400, 450)) >= 25, 30, 0.5):
        failures.append("no ringback while the callee rings (%d samples)" % len(speaker(phone, mark)))
    press(phone, "ONHOOK")
    finished(failures, callee, "the callee")
    calls.expect(failures, phone, "idle_registered", 10, 54, 30)


# --- the far end's level ----------------------------------------------------------------

def mulaw_wav(samples):
    data = bytes(ulaw(s) for s in samples)
    fmt = struct.pack("<HHIIHH", 7, 1, 8000, 8000, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def call_in(registrar, work, sip_port, scenario, keys):
    args = ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri", e2e.registered_contact(registrar)]
    for name, value in keys:
        args += ["-key", name, value]
    return e2e.Sipp(scenario, work, args + ["-m", "1", "-timeout", "90s", "-timeout_error"])


def answer(failures, phone, caller):
    if not e2e.wait(lambda: got(caller, "SIP/2.0 180"), 30):
        failures.append("the phone did not ring")
        return False
    press(phone, "OFFHOOK")
    if not e2e.wait(lambda: got(caller, "SIP/2.0 200"), 20):
        failures.append("OFFHOOK sent the caller no 200")
        return False
    return True


def loud(lid, phoneapp, work, failures, started):
    sip_port, registrar, phone = registered(lid, phoneapp, work, failures, started)
    if phone is None:
        return
    wav = "%s/tone.wav" % work
    with open(wav, "wb") as f:
        f.write(mulaw_wav([int(16384 * math.sin(2 * math.pi * 1000 * i / 8000)) for i in range(8000 * 4)]))
    # sipp reads the stream's file name when it loads the scenario.
    scenario = "%s/far_tone_uac.xml" % work
    with open(scenario, "w") as f:
        f.write(e2e.read(e2e.HERE + "/far_tone_uac.xml").replace("[wav]", wav))
    caller = call_in(registrar, work, sip_port, scenario, [])
    started.append(caller)
    mark = len(speaker(phone))
    if not answer(failures, phone, caller):
        return
    # Two seconds of the tone at the handset.
    if not e2e.wait(lambda: tone_blocks(speaker(phone, mark), (1000,), 8000) >= 100, 30, 0.5):
        failures.append("the far end's tone was not heard (%d samples)" % len(speaker(phone, mark)))
        return
    heard = speaker(phone, mark)
    loud_blocks = [heard[i:i + BLOCK] for i in range(0, len(heard) - BLOCK + 1, BLOCK)
                   if max(abs(x) for x in heard[i:i + BLOCK]) > 8000]
    samples = [x for block in loud_blocks[10:] for x in block]
    clipped = sum(1 for x in samples if x >= 32767 or x <= -32768)
    if clipped > len(samples) // 1000:
        failures.append("%d of %d samples of the tone are at full scale" % (clipped, len(samples)))
    peak = max(abs(x) for x in samples)
    if peak < 20000:
        failures.append("the tone is turned down to %d" % peak)
    press(phone, "ONHOOK")
    finished(failures, caller, "the caller")


# --- telephone events -------------------------------------------------------------------

class RtpReceiver(SilentCallee):
    """A UDP port on 127.0.0.1 that keeps the RTP reaching it."""

    def events(self):
        """The telephone-event packets (payload type 101): (timestamp,
        marker, event, end, duration) each."""
        out = []
        for p in list(self.packets):
            if len(p) < 16 or p[1] & 0x7f != 101:
                continue
            ts = struct.unpack(">I", p[4:8])[0]
            out.append((ts, bool(p[1] & 0x80), p[12], bool(p[13] & 0x80), struct.unpack(">H", p[14:16])[0]))
        return out



def event_packets(receiver, event):
    """The packets of the first event with that number, in arrival order."""
    packets = [p for p in receiver.events() if p[2] == event]
    return [p for p in packets if p[0] == packets[0][0]] if packets else []


def check_event(failures, packets, what, least_ms):
    starts = [p for p in packets if not p[3]]
    ends = [p for p in packets if p[3]]
    if not starts or not packets[0][1] or any(p[1] for p in packets[1:]):
        failures.append("%s does not start with one marked packet without the end bit: %s" % (what, packets))
        return
    if any(not p[3] for p in packets[packets.index(ends[0]):]) if ends else True:
        failures.append("%s has no end, or packets without the end bit after it: %s" % (what, packets))
        return
    if len(ends) != 3 or len(set(p[4] for p in ends)) != 1 or ends[0][4] < starts[-1][4]:
        failures.append("%s does not end with three packets of one final duration: %s" % (what, packets))
    if starts[-1][4] < least_ms * 8:
        failures.append("%s sounds %d ms without the end bit, under %d ms: %s" % (what, starts[-1][4] // 8,
                                                                                   least_ms, packets))


def dtmf(lid, phoneapp, work, failures, started):
    receiver = RtpReceiver()
    started.append(receiver)
    sip_port, registrar, phone = registered(lid, phoneapp, work, failures, started)
    if phone is None:
        return
    caller = call_in(registrar, work, sip_port, "far_events_uac.xml", [("rtpport", str(receiver.port))])
    started.append(caller)
    if not answer(failures, phone, caller):
        return
    if not e2e.wait(lambda: receiver.packets, 20):
        failures.append("no RTP reached the caller's media")
        return

    def over(event):
        """The event has ended and voice follows it: all its packets are in."""
        packets = list(receiver.packets)
        ends = [i for i, p in enumerate(packets) if len(p) >= 16 and p[1] & 0x7f == 101 and p[12] == event and
                p[13] & 0x80]
        return len(ends) >= 3 and any(p[1] & 0x7f != 101 for p in packets[ends[-1] + 1:])

    press(phone, "5")
    if not e2e.wait(lambda: over(5), 20):
        failures.append("the tap of 5 sent no complete event: %s" % event_packets(receiver, 5))
    else:
        check_event(failures, event_packets(receiver, 5), "the tap of 5", 100)
    press(phone, "6 DOWN")
    held = e2e.wait(lambda: len(event_packets(receiver, 6)) >= 15, 20)
    press(phone, "6 UP")
    if not held or not e2e.wait(lambda: over(6), 20):
        failures.append("the held 6 sent no complete event: %s" % event_packets(receiver, 6))
    else:
        check_event(failures, event_packets(receiver, 6), "the held 6", 280)
    press(phone, "ONHOOK")
    finished(failures, caller, "the caller")


# --- the presence key -----------------------------------------------------------------

def led_lines(phone):
    return [b.decode(errors="replace") for w, _, b in phone.tap.sent_messages() if w == "DISPLAY LED"]


def nudge(notifier):
    """The OPTIONS that lets the presence notifier send its second NOTIFY,
    in the subscription's dialog."""
    subscribe = [m for d, f, m, _ in notifier.messages() if d == "recv" and f.startswith("SUBSCRIBE ")][0]
    e2e.nudge(notifier, e2e.header(subscribe, "Call-ID"), "OPTIONS", 9, "140")


def presence(lid, phoneapp, work, failures, started):
    notifier = e2e.Sipp("presence_key_uas.xml", work, ["-timeout", "90s"])
    started.append(notifier)
    if not notifier.wait_bound():
        failures.append("the presence notifier did not start: " + notifier.output())
        return
    _, _, phone = registered(lid, phoneapp, work, failures, started,
                             [("fkey", 0, "presence sip:140@127.0.0.1:%d" % notifier.port)], tap=True)
    if phone is None:
        return
    # lid writes each LED's colour to leds.txt: green while the party is
    # open; the notifier says closed once nudged, and the LED turns red.
    led1 = lambda: re.search(r"(?m)^led1 (.*)$", e2e.read(phone.path("tmp/leds.txt")))
    if not e2e.wait(lambda: led1() and led1().group(1) == "on green", 30):
        failures.append("leds.txt does not show key 1's LED on green:\n" + e2e.read(phone.path("tmp/leds.txt")))
    nudge(notifier)
    if not e2e.wait(lambda: led1() and led1().group(1) == "on red", 30):
        failures.append("leds.txt does not show key 1's LED on red:\n" + e2e.read(phone.path("tmp/leds.txt")))
    if not e2e.wait(lambda: got(notifier, "SIP/2.0 200") and len(
            [1 for d, f, _, _ in notifier.messages() if d == "recv" and f.startswith("SIP/2.0 200")]) >= 2, 30):
        failures.append("the phone did not take both NOTIFYs: %s" % [f for _, f, _, _ in notifier.messages()])
        return

    def lit(colour):
        return any(re.search(r"Led: 1\r\nState: On\r\nColor: %s\r\n" % colour, b) for b in led_lines(phone))

    if not e2e.wait(lambda: lit("green") and lit("red"), 10):
        failures.append("key 1's LED did not come on green and turn red: %s" % led_lines(phone))
    elif [i for i, b in enumerate(led_lines(phone)) if "Led: 1\r\n" in b and "green" in b][0] > \
            [i for i, b in enumerate(led_lines(phone)) if "Led: 1\r\n" in b and "red" in b][-1]:
        failures.append("key 1's LED did not end red: %s" % led_lines(phone))


if __name__ == "__main__":
    sys.exit(e2e.run_modes("media_sounds", {"tones": e2e.steps_mode(tones), "loud": e2e.steps_mode(loud),
                                            "dtmf": e2e.steps_mode(dtmf), "presence": e2e.steps_mode(presence)}, __doc__))
