#!/usr/bin/python3
"""The audio and hook keys of the real phone as a person uses them, against
sipp callers on 127.0.0.1.

Identity 1 is registered at a sipp registrar; the phone is brought to its
idle screen first. Every step is driven through the key FIFO and checked on
the screen ($PHONE_ROOT/tmp/display.pbm against the pictures in screens/:
the call screens above their running duration, and the audio device's icon
in the corner below it, device_*) and at the caller; every mode ends on the
idle screen again. By mode:
  handset_down  OFFHOOK answers a call on the handset; SPEAKER moves it to
                the loudspeaker; putting the handset down (ONHOOK) keeps it
                there (no BYE, the call screen stays while its duration
                runs); SPEAKER then ends it: the caller gets the BYE and the
                idle screen comes back.
  dial_speaker  SPEAKER on the idle screen opens number entry on the
                loudspeaker (P1's LED lit, leds.txt); SPEAKER again with
                nothing typed closes it: the idle screen, the LED dark.
  headset_hook  the headset's own hook key (HEADSET_HOOK_KEY) answers a
                ringing call on the headset and, pressed again, ends it;
                a second call answered with HEADSET goes to the
                loudspeaker with HEADSET (the headset key sets the headset
                aside) and SPEAKER ends it.
  wrong_pin     with the keypad locked, the PIN editor refuses a wrong PIN
                with the language file's "Wrong password" beside the empty
                field; the right PIN unlocks to the idle screen.
  handset_lifted  OFFHOOK on the idle screen opens number entry on the
                handset (its icon, and the dial tone sent to the handset);
                ONHOOK closes it: the idle screen. A call answered with
                OFFHOOK then ends when the handset goes down: the caller
                gets the BYE, the idle screen comes back.
  onhook_keeps  with disconnect_on_onhook off, a call answered with OFFHOOK
                goes on when the handset goes down, on the loudspeaker (no
                BYE, its duration runs); CANCEL then ends it (the
                loudspeaker key hangs up as the handset does, so it keeps
                the call too).
  onhook_transfers  with transfer_on_hangup on: a call answered with
                OFFHOOK and held (RECALL), a call to bob (speed dial 2)
                from the Holding screen; the handset going down joins the
                two: the held caller gets a REFER to bob that replaces the
                call to bob, and after its NOTIFY the BYE. The call to bob
                stays on the loudspeaker (bob would end it when the caller
                takes it over); SPEAKER ends it and the idle screen comes
                back.

Usage: audio_keys.py <lid> <phoneapp> <mode>; exits 77 when a program or
sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing them.
"""
import os
import re
import sys
import urllib.parse

import phone_e2e as e2e
from call_ends import back_to_idle, received, sent
from call_keys import CALL_ROWS, PIN, answer_with, caller_done, call_in, hold_key, locked_phone, ready_phone
from keyboard_lock import type_pin
from phone_calls import SCREENS, expect, expect_settled, frame, press, read_picture, region, text_of

# The audio device's icon: 7 x 8 pixels at x 121, y 42, below the title
# and beside the call's duration.
ICON_TOP, ICON_ROWS, ICON_LEFT = 41, 10, 119
# The call's duration, left of the icon.
DURATION_TOP, DURATION_ROWS = 41, 9


def icon(phone):
    return [r[ICON_LEFT:] for r in region(frame(phone) or [], ICON_TOP, ICON_ROWS)]


def device_shown(failures, phone, device, when, seconds=20):
    """Waits for the icon of `device` ("handset", "speaker", "headset")."""
    name = "device_" + device
    if os.environ.get("E2E_UPDATE_SCREENS"):
        e2e.wait(lambda: False, 1.5)
        rows = icon(phone)
        with open(os.path.join(SCREENS, name + ".pbm"), "w") as f:
            f.write("P1\n%d %d\n%s\n" % (len(rows[0]), len(rows), "\n".join(rows)))
        return True
    want = read_picture(name)
    if not e2e.wait(lambda: icon(phone) == want, seconds):
        failures.append("the call is not on the %s %s:\n%s" % (device, when, text_of(phone)))
        return False
    return True


def hook_posts(phone):
    """How often the phone took the handset going down (its onhook URL)."""
    return len(re.findall(r"Sending post request http://127\.0\.0\.1:\d+/onhook", phone.text()))


def duration(phone):
    return [r[:ICON_LEFT] for r in region(frame(phone) or [], DURATION_TOP, DURATION_ROWS)]


def call_goes_on(failures, phone, caller, when):
    """The caller has no BYE and the Connected screen stays while its
    duration moves on twice (two redraws, a second apart)."""
    for _ in range(2):
        shown = duration(phone)
        e2e.wait(lambda: duration(phone) != shown or received(caller, "BYE "), 10)
        if received(caller, "BYE "):
            failures.append("the phone hung up %s" % when)
            return False
        if duration(phone) == shown:
            failures.append("the call's duration stopped %s:\n%s" % (when, text_of(phone)))
            return False
    return expect(failures, phone, "connected_in", 0, CALL_ROWS, 1)


def hung_up(failures, phone, caller, key):
    """`key` ends the call: the caller gets the BYE, the idle screen shows."""
    press(phone, key)
    if not e2e.wait(lambda: bool(received(caller, "BYE ")), 20):
        failures.append("%s did not end the call" % key)
        return
    back_to_idle(failures, phone, 20, "after %s ended the call" % key)
    caller_done(failures, caller)


def caller(phone, work, started):
    return call_in(phone, work, started, "hung_up_caller_uac.xml", args=("-rtp_echo",))


def handset_down_keeps(failures, phone, caller, when):
    """ONHOOK leaves the call going (the phone took the handset going down)
    on the loudspeaker."""
    taken = hook_posts(phone)
    press(phone, "ONHOOK")
    if not e2e.wait(lambda: hook_posts(phone) > taken, 20):
        failures.append("the phone did not take the handset going down")
        return False
    return call_goes_on(failures, phone, caller, "when the handset went down " + when) and \
        device_shown(failures, phone, "speaker", "after the handset went down " + when)


def handset_down(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    alice = caller(phone, work, started)
    if not answer_with(failures, phone, alice, "OFFHOOK") or not device_shown(failures, phone, "handset", "answered"):
        return
    press(phone, "SPEAKER")
    if not device_shown(failures, phone, "speaker", "after SPEAKER"):
        return
    if handset_down_keeps(failures, phone, alice, "on a loudspeaker call"):
        hung_up(failures, phone, alice, "SPEAKER")


def lit(phone, led):
    # "led1 on green": the state, then the colour.
    return re.search(r"(?m)^led%d on\b" % led, e2e.read(phone.path("tmp/leds.txt"))) is not None


def dial_speaker(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    idle = frame(phone)
    press(phone, "SPEAKER")
    if not expect_settled(failures, phone, "dial_speaker", lambda: True, idle):
        return
    if not e2e.wait(lambda: lit(phone, 1), 10):
        failures.append("P1's LED is dark on the loudspeaker's number entry:\n" + e2e.read(phone.path("tmp/leds.txt")))
    press(phone, "SPEAKER")
    if not back_to_idle(failures, phone, 20, "when SPEAKER was pressed again"):
        return
    if not e2e.wait(lambda: not lit(phone, 1), 10):
        failures.append("P1's LED stays lit on the idle screen:\n" + e2e.read(phone.path("tmp/leds.txt")))


def headset_hook(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    alice = caller(phone, work, started)
    if not answer_with(failures, phone, alice, "HEADSET_HOOK_KEY") or \
            not device_shown(failures, phone, "headset", "answered by the headset's hook key"):
        return
    hung_up(failures, phone, alice, "HEADSET_HOOK_KEY")
    if failures:
        return
    alice = caller(phone, work, started)
    if not answer_with(failures, phone, alice, "HEADSET") or \
            not device_shown(failures, phone, "headset", "answered by HEADSET"):
        return
    press(phone, "HEADSET")
    if not device_shown(failures, phone, "speaker", "after HEADSET set the headset aside"):
        return
    hung_up(failures, phone, alice, "SPEAKER")


def wrong_pin(lid, phoneapp, work, failures, started):
    phone = locked_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    if not hold_key(failures, phone, "*", "PIN entry opened (_PIN_UNLOCK_)"):
        return
    if not expect(failures, phone, "pin_unlock"):
        return
    asked = frame(phone)
    type_pin(phone, "1234")
    if not expect_settled(failures, phone, "pin_wrong", lambda: True, asked):
        return
    if "Keyboard unlocked" in phone.text():
        failures.append("the wrong PIN unlocked the keypad")
        return
    type_pin(phone, PIN)
    if not phone.wait_log(r"GUI: Keyboard unlocked using PIN\.", 20):
        failures.append("the right PIN did not unlock the keypad")
        return
    back_to_idle(failures, phone, 20, "after the right PIN")


def audio_routed(phone, mark, route):
    """The GUI sent the speaker destination `route` (3 handset, 6
    loudspeaker) since the log's length `mark`, and no other one."""
    routes = re.findall(r"GUI: Speaker Dest (\d+)", phone.text()[mark:])
    return routes == [str(route)] * len(routes) and bool(routes)


def handset_lifted(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    mark = len(phone.text())
    press(phone, "OFFHOOK")
    if not expect(failures, phone, "enter_number"):
        return
    if not e2e.wait(lambda: audio_routed(phone, mark, 3), 10):
        failures.append("the dial tone is not on the handset: %s" %
                        re.findall(r"GUI: Speaker Dest \d+", phone.text()[mark:]))
    press(phone, "ONHOOK")
    if not back_to_idle(failures, phone, 20, "when the handset went down on number entry"):
        return
    alice = caller(phone, work, started)
    if not answer_with(failures, phone, alice, "OFFHOOK") or not device_shown(failures, phone, "handset", "answered"):
        return
    hung_up(failures, phone, alice, "ONHOOK")


def onhook_keeps(lid, phoneapp, work, failures, started):
    phone = ready_phone(lid, phoneapp, work, failures, started, [("disconnect_on_onhook", None, "off")])
    if not phone:
        return
    alice = caller(phone, work, started)
    if not answer_with(failures, phone, alice, "OFFHOOK") or not device_shown(failures, phone, "handset", "answered"):
        return
    if handset_down_keeps(failures, phone, alice, "with disconnect_on_onhook off"):
        hung_up(failures, phone, alice, "CANCEL")


def onhook_transfers(lid, phoneapp, work, failures, started):
    bob = e2e.Sipp("talking_callee_uas.xml", work, ["-rtp_echo", "-m", "1", "-timeout", "120s", "-timeout_error"])
    started.append(bob)
    if not bob.wait_bound():
        failures.append("the sipp callee did not start: " + bob.output())
        return
    phone = ready_phone(lid, phoneapp, work, failures, started, [
        ("transfer_on_hangup", None, "on"), ("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % bob.port)])
    if not phone:
        return
    alice = call_in(phone, work, started, "transferred_caller_uac.xml")
    if not answer_with(failures, phone, alice, "OFFHOOK"):
        return
    press(phone, "RECALL")
    # The caller's 200 to the hold re-INVITE.
    if not e2e.wait(lambda: bool(sent(alice, "SIP/2.0 200")), 20):
        failures.append("RECALL did not hold the caller")
        return
    press(phone, "2", "ENTER")
    if not e2e.wait(lambda: bool(received(bob, "ACK ")), 30):
        failures.append("the call to bob did not connect")
        return
    if not expect(failures, phone, "connected", 0, CALL_ROWS):
        return
    press(phone, "ONHOOK")
    if not e2e.wait(lambda: bool(received(alice, "REFER ")), 20):
        failures.append("the handset going down sent the held caller no REFER: %s" %
                        [f for _, f, _, _ in alice.messages()])
        return
    target = urllib.parse.unquote(e2e.header(received(alice, "REFER ")[0], "Refer-To") or "")
    call_to_bob = e2e.header(received(bob, "INVITE ")[0], "Call-ID")
    if "sip:bob@127.0.0.1:%d" % bob.port not in target or "Replaces=" + call_to_bob not in target:
        failures.append("the REFER does not hand the caller the call to bob (%s): %s" % (call_to_bob, target))
    caller_done(failures, alice)
    if received(bob, "BYE "):
        failures.append("the phone hung up on bob at the transfer")
        return
    if not device_shown(failures, phone, "speaker", "after the transfer"):
        return
    hung_up(failures, phone, bob, "SPEAKER")


def main():
    modes = {"handset_down": handset_down, "dial_speaker": dial_speaker, "headset_hook": headset_hook,
             "wrong_pin": wrong_pin, "handset_lifted": handset_lifted, "onhook_keeps": onhook_keeps,
             "onhook_transfers": onhook_transfers}
    if len(sys.argv) != 4 or sys.argv[3] not in modes:
        print(__doc__)
        return 2
    mode = modes[sys.argv[3]]
    return e2e.run_driver("audio_keys_" + sys.argv[3],
                          lambda lid, phoneapp, work: e2e.run_steps(mode, lid, phoneapp, work), (e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())
