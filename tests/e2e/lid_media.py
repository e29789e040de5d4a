#!/usr/bin/python3
"""lid's media in host mode, end to end.

A real lid streams $PHONE_ROOT/audio/mic.wav as PCMU, PCMA, GSM and G.722
to an RTP echo peer on 127.0.0.1 and plays what comes back into
$PHONE_ROOT/tmp/speaker.wav; the played audio must match the microphone
(normalised correlation above a threshold per codec). phoneapp sets up
streams only for a SIP call, so this test speaks LPCP itself in
phoneapp's place: lid starts a stand-in program that only sleeps and
connects to the LPCP server of this script.
"""
import math
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
RATE = 8000

# Codec, stream body (codec, payload type, variant, numbering), threshold.
CODECS = [
    ("PCMU", bytes([0, 0, 14, 1]), 0.99),
    ("PCMA", bytes([8, 8, 14, 1]), 0.99),
    ("GSM", bytes([3, 3, 14, 1]), 0.9),
    ("G722", bytes([9, 9, 14, 1]), 0.95),
]
STREAM_PACKETS = 75
STREAM_LIMIT_SECONDS = 30


def chirp(seconds):
    """A sweep from 300 to 3000 Hz: no two stretches alike."""
    n = int(seconds * RATE)
    f0, f1 = 300.0, 3000.0
    out = []
    for i in range(n):
        t = i / RATE
        phase = 2 * math.pi * (f0 * t + (f1 - f0) * t * t / (2 * seconds))
        out.append(int(8000 * math.sin(phase)))
    return out


def wav_bytes(samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)


def wav_samples(path):
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError:
        return []
    if len(raw) < 44:
        return []
    data = raw[44:]
    data = data[:len(data) // 2 * 2]
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def correlation(a, b):
    ab = sum(x * y for x, y in zip(a, b))
    aa = sum(x * x for x in a)
    bb = sum(y * y for y in b)
    return ab / math.sqrt(aa * bb) if aa > 0 and bb > 0 else 0.0


def best_correlation(source, played, start, length, max_lag):
    """The best match of played[start:start+length] with the source before
    it: a short stretch finds the lag, the whole window is then compared
    around it."""
    window = played[start:start + length]
    probe = window[:400]
    lags = [lag for lag in range(0, max_lag) if start - lag >= 0]
    if not lags or len(window) < length:
        return 0.0
    found = max(lags, key=lambda lag: correlation(source[start - lag:start - lag + len(probe)], probe))
    best = 0.0
    for lag in range(max(0, found - 4), min(start, found + 4) + 1):
        best = max(best, correlation(source[start - lag:start - lag + length], window))
    return best


class Lpcp:
    """The LPCP server lid connects to (phoneapp's side of the link)."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.conn = None
        self.buffer = b""
        self.messages = []
        self.cseq = 100

    def accept(self, seconds):
        self.listener.settimeout(seconds)
        try:
            self.conn, _ = self.listener.accept()
        except OSError:
            return False
        self.conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return True

    def send(self, words, headers=(), body=b""):
        self.cseq += 1
        lines = [words + " LPCP/1.1"] + list(headers) + ["CSeq: %d" % self.cseq]
        if body:
            lines.append("Content-Length: %d" % len(body))
        self.conn.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        return str(self.cseq)

    def poll(self, seconds):
        self.conn.settimeout(seconds)
        try:
            data = self.conn.recv(65536)
        except socket.timeout:
            return
        self.buffer += data
        while b"\r\n\r\n" in self.buffer:
            head, rest = self.buffer.split(b"\r\n\r\n", 1)
            length = 0
            for line in head.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":", 1)[1])
            if len(rest) < length:
                return
            self.messages.append((head.decode(errors="replace"), rest[:length]))
            self.buffer = rest[length:]

    def wait(self, predicate, seconds):
        end = time.time() + seconds
        while time.time() < end:
            for m in self.messages:
                if predicate(m[0]):
                    return m
            self.poll(0.1)
        return None


def received_packets(statistics):
    """Total_Rx_Pkts of an Rx_Statistics value (0 when it names none)."""
    for part in statistics.split(","):
        key, _, value = part.partition("=")
        if key.strip() == "Total_Rx_Pkts" and value.strip().isdigit():
            return int(value)
    return 0


def header(head, name):
    for line in head.split("\r\n"):
        if ":" in line and line.split(":", 1)[0].strip().lower() == name.lower():
            return line.split(":", 1)[1].strip()
    return ""


def echo_peer(sock, stop):
    sock.settimeout(0.1)
    while not stop.is_set():
        try:
            data, addr = sock.recvfrom(4096)
        except socket.timeout:
            continue
        except OSError:
            return
        sock.sendto(data, addr)


def run(lid):
    root = tempfile.mkdtemp(prefix="e2e-media-")
    os.makedirs(os.path.join(root, "audio"))
    os.makedirs(os.path.join(root, "tmp"))
    # One sweep over about 1.6 s a codec, repeated to cover the longest run.
    sweep_seconds = 1.6 * len(CODECS) + 3
    mic = chirp(sweep_seconds) * (int(STREAM_LIMIT_SECONDS * len(CODECS) / sweep_seconds) + 2)
    with open(os.path.join(root, "audio", "mic.wav"), "wb") as f:
        f.write(wav_bytes(mic))
    stand_in = os.path.join(root, "phoneapp")
    with open(stand_in, "w") as f:
        f.write("#!/bin/sh\nexec /bin/sleep 600\n")
    os.chmod(stand_in, 0o755)
    link = Lpcp()
    rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rtp.bind(("127.0.0.1", 0))
    rtcp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rtcp.bind(("127.0.0.1", 0))
    stop = threading.Event()
    echo = threading.Thread(target=echo_peer, args=(rtp, stop), daemon=True)
    echo.start()
    log = open(os.path.join(root, "lid.log"), "wb")
    # The test stands in for phoneapp: --host has lid take it as its peer.
    proc = subprocess.Popen([lid, "--port", str(link.port), "--host", "127.0.0.1", "--phoneapp", stand_in],
                            env={"PHONE_ROOT": root, "PATH": "/usr/bin:/bin"}, stdout=log, stderr=subprocess.STDOUT)
    failures = []
    try:
        if not link.accept(30):
            print("FAIL: lid did not connect")
            return 1
        link.send("PHONE INIT DONE")
        link.send("RTCP ON", ["Value: on"])
        link.send("SPEAKER DESTINATION", ["Value: HANDSET"])
        speaker = os.path.join(root, "tmp", "speaker.wav")
        for n, (name, body, threshold) in enumerate(CODECS):
            rp, rc = "RP%d" % n, "RC%d" % n
            cseq = link.send("TUNNEL UDP RTP_SETUP", ["Name: %s %s" % (rp, rc), "Port: 20000 40000", "Tos: 0"])
            reply = link.wait(lambda h: h.startswith("LPCP/1.1") and header(h, "CSeq") == cseq, 5)
            if reply is None or not reply[0].startswith("LPCP/1.1 200"):
                print("FAIL: %s: RTP_SETUP not answered" % name)
                return 1
            before = len(wav_samples(speaker))
            link.send("TUNNEL UDP STREAM", [
                "Name: " + rp, "Stream: 0", "Remote: 127.0.0.1:%d" % rtp.getsockname()[1], "Read: true",
                "Write: true", "RTCP-Name: " + rc, "RTCP-Remote: 127.0.0.1:%d" % rtcp.getsockname()[1],
                "Dtmf-Type: 0", "Dtmf-Outband-Codec: 0", "Tx-SRTP: false", "Rx-SRTP: false",
                "Ssrc: %08x" % (0x10203040 + n), "Frame-Length: 160", "Type: %d" % body[1], "G726-Type: AAL2",
                "Initial-Keep-Alives: 1"], body)
            # Until the echo of STREAM_PACKETS frames is back (a busy
            # machine may take longer than their 20 ms each).
            end = time.time() + STREAM_LIMIT_SECONDS
            stats = None
            while time.time() < end:
                link.poll(0.2)
                cseq = link.send("TUNNEL UDP GET_CALL_STATS", ["Name: " + rp, "Stream: 0"])
                stats = link.wait(lambda h: header(h, "CSeq") == cseq and "Rx_Statistics" in h, 5)
                if stats is not None and received_packets(header(stats[0], "Rx_Statistics")) >= STREAM_PACKETS:
                    break
            link.send("TUNNEL UDP STREAM", ["Name: " + rp, "Stream: 0", "RTCP-Name: " + rc, "Read: false",
                                            "Write: false"])
            link.send("TUNNEL STREAM CLOSE", ["SSRC: %08x" % (0x10203040 + n), "Hold: 0"])
            link.send("TUNNEL UDP CLOSE", ["Name: " + rp])
            link.send("TUNNEL UDP CLOSE", ["Name: " + rc])
            link.poll(0.3)
            if stats is None or "Total_Rx_Pkts=0," in header(stats[0], "Rx_Statistics"):
                failures.append("%s: no packets came back (%s)" % (name, stats and stats[0]))
                continue
            played = wav_samples(speaker)
            # The microphone and the speaker advance together while a stream
            # runs, so the stream's audio starts at the same offset in both;
            # the echo may come back up to half a second late on a busy
            # machine.
            start = before + 2400
            c = best_correlation(mic, played, start, 2400, 4000)
            print("%s: correlation %.3f (threshold %.2f), %s" % (name, c, threshold, header(stats[0], "Rx_Statistics")))
            if c < threshold:
                failures.append("%s: correlation %.3f below %.2f" % (name, c, threshold))
        if failures:
            print("FAIL: " + "; ".join(failures))
            return 1
        print("PASS")
        return 0
    finally:
        stop.set()
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        log.close()
        if failures:
            with open(os.path.join(root, "lid.log"), "rb") as f:
                print(f.read().decode(errors="replace")[-3000:])
        shutil.rmtree(root, ignore_errors=True)


def main():
    lid = sys.argv[1]
    if not os.access(lid, os.X_OK):
        print("SKIP: lid is not built")
        return SKIP
    return run(lid)


if __name__ == "__main__":
    sys.exit(main())
