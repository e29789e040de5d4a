#!/usr/bin/python3
"""The phone's audio in calls from a sipp caller, watched on the LPCP link
between lid and phoneapp (an LpcpTap records what phoneapp asks of lid).

The phone's identity 1 is registered at a sipp registrar. By mode:
  routing  the caller's Alert-Info names a local distinctive ring, which is
           played as its tone script; then OFFHOOK answers on the handset,
           SPEAKER moves the call to the loudspeaker, HEADSET to the headset
           and back, ONHOOK hangs up: each step gives exactly its
           AUDIO DEFAULT_DESTINATION, SPEAKER DESTINATION, SPEAKER VOLUME,
           MIC GAIN, SPEAKER MIXER (and WIRELESS_HS) requests (on hanging
           up also those of the phone turning idle).
  melody   the Alert-Info is a WAV file on an HTTP server this test starts on
           127.0.0.2 (a trusted host): the phone fetches it, stores its
           samples in lid as the file RINGER and plays that file.
  dtmf     during the call a digit is held down (the key events put on the
           link as lid sends them): the caller gets one SIP INFO with the
           digit and the held time in whole 160 ms frames.

Usage: audio_calls.py <lid> <phoneapp> routing|melody|dtmf; exits 77 when a
program or sipp is missing.
"""
import http.server
import struct
import sys
import threading
import time

import phone_e2e as e2e

AUDIO_WORDS = ("AUDIO DEFAULT_DESTINATION", "SPEAKER DESTINATION", "SPEAKER VOLUME", "MIC SOURCE", "MIC GAIN",
               "SPEAKER MIXER", "WIRELESS_HS")
BELLCORE_DR2 = ("PLAY 50 50 775\nPLAY 50 50 555\nLOOP 2 8 0\nPLAY 400 0 0\nPLAY 50 50 775\nPLAY 50 50 555\n"
                "LOOP 2 8 0\nPLAY 4000 0 0\nLOOP 8 0 1\n")


def audio_requests(phone):
    """The audio requests phoneapp sent so far, as "WORDS Value"."""
    return ["%s %s" % (w, h.get("value", "")) for w, h, _ in phone.tap.sent_messages() if w in AUDIO_WORDS]


def scripts(phone):
    """The bodies of the SPEAKER SYNTH requests so far."""
    return [b.decode(errors="replace") for w, _, b in phone.tap.sent_messages() if w == "SPEAKER SYNTH"]


def press(phone, *keys):
    for key in keys:
        e2e.press_key(phone, key)


def tapped_phone(lid, phoneapp, work, sip_port, extra=()):
    """A sipp registrar and a phone with an LPCP tap whose identity 1
    registered there: (registrar, phone, None) or a reason for None."""
    registrar_port = e2e.free_port()
    registrar = e2e.Sipp("register_uas.xml", work, port=registrar_port)
    if not registrar.wait_bound():
        return registrar, None, "the sipp registrar did not start: " + registrar.output()
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
        ("user_host", 1, "127.0.0.1:%d" % registrar_port), ("user_name", 1, "alice"),
        ("user_pass", 1, "secret"), ("user_expiry", 1, 60),
    ] + list(extra), work, tap=True)
    if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 20):
        return registrar, phone, "the phone did not come up and register\n" + phone.tail()
    return registrar, phone, None


def call_in(registrar, work, sip_port, scenario, alert):
    target = e2e.registered_contact(registrar)
    return e2e.Sipp(scenario, work, ["127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri", target,
                                     "-key", "alert", alert, "-rtp_echo", "-m", "1", "-timeout", "90s",
                                     "-timeout_error"])


def got(caller, first):
    return any(d == "recv" and f.startswith(first) for d, f, _, _ in caller.messages())


def step(failures, phone, name, key, expected, seconds=25):
    """Presses `key` and checks that the audio requests it brings are
    exactly `expected` (the wait ends once that many have come; what comes
    later shows in the next step)."""
    mark = len(audio_requests(phone))
    if key:
        press(phone, key)
    e2e.wait(lambda: len(audio_requests(phone)) - mark >= len(expected), seconds)
    seen = audio_requests(phone)[mark:]
    if seen != expected:
        failures.append("%s: %s, not %s" % (name, seen, expected))


def caller_done(failures, caller):
    status = caller.wait(30)
    if status != 0:
        failures.append("the caller's scenario failed (%s): %s" % (status, [f for _, f, _, _ in caller.messages()]))


def stop_all(failures, phone, *processes):
    for p in processes:
        if p:
            p.stop()
    if phone and failures:
        print(phone.tail())


def answered(failures, caller, what):
    if not e2e.wait(lambda: got(caller, "SIP/2.0 200"), 20):
        failures.append("%s sent no 200 to the caller" % what)
        return False
    return True


def routing(lid, phoneapp, work, failures):
    sip_port = e2e.free_port()
    registrar = phone = caller = None
    try:
        registrar, phone, problem = tapped_phone(lid, phoneapp, work, sip_port)
        if problem:
            failures.append(problem)
            return
        caller = call_in(registrar, work, sip_port, "audio_caller_uac.xml", "<http://127.0.0.1/Bellcore-dr2>")
        if not e2e.wait(lambda: BELLCORE_DR2 in scripts(phone), 25):
            failures.append("the Alert-Info's distinctive ring was not played: %s" % scripts(phone))
            return
        # The handset takes the call.
        step(failures, phone, "OFFHOOK", "OFFHOOK",
             ["AUDIO DEFAULT_DESTINATION HANDSET", "SPEAKER DESTINATION HANDSET", "SPEAKER VOLUME 13", "MIC GAIN 5",
              "SPEAKER MIXER RTP"])
        if not answered(failures, caller, "OFFHOOK"):
            return
        step(failures, phone, "SPEAKER", "SPEAKER",
             ["AUDIO DEFAULT_DESTINATION SPEAKER", "SPEAKER DESTINATION SPEAKER", "SPEAKER VOLUME 8", "MIC GAIN 5",
              "SPEAKER MIXER RTP", "SPEAKER DESTINATION SPEAKER", "SPEAKER VOLUME 8", "MIC GAIN 5"])
        step(failures, phone, "HEADSET", "HEADSET",
             ["WIRELESS_HS Offhook", "AUDIO DEFAULT_DESTINATION HEADSET", "SPEAKER DESTINATION HEADSET",
              "SPEAKER VOLUME 10", "MIC GAIN 5", "SPEAKER MIXER RTP"])
        step(failures, phone, "HEADSET again", "HEADSET",
             ["WIRELESS_HS Onhook", "AUDIO DEFAULT_DESTINATION HANDSET", "SPEAKER DESTINATION HANDSET",
              "SPEAKER VOLUME 13", "MIC GAIN 5", "SPEAKER MIXER RTP"])
        # The call's end stops the sound; the phone turning idle takes the
        # device from the hook and stops the synthesizer once more, forced.
        off = ["SPEAKER DESTINATION NONE", "MIC SOURCE NONE", "SPEAKER VOLUME 0", "MIC GAIN 0", "SPEAKER MIXER IDLE"]
        step(failures, phone, "ONHOOK", "ONHOOK", off + ["AUDIO DEFAULT_DESTINATION SPEAKER"] + off)
        caller_done(failures, caller)
    finally:
        stop_all(failures, phone, caller, phone, registrar)


def wav_file(samples):
    """A mono 16-bit 8000 Hz RIFF/WAVE file of the samples."""
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


class MelodyServer:
    """An HTTP server on 127.0.0.2 serving one WAV file at /ring.wav and
    recording the paths asked for."""

    def __init__(self, wav):
        server = self
        self.paths = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.paths.append(self.path)
                if self.path != "/ring.wav":
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "audio/wav")
                self.send_header("Content-Length", str(len(wav)))
                self.end_headers()
                self.wfile.write(wav)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.2", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def melody(lid, phoneapp, work, failures):
    sip_port = e2e.free_port()
    samples = [(i * 37) % 2000 - 1000 for i in range(4000)]
    wav = wav_file(samples)
    stored = b"".join(struct.pack(">h", s) for s in samples)
    server = registrar = phone = caller = None
    try:
        server = MelodyServer(wav)
        registrar, phone, problem = tapped_phone(lid, phoneapp, work, sip_port,
                                                 [("mb_trusted_hosts", None, "127.0.0.2")])
        if problem:
            failures.append(problem)
            return
        caller = call_in(registrar, work, sip_port, "audio_caller_uac.xml",
                         "<http://127.0.0.2:%d/ring.wav>" % server.port)
        played = "FILE RINGER\nPLAY 25 0 0\nLOOP 2 0 0\n"
        if not e2e.wait(lambda: played in scripts(phone), 25):
            failures.append("the downloaded melody was not played: %s (server saw %s)" % (scripts(phone),
                                                                                         server.paths))
            return
        if server.paths != ["/ring.wav"]:
            failures.append("the server saw %s" % server.paths)
        files = [(h.get("name"), b) for w, h, b in phone.tap.sent_messages() if w == "FILE STORE"]
        if not files or files[-1] != ("RINGER", stored):
            failures.append("the samples were not stored as RINGER: %s" % [(n, len(b)) for n, b in files])
        press(phone, "OFFHOOK")
        if not answered(failures, caller, "OFFHOOK"):
            return
        press(phone, "ONHOOK")
        caller_done(failures, caller)
    finally:
        stop_all(failures, phone, caller, phone, registrar, server)


def dtmf(lid, phoneapp, work, failures):
    sip_port = e2e.free_port()
    registrar = phone = caller = None
    try:
        registrar, phone, problem = tapped_phone(lid, phoneapp, work, sip_port, [("user_dtmf_info", 1, "on")])
        if problem:
            failures.append(problem)
            return
        caller = call_in(registrar, work, sip_port, "dtmf_caller_uac.xml", "<http://127.0.0.1/Ringer2>")
        if not e2e.wait(lambda: any(s.startswith("PLAY 50 20 523") for s in scripts(phone)), 25):
            failures.append("the phone did not ring")
            return
        press(phone, "OFFHOOK")
        if not answered(failures, caller, "OFFHOOK"):
            return
        if not e2e.wait(lambda: "SPEAKER MIXER RTP" in audio_requests(phone), 20):
            failures.append("the call audio did not start")
            return
        # The key events go on the link the way lid sends them. The phone
        # counts whole 160 ms frames of the time between them: a hold of
        # 400 ms (320 to 479 ms as the phone sees it) gives 320.
        if not phone.tap.inject("KEYS DOWN", 99001, "Key: 5\r\n"):
            failures.append("no LPCP link to put the key on")
            return
        time.sleep(0.4)
        phone.tap.inject("KEYS UP", 99002, "Key: 5\r\n")
        if not e2e.wait(lambda: got(caller, "INFO "), 20):
            failures.append("no INFO reached the caller")
            return
        info = [m for d, f, m, _ in caller.messages() if d == "recv" and f.startswith("INFO ")]
        body = info[0].split("\r\n\r\n", 1)[1] if "\r\n\r\n" in info[0] else info[0].split("\n\n", 1)[-1]
        if e2e.header(info[0], "Content-Type") != "application/dtmf-relay" or \
                [line.replace(" ", "") for line in body.strip().splitlines()] != ["Signal=5", "Duration=320"]:
            failures.append("the INFO is not digit 5 for 320 ms:\n" + info[0])
        press(phone, "ONHOOK")
        caller_done(failures, caller)
    finally:
        stop_all(failures, phone, caller, phone, registrar)


def main():
    return e2e.run_modes("audio", {"routing": routing, "melody": melody, "dtmf": dtmf}, __doc__)


if __name__ == "__main__":
    sys.exit(main())
