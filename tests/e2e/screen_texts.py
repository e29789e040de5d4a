#!/usr/bin/python3
"""Texts of the screens, on the real phone in host mode driven through the
key FIFO and checked as pictures of $PHONE_ROOT/tmp/display.pbm. By mode:
  titles  identity 1 registered at a sipp registrar (a fixed port: the
          network is the test's own): the settings menu's "Active line",
          "Edit line" and "Location" entries open pages titled by the
          language file (screens/menu_active_line.pbm, menu_edit_line.pbm,
          menu_location.pbm), not by the phone's type; CANCEL leads back to
          the settings menu each time.
  cut     texts wider than their place end with the last whole letter
          that fits: identity 2's long account on the "Edit line" page
          (screens/menu_edit_line_long.pbm); and, while a number is being
          typed, the name of a sipp caller that rings
          (screens/enter_number_long_caller.pbm). CANCEL leaves the entry
          for the ringing call, a second CANCEL refuses it: the idle screen
          counts it missed (screens/idle_missed_1.pbm).
  confirm a phone book whose Bob has two numbers: the book's Edit key on
          Bob lists them, ENTER on the second opens it, its Del key asks
          (screens/phone_book_delete_question.pbm) and OK deletes it: the
          book comes back with Bob, now with one number, still selected
          (screens/phone_book_master_kept.pbm), and tbook.xml keeps Bob's
          first number only. CANCEL leads to the idle screen.

Usage: screen_texts.py <lid> <phoneapp> <mode>; exits 77 when a program or
sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing.
"""
import sys

import phone_calls as screens
import phone_e2e as e2e
import idle_screens
import phone_book_screen

REGISTRAR_PORT = 5062
# The entries' places in the settings menu of a phone without server-side
# forwarding.
EDIT_LINE_ROW = 24
PAGES = [(22, "menu_active_line"), (EDIT_LINE_ROW, "menu_edit_line"), (37, "menu_location")]
# The settings menu's top rows, above its status line (settings_screens.py).
MENU_ROWS = 50
# The idle screen's rows below the title bar, which holds the running clock.
TOP, ROWS = idle_screens.BODY_TOP, idle_screens.BODY_ROWS


def registered_phone(lid, phoneapp, work, failures, started, extra=()):
    """Identity 1 (alice) registered at a sipp registrar on the fixed port,
    so that the pages list the same account text every time."""
    registrar = e2e.started_registrar(work, REGISTRAR_PORT, failures, started)
    if not registrar:
        return None
    sip_port = e2e.free_port()
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
        ("user_host", 1, "127.0.0.1:%d" % REGISTRAR_PORT), ("user_name", 1, "alice"),
        ("user_pass", 1, "secret"), ("user_expiry", 1, 60),
        # The key itself, not its key event, which the key actions run.
        ("dkey_settings", None, "")] + list(extra), work)
    started.append(phone)
    if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 15):
        failures.append("the phone did not come up and register")
        return None
    phone.registrar, phone.sip_port = registrar, sip_port
    return phone


def settings_menu_shown(phone, rows=MENU_ROWS, seconds=30):
    """Whether the display's top rows come to show the settings menu's
    picture (never written over: settings_screens.py makes it)."""
    want = screens.region(screens.read_picture("settings_menu"), 0, rows)
    return e2e.wait(lambda: screens.region(screens.frame(phone) or [], 0, rows) == want, seconds)


def titles(lid, phoneapp, work, failures, started):
    phone = registered_phone(lid, phoneapp, work, failures, started)
    if not phone:
        return
    for row, picture in PAGES:
        screens.press(phone, "SETTINGS")
        if not settings_menu_shown(phone):
            failures.append("SETTINGS does not show the settings menu:\n" + screens.text_of(phone))
            return
        screens.press(phone, *(["DOWN"] * row + ["ENTER"]))
        if not screens.expect(failures, phone, picture):
            return
        # Back on the settings menu (its title bar; the entry stays
        # selected), which SETTINGS leaves for the idle screen.
        screens.press(phone, "CANCEL")
        if not settings_menu_shown(phone, 10, 20):
            failures.append("CANCEL on %s did not lead back to the settings menu" % picture)
            return
        screens.press(phone, "SETTINGS")
        screens.leaves(failures, phone, "settings_menu", 0, 10)


# A display name and an account too long for one line.
LONG_CALLER = "Bartholomew Wolfeschlegelstein"
LONG_ACCOUNT = [("user_name", 2, "reception.fourth.floor.annex"), ("user_host", 2, "pbx.example.com"),
                ("user_active", 2, "off")]


def cut(lid, phoneapp, work, failures, started):
    phone = registered_phone(lid, phoneapp, work, failures, started,
                             LONG_ACCOUNT + [("user_idle_text", 1, "Alice desk"), ("time_24_format", None, "on")])
    if not phone:
        return
    screens.press(phone, "SETTINGS")
    if not settings_menu_shown(phone):
        failures.append("SETTINGS does not show the settings menu:\n" + screens.text_of(phone))
        return
    screens.press(phone, *(["DOWN"] * EDIT_LINE_ROW + ["ENTER"]))
    if not screens.expect(failures, phone, "menu_edit_line_long"):
        return
    screens.press(phone, "CANCEL")
    if not settings_menu_shown(phone, 10, 20):
        failures.append("CANCEL did not lead back to the settings menu")
        return
    # SETTINGS leaves the menu for the idle screen; a digit opens the
    # number entry.
    screens.press(phone, "SETTINGS")
    screens.leaves(failures, phone, "settings_menu", 0, 10)
    screens.press(phone, "5")
    entry_title = screens.region(screens.read_picture("enter_number"), 0, 10)
    if not e2e.wait(lambda: screens.region(screens.frame(phone) or [], 0, 10) == entry_title, 20):
        failures.append("a digit does not open the number entry:\n" + screens.text_of(phone))
        return
    entry = screens.frame(phone)
    caller = e2e.Sipp("named_caller_uac.xml", work, [
        "127.0.0.1:%d" % phone.sip_port, "-s", "alice", "-key", "ruri", e2e.registered_contact(phone.registrar),
        "-key", "caller", LONG_CALLER, "-m", "1", "-timeout", "60s", "-timeout_error"])
    started.append(caller)
    if not screens.expect_settled(failures, phone, "enter_number_long_caller",
                                  lambda: any(f.startswith("SIP/2.0 180") for d, f, _, _ in caller.messages()
                                              if d == "recv"), entry, 30):
        return
    # CANCEL leaves the number entry for the ringing screen, with its own
    # soft keys under the ringing bell; CANCEL there refuses the call.
    keys_top, keys_rows = 51, 13
    entry_keys = screens.region(screens.read_picture("enter_number_long_caller") or [], keys_top, keys_rows)
    screens.press(phone, "CANCEL")
    if screens.settled_frame(phone, 20, 1.0, entry_keys, keys_top, keys_rows) is None:
        failures.append("CANCEL does not lead to the ringing screen:\n" + screens.text_of(phone))
        return
    screens.press(phone, "CANCEL")
    if caller.wait(30) != 0:
        failures.append("the refused call's scenario failed: %s" % [f for _, f, _, _ in caller.messages()])
    screens.expect(failures, phone, "idle_missed_1", TOP, ROWS, 30)


# Anna, Bob with the numbers 200 and 201 (a master entry and its two
# members), Carl and Dora.
def book_item(index, name, number, master="", member_of=""):
    member = "<first_name>Member_Alias</first_name><last_name>%s</last_name>" % member_of if member_of else ""
    return ('<item context="" type="%s" fav="false" mod="false" index="%d"><name>%s</name><number>%s</number>%s'
            '</item>\r\n' % (master, index, name, number, member))


BOOK = ('<?xml version="1.0" encoding="utf-8"?>\r\n<tbook e="2">\r\n' + book_item(0, "Anna", "100") +
        book_item(1, "Bob", "200", master="MASTER") + book_item(2, "Bob", "200", member_of="200") +
        book_item(3, "Bob", "201", member_of="200") + book_item(4, "Carl", "300") + book_item(5, "Dora", "400") +
        "</tbook>\r\n").encode()


def confirm(lid, phoneapp, work, failures, started):
    registrar = e2e.Sipp("register_uas.xml", work)
    started.append(registrar)
    if not registrar.wait_bound():
        failures.append("the sipp registrar did not start: " + registrar.output())
        return
    phone = phone_book_screen.registered_book_phone(lid, phoneapp, work, registrar.port, failures,
                                                    files={"qeltconfig/tbook.xml": BOOK})
    started.append(phone)
    if not phone or not screens.expect(failures, phone, "idle_registered", TOP, ROWS):
        return
    # The book, Bob, his numbers, the second one, its Del key.
    screens.press(phone, "F1", "DOWN", "F2", "DOWN", "DOWN", "ENTER", "F4")
    if not screens.expect(failures, phone, "phone_book_delete_question"):
        return
    screens.press(phone, "ENTER")
    if not screens.expect(failures, phone, "phone_book_master_kept"):
        return
    stored = lambda: e2e.read(phone.path("qeltconfig/tbook.xml"))
    if not e2e.wait(lambda: "<number>201</number>" not in stored() and "<number>200</number>" in stored(), 30):
        failures.append("tbook.xml does not hold Bob with his first number alone:\n" + stored())
    screens.press(phone, "CANCEL")
    screens.expect(failures, phone, "idle_registered", TOP, ROWS)


MODES = {"titles": titles, "cut": cut, "confirm": confirm}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MODES:
        print(__doc__)
        return 2
    status = e2e.in_own_network()
    if status is not None:
        return status
    return e2e.run_modes("screen_texts", {name: e2e.steps_mode(steps) for name, steps in MODES.items()}, __doc__)


if __name__ == "__main__":
    sys.exit(main())
