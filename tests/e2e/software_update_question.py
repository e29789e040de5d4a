#!/usr/bin/python3
"""The software-update question of the real phone, answered from the keys.

A web server of the test's own (127.0.0.1, a kernel-chosen port) holds the
phone's settings file, its GUI language file and its firmware page, which
names a new image; the provisioning attempt ends with the firmware check.
With the update policy "ask_for_update" the phone only notes the update,
and its status message waits in the status list. Opening it from the key
FIFO (soft key F4, then ENTER) shows the question with the downloaded texts (compared with a
picture); "Later" leaves everything as it was, "Yes" starts the update.

Usage: software_update_question.py <lid> <phoneapp>; exits 77 when a
program is missing. E2E_WRITE_PICTURES=1 records the picture.
"""
import os
import re
import sys
import time

import phone_e2e as e2e

# Named apart from the English file every phone has in flash, so that the
# setting chooses the provisioned one.
LANGUAGE = (b'<phrases e="2"><language t="Testing"/>\n'
            b'<phrase n="firmware_update_available" t="New firmware"/>\n'
            b'<phrase n="update_a" t="Install it now?"/>\n'
            b'<phrase n="yes" t="Yes"/>\n'
            b'<phrase n="no" t="No"/>\n'
            b'<phrase n="abort_label" t="Later"/>\n'
            b'</phrases>\n')
# A provisioning attempt ends with the firmware check.
SETTINGS = b'<settings><phone-settings e="2"><location perm="">desk 4</location></phone-settings></settings>\n'
PICTURE = os.path.join(e2e.HERE, "pictures", "software_update_question.pbm")
# Every status message but the update's is blocked, so that the update's is
# the status list's only entry. Otherwise the missing passwords' messages
# and others come first, and once the update's has been selected for a
# second it is read and sorted behind every unread one.
OTHER_MESSAGES = " ".join(
    ["FirmwareUpdateFailed", "PhoneWantsToUpdate", "EthernetUnplugged", "PhoneWantsReboot",
     "PhoneHasDisabledSipStack", "PhoneHasVpnError", "PhoneHasLowMemory", "PhoneRefusedHugeXcapSync",
     "CurrentIdentityIsNotRegistered"]
    + ["Identity%02dIsNotRegistered" % n for n in range(1, 13)]
    + ["PhoneIsWaitingForCallCompletion", "PhoneKnowsCallCanBeCompleted", "CurrentIdentityForewardsWhenBusy",
       "CurrentIdentityForewardsAfterTimeout", "CurrentIdentityForewardsAlways", "CurrentIdentityIsDnd",
       "PhoneWaitsOnNtpServer", "PhoneCannotReachNtpServer", "PhoneHasNoHttpPassword", "PhoneHasNoAdminPassword",
       "PhoneIsLocked", "PhoneHasIncomingPublicAnnouncement", "CurrentIdentityHasTextMessages",
       "CurrentIdentityHasVoiceMessages", "PhoneHasTextMessages", "PhoneHasVoiceMessages", "PhoneHasMissedCalls",
       "ServerMessageToBeShownDirectly", "DfksFailed", "IPv4Conflict", "PhoneProvisioningStarting",
       "PhoneProvisioningInProgress", "PhoneProvisioningFailed"]
    + ["Identity%02dExtendedRegInfo" % n for n in range(1, 13)])


def ask(phone, failures):
    """Opens the status list from the idle screen (its fourth soft key
    while a status message waits) and the list's only entry, the update's,
    until the question is on the screen once more than before. Each try
    starts from the idle screen (CANCEL leaves the list "Later" returns
    to), so that no key lands on a screen it was not meant for (an ENTER on
    the question would answer "Yes"); the keys are a second apart, as the
    phone draws a new screen, and with it its soft keys, after the key.
    The message appears with the next once-a-second collection, so a try
    without it is made again."""
    question = r"decision question swupdavailable"
    count = len(re.findall(question, phone.text())) + 1
    deadline = time.time() + 90
    while time.time() < deadline:
        for key in ("CANCEL", "F4", "ENTER"):
            e2e.press_key(phone, key)
            time.sleep(1)
        if phone.wait_log(question, 15, count):
            return True
    failures.append("the update question did not come up (%d)" % count)
    return False


def run(lid, phoneapp, work):
    failures = []
    image = "/image-2.bin"
    web = e2e.HttpRecorder(pages={"/lang_en.xml": LANGUAGE, "/settings.xml": SETTINGS})
    web.pages["/fw.htm"] = b"firmware: http://127.0.0.1:%d%s\n" % (web.port, image.encode())
    phone = None
    try:
        settings = [
            ("text_softkey", None, "on"), ("language", None, "Testing"),
            ("update_policy", None, "ask_for_update"), ("status_msgs_that_are_blocked", None, OTHER_MESSAGES),
            ("firmware_status", None, "http://127.0.0.1:%d/fw.htm" % web.port),
            ("setting_server", None, "http://127.0.0.1:%d/settings.xml" % web.port),
        ]
        languages = '<gui-languages><language name="Testing" url="http://127.0.0.1:%d/lang_en.xml"/></gui-languages>'
        phone = e2e.Phone(lid, phoneapp, [("network_id_port", None, e2e.free_port()),
                                          ("ntp_server", None, "127.0.0.1")] + settings, work,
                          extra_xml=languages % web.port)
        if not phone.wait_ready():
            failures.append("the phone did not come up")
            return e2e.verdict(failures, None, 0, phone)
        if not e2e.wait(lambda: web.got("/fw.htm") and web.got("/lang_en.xml"), 30):
            failures.append("the phone fetched %r" % web.requests)
            return e2e.verdict(failures, None, 0, phone)
        if ask(phone, failures):
            shown = e2e.settled_display(phone, 20)
            if os.environ.get("E2E_WRITE_PICTURES") and shown:
                with open(PICTURE, "wb") as f:
                    f.write(shown)
            if shown is None or shown != e2e.read_bytes(PICTURE):
                failures.append("the question does not look as recorded")
            e2e.press_key(phone, "F1")
            if not phone.wait_log(r"Minibrowser: action swupdavailable: abort", 20):
                failures.append("'Later' was not taken")
        if failures:
            failures.append("requests: %r" % web.requests)
        if not failures and ask(phone, failures):
            e2e.press_key(phone, "F3")
            if not phone.wait_log(r"software update: starting procedure with URL: >http://127\.0\.0\.1:%d%s<!"
                                  % (web.port, image), 20):
                failures.append("'Yes' did not start the update")
        text = phone.text()
        if "SoftwareUpdate URL: >http://127.0.0.1:%d%s<" % (web.port, image) not in text:
            failures.append("the update was not prepared")
        if text.find("starting procedure") >= 0 and text.find("starting procedure") < text.find(
                "Minibrowser: action swupdavailable: abort"):
            failures.append("the update started before 'Yes'")
    finally:
        for p in (phone, web):
            if p:
                p.stop()
    return e2e.verdict(failures, None, 0, phone)


if __name__ == "__main__":
    sys.exit(e2e.run_driver("software_update_question", run, ()))
