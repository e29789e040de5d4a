#!/usr/bin/python3
"""Multicast paging of the real phone, on loopback.

In a network namespace of its own, loopback carries multicast (a route for
224.0.0.0/4). Two directions:
  listen  the phone listens on a group (multicast_listen, mc_address); this
          test sends PCMU RTP to that group and lid plays it (its log
          says so) and the speaker file gets the sound.
  page    the phone's key P1 is of the type "multicast" with another group;
          a socket of this test joins it. P1 in the idle state starts the
          page: lid is asked for a port and a stream to the group, the
          Multicast screen lists the group, RTP reaches the group's members
          and the listening port is closed meanwhile; P1's LED is on while
          the page plays. P1 again stops the page, its LED goes dark, the
          screen is left and the listening port opened again.

Usage: multicast_paging.py <lid> <phoneapp>; exits 77 when a program is
missing or no network namespace can be had. E2E_UPDATE_SCREENS=1 writes the
screen pictures instead of comparing them.
"""
import math
import os
import select
import socket
import struct
import subprocess
import sys
import threading

import phone_calls as calls
import phone_e2e as e2e

LISTEN_GROUP = "239.255.42.8"
PAGE_GROUP = "239.255.42.7"


def loopback_multicast():
    """Lets loopback carry multicast; the reason when it cannot."""
    for step in (["ip", "link", "set", "lo", "multicast", "on"], ["ip", "route", "add", "224.0.0.0/4", "dev", "lo"]):
        done = subprocess.run(step, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0 and b"File exists" not in done.stderr:
            return " ".join(step) + ": " + done.stderr.decode(errors="replace").strip()
    return None


# The screen lists the page's group and port; the picture holds the rows
# down to the soft keys and the columns of the group's address and colon
# (the port is the kernel's choice).
PICTURE = ("multicast_page", 0, 39, 69)


def page_rows(phone):
    name, top, height, width = PICTURE
    return [row[:width] for row in calls.region(calls.frame(phone) or [], top, height)]


def shows_page(phone, seconds):
    """Waits for the listed group; with E2E_UPDATE_SCREENS the rows shown
    once the screen has settled become the picture."""
    if os.environ.get("E2E_UPDATE_SCREENS"):
        e2e.wait(lambda: False, 1.5)
        with open(os.path.join(calls.SCREENS, PICTURE[0] + ".pbm"), "w") as f:
            f.write("P1\n%d %d\n%s\n" % (PICTURE[3], PICTURE[2], "\n".join(page_rows(phone))))
        return True
    want = calls.read_picture(PICTURE[0])
    return want is not None and e2e.wait(lambda: page_rows(phone) == want, seconds, 0.1)


def group_member(group, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((group, port))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 struct.pack("4s4s", socket.inet_aton(group), socket.inet_aton("127.0.0.1")))
    return s


def rtp_arrives(member, seconds):
    """Waits for one RTP packet (version 2) on the member socket."""
    def one():
        ready, _, _ = select.select([member], [], [], 0.2)
        if not ready:
            return False
        data = member.recv(2048)
        return len(data) >= 12 and data[0] >> 6 == 2
    return e2e.wait(one, seconds, 0)


def ulaw(sample):
    """One 16-bit sample as a G.711 mu-law byte."""
    sign = 0x80 if sample < 0 else 0
    magnitude = min(abs(sample), 32635) + 0x84
    exponent = 7
    while exponent > 0 and not magnitude & (0x4000 >> (7 - exponent)):
        exponent -= 1
    mantissa = (magnitude >> (exponent + 3)) & 0x0f
    return ~(sign | exponent << 4 | mantissa) & 0xff


class Pager(threading.Thread):
    """Sends a loud 1 kHz PCMU tone as RTP to a group, 20 ms a packet,
    until stopped."""

    def __init__(self, group, port):
        super().__init__(daemon=True)
        self.target = (group, port)
        self.halt = threading.Event()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
        self.payload = bytes(ulaw(int(16000 * math.sin(2 * math.pi * i / 8))) for i in range(160))

    def run(self):
        seq = 0
        while not self.halt.wait(0.02):
            header = struct.pack("!BBHII", 0x80, 0, seq & 0xffff, (seq * 160) & 0xffffffff, 0x5eed0001)
            try:
                self.sock.sendto(header + self.payload, self.target)
            except OSError:
                pass
            seq += 1

    def stop(self):
        self.halt.set()
        self.join(5)
        self.sock.close()


def wav_peak(path, skip):
    """The largest sample magnitude of the WAV file after `skip` samples."""
    data = e2e.read_bytes(path)[44:]
    data = data[:len(data) // 2 * 2]
    samples = struct.unpack("<%dh" % (len(data) // 2), data)[skip:]
    return max((abs(s) for s in samples), default=0)


def wav_count(path):
    return max(0, (len(e2e.read_bytes(path)) - 44) // 2)


def streams_to(phone, address):
    """The stream descriptions phoneapp gave lid whose remote end is `address`."""
    return [h for words, h, _ in phone.tap.sent_messages() if words == "TUNNEL UDP STREAM" and
            h.get("remote") == address]


def listen(phone, failures, listen_port):
    speaker = phone.path("tmp/speaker.wav")
    before = wav_count(speaker)
    pager = Pager(LISTEN_GROUP, listen_port)
    pager.start()
    try:
        if not phone.wait_log(r"Start PA: mc_name1", 20):
            failures.append("lid reported no page heard on %s:%d" % (LISTEN_GROUP, listen_port))
            return
        if not e2e.wait(lambda: wav_peak(speaker, before) > 4000, 20):
            failures.append("the page's tone did not reach the speaker (peak %d)" % wav_peak(speaker, before))
    finally:
        pager.stop()


def led_on(phone, led):
    text = e2e.read(phone.path("tmp/leds.txt"))
    return any(line.startswith("led%d on" % led) for line in text.splitlines())


def page(phone, failures, page_port):
    member = group_member(PAGE_GROUP, page_port)
    try:
        calls.press(phone, "P1")
        if not shows_page(phone, 20):
            failures.append("the screen does not list the group:\n" + calls.text_of(phone))
        address = "%s:%d" % (PAGE_GROUP, page_port)
        if not e2e.wait(lambda: any(h.get("write") == "true" for h in streams_to(phone, address)), 20):
            failures.append("no stream to the group was asked of lid")
        if not rtp_arrives(member, 20):
            failures.append("no RTP reached the group %s:%d: %s" % (PAGE_GROUP, page_port, streams_to(phone, address)))
        if not phone.wait_log(r"Multicast: closed >mc_name1<", 20):
            failures.append("the listening port was not closed while paging")
        if not e2e.wait(lambda: led_on(phone, 1), 10):
            failures.append("P1's LED is not on while its page plays:\n" + e2e.read(phone.path("tmp/leds.txt")))
        calls.press(phone, "P1")
        if not e2e.wait(lambda: not led_on(phone, 1), 10):
            failures.append("P1's LED stays on after the page")
        if not e2e.wait(lambda: page_rows(phone) != calls.read_picture(PICTURE[0]), 20):
            failures.append("the screen still lists the group:\n" + calls.text_of(phone))
        if not phone.wait_log(r"Multicast: allocated >mc_name1< [1-9]", 20, 2):
            failures.append("the listening port was not opened again after the page")
    finally:
        member.close()


def run(lid, phoneapp, work):
    failures = []
    problem = loopback_multicast()
    if problem:
        print("SKIP: loopback carries no multicast here: " + problem)
        return e2e.SKIP
    listen_port = e2e.free_port()
    page_port = e2e.free_port()
    rows = [("network_id_port", None, e2e.free_port()), ("ntp_server", None, "127.0.0.1"), ("log_level", None, 7),
            ("multicast_listen", None, "on"), ("mc_address", 1, "%s:%d" % (LISTEN_GROUP, listen_port)),
            ("fkey", 0, "multicast %s:%d" % (PAGE_GROUP, page_port))]
    phone = None
    try:
        phone = e2e.Phone(lid, phoneapp, rows, work, tap=True)
        if not phone.wait_ready():
            failures.append("the phone did not come up")
            return e2e.verdict(failures, None, 0, phone)
        if not phone.wait_log(r"Multicast: allocated >mc_name1< [1-9]", 30):
            failures.append("the phone does not listen on %s:%d" % (LISTEN_GROUP, listen_port))
            return e2e.verdict(failures, None, 0, phone)
        listen(phone, failures, listen_port)
        page(phone, failures, page_port)
        return e2e.verdict(failures, None, 0, phone)
    finally:
        if phone:
            phone.stop()


def main():
    return e2e.run_driver("multicast", run, (), own_net=True)


if __name__ == "__main__":
    sys.exit(main())
