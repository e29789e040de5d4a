#!/usr/bin/python3
"""Which name of a caller the real phone shows while it rings, when the
phone book knows the caller under another name than the one the network
asserts.

A sipp caller "Front Desk" (sip:200) whose INVITE asserts "Carol Asserted"
(sip:201) calls the registered phone, whose phone book holds the asserted
number 201 as "Book Carol".
By mode:
  asserted   the settings' defaults (prioritise_asserted on): the Ringing
             screen's title names the asserted caller.
  book       prioritise_asserted off: the phone book ranks above the SIP
             stack (contact_source_priority's default), so the title is the
             book's name.
  sip_first  prioritise_asserted off and contact_source_priority ranking
             Sip first: the asserted caller again.
CANCEL then refuses the call (486) and the phone is idle again, with the
missed call.

Usage: caller_name_ranking.py <lid> <phoneapp> asserted|book|sip_first;
exits 77 when a program or sipp is missing.
"""
import functools
import sys

import idle_screens
import phone_e2e as e2e
from call_keys import caller_done
from phone_book_callers import rang
from phone_calls import expect, press
from phone_transfer import stop_all

TITLE_ROWS = 10

# Per mode: the settings beside the defaults, and the title's picture.
MODES = {
    "asserted": ([], "ringing_asserted_caller"),
    "book": ([("prioritise_asserted", None, "off")], "ringing_book_caller"),
    "sip_first": ([("prioritise_asserted", None, "off"),
                   ("contact_source_priority", None, "Sip InternalTbook Ldap Memory")], "ringing_asserted_caller"),
}

# The idle screen as the other tests draw it, and the caller by name.
IDLE_ROWS = [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on"),
             ("ignore_security_warning", None, "on"), ("display_method", None, "display_name")]

PHONE_BOOK = b'<tbook e="2"><item name="Book Carol" number="201" type="friend"/></tbook>\n'


def run_mode(lid, phoneapp, work, failures, mode):
    settings, title = MODES[mode]
    registrar = phone = caller = None
    try:
        sip_port = e2e.free_port()
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port,
                                                         IDLE_ROWS + settings,
                                                         files={"qeltconfig/tbook.xml": PHONE_BOOK})
        if problem:
            failures.append(problem)
            return
        caller = e2e.Sipp("asserted_refused_caller_uac.xml", work, [
            "127.0.0.1:%d" % sip_port, "-s", "100", "-key", "ruri", e2e.registered_contact(registrar), "-m", "1",
            "-timeout", "90s", "-timeout_error"])
        if not e2e.wait(lambda: rang(caller), 30):
            failures.append("the phone does not ring: %s" % [f for _, f, _, _ in caller.messages()])
            return
        if not expect(failures, phone, title, 0, TITLE_ROWS):
            return
        # The scenario ends with the 486 that CANCEL sends.
        press(phone, "CANCEL")
        caller_done(failures, caller)
        # A call refused while it rang is a missed call.
        expect(failures, phone, "idle_missed_1", idle_screens.BODY_TOP, idle_screens.BODY_ROWS, 30)
    finally:
        stop_all((caller, phone, registrar), phone, failures)


def main():
    modes = {mode: functools.partial(run_mode, mode=mode) for mode in MODES}
    return e2e.run_modes("caller-name-ranking", modes, __doc__)


if __name__ == "__main__":
    sys.exit(main())
