#!/usr/bin/python3
"""Documents that take the user's input on the real phone in host mode,
pushed through the web interface's minibrowser page from a local HTTP
server, driven through the key FIFO and checked as pictures of
$PHONE_ROOT/tmp/display.pbm against screens/mb_*.pbm:
  - an input form for letters, opened from a menu: "2" and "8" typed in
    its letter mode show as "at", and ENTER sends "at" back in the query
    of its URL; CANCEL goes back to the idle screen;
  - the phone book as a document: the entries of the phone's own book
    (qeltconfig/tbook.xml) are its list, DOWN moves to the second, CANCEL
    leaves it for the idle screen.

Usage: minibrowser_entry.py <lid> <phoneapp>; exits 77 when a program or
sipp is missing. E2E_UPDATE_SCREENS=1 writes the pictures instead of
comparing.
"""
import socket
import sys

import idle_screens
import minibrowser_documents as docs
import phone_calls as screens
import phone_e2e as e2e

USER, PASSWORD = docs.USER, docs.PASSWORD
# The rows below the title bar, where the idle screen's clock runs.
TOP, ROWS = 10, 30

PHONE_BOOK = ('<tbook e="2"><item name="Ann Archer" number="201" type="friend"/>'
              '<item name="Bob Baker" number="202" type="friend"/></tbook>\n').encode()


def pages(base):
    return {
        "/start.xml": ("<QeltIPPhoneMenu><Title>Desk</Title>"
                       "<MenuItem><Name>Name form</Name><URL>%s/letters.xml</URL></MenuItem>"
                       "</QeltIPPhoneMenu>" % base),
        "/letters.xml": ("<QeltIPPhoneInput><Title>Name</Title><URL>%s/named.xml</URL>"
                         "<InputItem><DisplayName>Your name</DisplayName><QueryStringParam>name</QueryStringParam>"
                         "<InputFlags>A</InputFlags></InputItem></QeltIPPhoneInput>" % base),
        "/named.xml": "<QeltIPPhoneText><Title>Hello</Title><Text>Name taken.</Text></QeltIPPhoneText>",
        "/book.xml": "<QeltIPPhoneTbook><Title>Phone book</Title></QeltIPPhoneTbook>",
    }


def letters(failures, phone, web_port, server):
    before = screens.frame(phone)
    if docs.push(web_port, "http://127.0.0.1:%d/start.xml" % server.port) != "200":
        failures.append("the minibrowser page refused the menu")
        return False
    if not docs.see(failures, phone, "mb_start", before, TOP, ROWS):
        return False
    before = screens.frame(phone)
    docs.press(phone, "ENTER")
    if not docs.see(failures, phone, "mb_letters", before, TOP, ROWS):
        return False
    # Two different keys: the first letter is final when the second comes,
    # the second a second later; the picture is the settled field.
    before = screens.frame(phone)
    docs.press(phone, "2", "8")
    if not screens.expect_settled(failures, phone, "mb_letters_typed", lambda: True,
                                  before, 30, TOP, ROWS):
        return False
    docs.press(phone, "ENTER")
    if not e2e.wait(lambda: server.queries("/named.xml"), 20):
        failures.append("the letter form was not sent")
        return False
    if server.queries("/named.xml")[0].get("name") != ["at"]:
        failures.append("the letter form sent %s" % server.queries("/named.xml"))
    return leave(failures, phone)


def leave(failures, phone):
    """CANCEL goes back through the documents shown (the page, the form,
    the menu) until the idle screen shows again."""
    for _ in range(4):
        docs.press(phone, "CANCEL")
        if screens.shows(phone, "idle_registered", idle_screens.BODY_TOP, idle_screens.BODY_ROWS, 5):
            return True
    failures.append("CANCEL did not lead back to the idle screen:\n%s" % screens.text_of(phone))
    return False


def phone_book(failures, phone, web_port, server):
    before = screens.frame(phone)
    if docs.push(web_port, "http://127.0.0.1:%d/book.xml" % server.port) != "200":
        failures.append("the minibrowser page refused the phone-book document")
        return
    if not docs.see(failures, phone, "mb_phone_book", before, TOP, ROWS):
        return
    before = screens.frame(phone)
    docs.press(phone, "DOWN")
    if not docs.see(failures, phone, "mb_phone_book_second", before, TOP, ROWS):
        return
    leave(failures, phone)


def documents_phone(lid, phoneapp, work):
    page_map = {}
    server = docs.DocumentServer("127.0.0.1", page_map)
    try:
        page_map.update(pages("http://127.0.0.1:%d" % server.port))
        web_port = e2e.free_port(socket.SOCK_STREAM)
        rows = [("http_port", None, web_port), ("webserver_type", None, "http"), ("http_user", None, USER),
                ("http_pass", None, PASSWORD), ("use_hidden_tags", None, "off")]

        def steps(failures, phone):
            if letters(failures, phone, web_port, server):
                phone_book(failures, phone, web_port, server)
        return idle_screens.with_idle_phone(lid, phoneapp, work, rows, steps, hook_url=True,
                                            files={"qeltconfig/tbook.xml": PHONE_BOOK})
    finally:
        server.stop()


def run(lid, phoneapp, work):
    return documents_phone(lid, phoneapp, work)


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    return e2e.drive("minibrowser-entry", lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=(e2e.SIPP,))


if __name__ == "__main__":
    sys.exit(main())
