#!/usr/bin/python3
"""Pictures for the context keys, sent by the far end inside a call.

A sipp caller calls the registered phone; the phone answers from its keys
(OFFHOOK). The caller sends an INFO with a key mapping whose picture is a
one-bit BMP for the second soft key; the phone answers it 200 and the
picture appears in the second soft key's band of the display. Then the
phone hangs up (ONHOOK), and the picture goes with the call.

Usage: key_mapping.py <lid> <phoneapp>; exits 77 when a program or sipp is
missing.
"""
import base64
import os
import struct
import sys

import phone_e2e as e2e

WIDTH, HEIGHT = 32, 13
SOFTKEY_Y = 51


def dark(x, y):
    """The picture: dark in the right half of every 8 pixels, a light row
    every third row."""
    return (x // 4) % 2 == 1 and y % 3 != 0


def bmp():
    """The picture as a one-bit BMP (bottom row first; a clear bit is black)."""
    rows = b""
    for y in reversed(range(HEIGHT)):
        word = 0
        for x in range(WIDTH):
            if not dark(x, y):
                word |= 0x80000000 >> x
        rows += struct.pack(">I", word)
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 1, 0, len(rows), 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xffffff)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + header + palette + rows


def frame(pbm):
    """The display as rows of booleans (dark), or None."""
    parts = pbm.split(b"\n", 2) if pbm else []
    if len(parts) < 3 or parts[0] != b"P4" or parts[1] != b"128 64" or len(parts[2]) < 1024:
        return None
    return [[bool(parts[2][y * 16 + x // 8] & (0x80 >> (x % 8))) for x in range(128)] for y in range(64)]


def shows_picture(pbm):
    rows = frame(pbm)
    return rows is not None and all(rows[SOFTKEY_Y + y][32 + x] == dark(x, y)
                                    for y in range(HEIGHT) for x in range(WIDTH))


def got(sipp, direction, start):
    return any(d == direction and f.startswith(start) for d, f, _, _ in sipp.messages())


def steps(lid, phoneapp, work, failures, started):
    sip_port = e2e.free_port()
    registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port)
    started += [registrar, phone]
    if problem:
        failures.append(problem)
        return
    inject = os.path.join(work, "key_mapping.csv")
    with open(inject, "w") as f:
        f.write("SEQUENTIAL\n%s;\n" % base64.b64encode(bmp()).decode())
    caller = e2e.Sipp("key_mapping_caller_uac.xml", work, [
        "127.0.0.1:%d" % sip_port, "-s", "alice", "-key", "ruri", e2e.registered_contact(registrar),
        "-inf", inject, "-m", "1", "-timeout", "60s", "-timeout_error"])
    started.append(caller)
    if not e2e.wait(lambda: got(caller, "recv", "SIP/2.0 180"), 20):
        failures.append("the phone does not ring")
        return
    e2e.press_key(phone, "OFFHOOK")
    if not e2e.wait(lambda: got(caller, "sent", "ACK "), 20):
        failures.append("the call was not answered: " + caller.output())
        return
    # The caller waits 2 s after its ACK before it sends the mapping.
    before = e2e.display_picture(phone)
    if not got(caller, "sent", "INFO ") and shows_picture(before):
        failures.append("the picture shows before the key mapping came")
    if not e2e.wait(lambda: shows_picture(e2e.display_picture(phone)), 15):
        failures.append("the second soft key does not show the picture")
    e2e.press_key(phone, "ONHOOK")
    if caller.wait(30) != 0:
        failures.append("the caller did not end well (INFO answered 200, BYE): " + caller.output())
    # The picture belongs to the call: gone from the screens after it.
    def picture_gone():
        now = e2e.display_picture(phone)
        return frame(now) is not None and not shows_picture(now)
    if not e2e.wait(picture_gone, 15):
        failures.append("the picture stays after the call")


def run(lid, phoneapp, work):
    return e2e.run_steps(steps, lid, phoneapp, work)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("key_mapping", run, (e2e.SIPP,)))
