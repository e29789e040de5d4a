#!/usr/bin/python3
"""A local three-way conference with two real far ends: baresip as bob
(PCMU, a 440 Hz tone) and as carol (GSM, a 660 Hz tone), each a process
of its own on 127.0.0.1 in the test's own network namespace, answering at
once. What bob hears is the RTP the phone sends him (tshark on the
loopback, the PCMU decoded here); what carol hears is her sndfile
module's recording of the GSM she decoded (baresip's recording of a call
ends when the call is held, as bob's is).

From the keys the phone (alice, registered at a sipp registrar, its
microphone audio/mic.wav a 1000 Hz tone) calls bob, holds him, calls
carol and joins both with CONFERENCE: the Conference screen shows two
members, each far end gets its own codec and hears the microphone and
the other far end but not itself, and the speaker plays both far ends.
With conf_hangup on, putting the handset down ends both calls and the
phone is idle again.

Usage: conference_audio.py <lid> <phoneapp>; exits 77 when a program
(sipp, tshark, baresip) is missing or no network namespace can be made.
"""
import glob
import os
import socket
import subprocess
import sys
import threading

import phone_e2e as e2e
import idle_screens
import phone_conference
import proxy_calls
from call_ends import BODY_ROWS, BODY_TOP
from lid_media import wav_bytes, wav_samples
from phone_calls import expect, press, tone_samples, tone_share

MIC_HZ = 1000
BOB_HZ = 440
CAROL_HZ = 660
# Blocks of 100 ms; a far end that heard the conference has this many
# blocks with both the microphone and the other far end in them.
BLOCK = 800
CONFERENCE_BLOCKS = 20
SECONDS = 120


class FarEnd(proxy_calls.Baresip):
    """baresip with one account that answers at once, its own tone as the
    microphone, one codec, and its sndfile recordings in its folder."""

    def __init__(self, work, name, user, hz, codec):
        self.dir = os.path.join(work, name)
        os.makedirs(self.dir)
        self.sip_port = e2e.free_port()
        self.ctrl = ("127.0.0.1", e2e.free_port(socket.SOCK_STREAM))
        first = e2e.media_port_block()
        self.rtp_ports = list(range(first, first + 4))
        with open(os.path.join(self.dir, "config"), "w") as f:
            f.write("\n".join([
                "poll_method poll", "sip_listen 127.0.0.1:%d" % self.sip_port,
                "audio_player aubridge,speaker", "audio_source aufile,%s/tone.wav" % self.dir,
                "audio_alert aubridge,alert", "rtp_ports %d-%d" % (first, first + 3), "snd_path %s" % self.dir,
                "module_path /usr/lib/baresip/modules", "module g711.so", "module gsm.so", "module aufile.so",
                "module aubridge.so", "module sndfile.so", "module_app account.so", "module_app menu.so",
                "module_app ctrl_tcp.so", "ctrl_tcp_listen %s:%d" % self.ctrl, ""]))
        with open(os.path.join(self.dir, "tone.wav"), "wb") as f:
            f.write(wav_bytes(tone_samples(hz, SECONDS)))
        with open(os.path.join(self.dir, "accounts"), "w") as f:
            f.write("<sip:%s@127.0.0.1>;regint=0;answermode=auto;audio_codecs=%s\n" % (user, codec))
        self.uri = "sip:%s@127.0.0.1:%d" % (user, self.sip_port)
        self.log_path = os.path.join(self.dir, "baresip.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([proxy_calls.BARESIP, "-f", self.dir], stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.sock = None
        self.events = []
        self.lock = threading.Lock()

    def recorded(self):
        """What it decoded of its call (its sndfile recording)."""
        files = glob.glob(os.path.join(self.dir, "dump-*dec.wav"))
        return wav_samples(files[0]) if files else []

    def sent(self, capture, payload_type):
        """The payloads of the given type that the phone sent to its ports."""
        ports = " || ".join("udp.dstport == %d" % p for p in self.rtp_ports)
        cmd = [e2e.TSHARK, "-n", "-r", capture.path]
        for p in self.rtp_ports:
            cmd += ["-d", "udp.port==%d,rtp" % p]
        cmd += ["-Y", "(%s) && rtp.p_type == %d" % (ports, payload_type), "-T", "fields", "-e", "rtp.payload"]
        out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
        return [bytes.fromhex(line.strip().replace(":", "")) for line in out.splitlines() if line.strip()]


def ulaw_linear(byte):
    """A G.711 mu-law byte as a 16-bit sample."""
    byte = ~byte & 0xff
    magnitude = (((byte & 0x0f) << 3) + 0x84) << ((byte >> 4) & 0x07)
    return 0x84 - magnitude if byte & 0x80 else magnitude - 0x84


def blocks(samples):
    return [samples[i:i + BLOCK] for i in range(0, len(samples) - BLOCK + 1, BLOCK)]


def loud(block):
    return max(abs(x) for x in block) > 1000


def together(samples, hz, other_hz):
    """The loud blocks that hold both tones."""
    return sum(1 for b in blocks(samples) if loud(b) and tone_share(b, hz) > 0.15 and tone_share(b, other_hz) > 0.15)


def check_heard(failures, what, samples, other_hz, own_hz):
    """The far end heard the microphone and the other far end together
    (in CONFERENCE_BLOCKS blocks), and never itself."""
    both = together(samples, MIC_HZ, other_hz)
    echo = sum(1 for b in blocks(samples) if loud(b) and tone_share(b, own_hz) > 0.1)
    if both < CONFERENCE_BLOCKS:
        failures.append("%s heard the microphone and the other far end together in %d blocks of 100 ms "
                        "(%d samples recorded)" % (what, both, len(samples)))
    if echo:
        failures.append("%s heard himself in %d blocks" % (what, echo))


def conference(failures, phone, bob, carol, capture):
    tap = phone.tap
    talking = lambda n: e2e.wait(lambda: len(phone_conference.talking_streams(tap)) == n, 20)
    press(phone, "OFFHOOK", "2", "ENTER")
    if not e2e.wait(lambda: bob.seen("CALL_ESTABLISHED"), 30) or not talking(1):
        failures.append("the call to bob did not connect: %s" % tap.stream_requests())
        return
    press(phone, "RECALL")
    if not talking(0):
        failures.append("bob was not put on hold: %s" % tap.stream_requests())
        return
    press(phone, "3", "ENTER")
    if not e2e.wait(lambda: carol.seen("CALL_ESTABLISHED"), 30) or not talking(1):
        failures.append("the call to carol did not connect alone: %s" % tap.stream_requests())
        return
    speaker_from = len(wav_samples(phone.path("tmp/speaker.wav")))
    press(phone, "CONFERENCE")
    if not talking(2):
        failures.append("the conference did not take bob back: %s" % tap.stream_requests())
        return
    expect(failures, phone, "conference", 0, 39, 20)
    # The far ends talk to each other through the phone while the speaker
    # plays both of them for a while.
    def speaker_blocks():
        heard = wav_samples(phone.path("tmp/speaker.wav"))[speaker_from:]
        return together(heard, BOB_HZ, CAROL_HZ)
    if not e2e.wait(lambda: speaker_blocks() >= 2 * CONFERENCE_BLOCKS, 30, 0.5):
        failures.append("the speaker played both far ends in %d blocks of 100 ms" % speaker_blocks())
    # The handset goes down: both calls end, and the phone is idle.
    press(phone, "ONHOOK")
    for name, peer in (("bob", bob), ("carol", carol)):
        if not e2e.wait(lambda: peer.seen("CALL_CLOSED"), 20):
            failures.append("%s's call did not end when the handset went down" % name)
    if not expect(failures, phone, "idle_registered", BODY_TOP, BODY_ROWS, 30):
        failures.append("the phone is not idle after the handset went down")
    capture.stop()
    # Each far end got its own codec: PCMU (160 bytes in 20 ms) and GSM (a
    # 33-byte frame in 20 ms; baresip answers with the phone's packet time).
    for name, payloads, size in (("bob", bob.sent(capture, 0), 160), ("carol", carol.sent(capture, 3), 33)):
        if not payloads or any(len(p) != size for p in payloads):
            failures.append("the phone's packets to %s are not of %d bytes: %s" % (
                name, size, sorted(set(len(p) for p in payloads))))
    pcmu = [ulaw_linear(b) for p in bob.sent(capture, 0) for b in p]
    check_heard(failures, "bob", pcmu, CAROL_HZ, BOB_HZ)
    check_heard(failures, "carol", carol.recorded(), BOB_HZ, CAROL_HZ)


def run(lid, phoneapp, work):
    far = []
    capture = None
    try:
        bob = FarEnd(work, "bob", "200", BOB_HZ, "PCMU/8000/1")
        far.append(bob)
        carol = FarEnd(work, "carol", "300", CAROL_HZ, "GSM/8000/1")
        far.append(carol)
        for name, peer in (("bob", bob), ("carol", carol)):
            if not peer.connect():
                print("FAIL: baresip (%s) did not start:\n%s" % (name, peer.text()[-3000:]))
                return 1
        capture = e2e.Capture(work, bob.rtp_ports + carol.rtp_ports)
        if not capture.wait_running():
            print("FAIL: tshark did not start: " + e2e.read(capture.err))
            return 1
        e2e.LpcpTap = phone_conference.RecordingTap
        extra = [("speed", 2, "Bob &lt;%s&gt;" % bob.uri), ("speed", 3, "Carol &lt;%s&gt;" % carol.uri),
                 ("conf_hangup", None, "on")]
        files = {"audio/mic.wav": wav_bytes(tone_samples(MIC_HZ, SECONDS))}
        status = idle_screens.with_idle_phone(lid, phoneapp, work, extra,
                                              lambda failures, phone: conference(failures, phone, bob, carol, capture),
                                              hook_url=True, tap=True, files=files)
        if status != 0:
            for peer in far:
                print("--- %s:\n%s\n--- events: %s" % (peer.dir, peer.text()[-3000:], peer.events[-20:]))
        return status
    finally:
        if capture and capture.proc.poll() is None:
            capture.stop()
        for peer in far:
            peer.stop()


if __name__ == "__main__":
    status = e2e.in_own_network()
    if status is not None:
        sys.exit(status)
    sys.exit(e2e.run_driver("conference-audio", run, (e2e.SIPP, e2e.TSHARK, proxy_calls.BARESIP)))
