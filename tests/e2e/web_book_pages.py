#!/usr/bin/env python3
"""The web interface as a person uses it: headless Chromium (Selenium) at a
laptop's width, 1366x768, on a real phone (lid starting phoneapp in host
mode), logged in as the administrator. By mode:
  pages  every page of the navigation and the certificate pages: none is
         wider than the window, every picture on it loads (the phone
         book's and the Home page's call-list icons among them); the Log
         page shows one line per log line; the Function keys page names
         each key at the left of its own fields, P1 to P12 from the top; a
         server certificate uploaded on its page shows with a delete icon,
         which deletes it.
  book   the phone-book page: the entry form adds an entry; its edit icon
         loads it into the form, which changes it; an uploaded table is
         previewed and imported with the preview's button (lid is asked to
         wait with its watchdog); "Delete the whole phone book", confirmed,
         empties it. Every step reaches qeltconfig/tbook.xml, which lid's
         SIGTERM and a new start of both programs on the same root keep.

usage: web_book_pages.py LID PHONEAPP pages|book
"""
import os
import re
import socket
import subprocess
import sys

from phone_e2e import SKIP, Phone, drive, free_port, read, wait
from web_browser import CHROMEDRIVER, CHROMIUM, browser

ADMIN, PASSWORD = "diredover", "Adm1n-73"
OPENSSL = "/usr/bin/openssl"
WIDTH, HEIGHT = 1366, 768

BOOK = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<tbook e="2">\r\n'
        b'<item context="" type="vip" fav="false" mod="false" index="0">\r\n<name>Anna</name>\r\n'
        b'<number>100</number>\r\n</item>\r\n</tbook>\r\n')


def phone_settings(port):
    return [("http_port", None, port), ("https_port", None, free_port(socket.SOCK_STREAM)),
            ("admin_mode_password", None, PASSWORD), ("admin_mode", None, "on"),
            # A user's login besides: every page then asks for one, and
            # the administrator's forms carry the administrator's tag.
            ("http_user", None, "anna"), ("http_pass", None, "user-pass-73"),
            ("network_id_port", None, free_port()), ("ignore_security_warning", None, "on"),
            ("user_name", 1, "alice"), ("user_host", 1, "127.0.0.1"),
            # One stored call of each list, for the Home page's rows.
            ("callrecord_missed_local", 0, "sip:alice@127.0.0.1"), ("callrecord_missed_remote", 0, "sip:200@127.0.0.1"),
            ("callrecord_missed_date", 0, "1/2/2027"), ("callrecord_missed_time", 0, "10:00"),
            ("callrecord_dialed_local", 0, "sip:alice@127.0.0.1"), ("callrecord_dialed_remote", 0, "sip:300@127.0.0.1"),
            ("callrecord_dialed_date", 0, "1/2/2027"), ("callrecord_dialed_time", 0, "10:05")]


class Missing(Exception):
    """A page lacks what a person would use on it."""


class Web:
    """The browser on one phone's pages, logged in through the address."""

    def __init__(self, driver, port):
        self.driver, self.port = driver, port
        self.page = ""

    def open(self, page):
        self.page = page
        self.driver.get("http://%s:%s@127.0.0.1:%d/%s" % (ADMIN, PASSWORD, self.port, page))

    def one(self, how, what):
        """The first element found; Missing when there is none."""
        found = self.driver.find_elements(how, what)
        if not found:
            raise Missing("%s has no %s" % (self.page, what))
        return found[0]

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def by(self, how, what):
        return self.driver.find_elements(how, what)


# The pictures of the page that did not load, and how far the page reaches
# past the window's width.
BROKEN_IMAGES = "return Array.from(document.images).filter(i => !i.complete || i.naturalWidth == 0).map(i => i.src);"
OVERFLOW = "return document.documentElement.scrollWidth - window.innerWidth;"

# The Function keys page's rows of configurable keys, top to bottom: the
# text of the row's cells before its first field, and that field's name.
KEY_ROWS = """
return Array.from(document.querySelectorAll('tr'))
  .filter(r => { const f = r.querySelector('select[name^=fkey_context]'); return f && f.closest('tr') === r; })
  .map(r => {
    const field = r.querySelector('select[name^=fkey_context]');
    let label = '';
    for (const cell of r.cells) { if (cell.contains(field)) break; label += cell.innerText.trim(); }
    return [label, field.name, r.getBoundingClientRect().top];
  });
"""


def check_pages(web, failures, work):
    from selenium.webdriver.common.by import By
    web.open("index.htm")
    pages = [a.get_attribute("href").rsplit("/", 1)[1] for a in web.by(By.CSS_SELECTOR, "#nav a")]
    pages = [p for p in pages if p.endswith(".htm") or ".htm?" in p]
    pages += ["certificates_server_certs.htm"]
    if "adr.htm" not in pages or "log.htm" not in pages or "fkeys.htm" not in pages:
        failures.append("the navigation lacks pages: %s" % pages)
    for page in pages:
        if page == "logged_out.htm":
            continue
        web.open(page)
        wider = web.js(OVERFLOW)
        if wider > 0:
            failures.append("%s is %d px wider than the window" % (page, wider))
        broken = web.js(BROKEN_IMAGES)
        if broken:
            failures.append("%s has pictures that do not load: %s" % (page, sorted(set(broken))))
    # The icons the phone book and the call lists need are there.
    for page, selector, least in (("adr.htm", "img[alt=edit], img[alt=delete]", 2),
                                  ("index.htm", "img[alt=edit], img[alt=delete]", 4)):
        web.open(page)
        if len(web.by(By.CSS_SELECTOR, selector)) < least:
            failures.append("%s shows fewer than %d edit and delete icons" % (page, least))

    web.open("log.htm")
    lines = web.one(By.TAG_NAME, "pre").text.splitlines()
    if len(lines) < 10 or not all(re.match(r"\d{4}-\d\d-\d\d ", l) for l in lines[:10]):
        failures.append("the Log page does not show one line per log line: %r" % lines[:3])

    web.open("fkeys.htm")
    rows = web.js(KEY_ROWS)
    names = [(label, field) for label, field, _ in rows[:12]]
    want = [("P%d" % (n + 1), "fkey_context%d" % n) for n in range(12)]
    if names != want:
        failures.append("the Function keys page's rows: %s" % names)
    tops = [top for _, _, top in rows[:12]]
    if tops != sorted(tops):
        failures.append("the Function keys page does not list the keys from the top: %s" % tops)

    # A server certificate trusted on its page, then deleted with its icon.
    key, der = os.path.join(work, "key.pem"), os.path.join(work, "server.der")
    subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", key, "-outform", "DER",
                    "-out", der, "-days", "30", "-subj", "/CN=trusted.test"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    web.open("certificates_server_certs.htm")
    web.one(By.ID, "add_certificate").send_keys(der)
    web.one(By.NAME, "ADD_CERTIFICATE").click()
    wait(lambda: "trusted.test" in web.driver.page_source, 10)
    web.open("certificates_server_certs.htm")
    icons = web.by(By.CSS_SELECTOR, "a[href*='del='] img[alt=delete]")
    if "trusted.test" not in web.driver.page_source or not icons:
        failures.append("the uploaded certificate does not show with a delete icon")
        return
    if web.js(BROKEN_IMAGES):
        failures.append("the certificate page's delete icon does not load")
    icons[0].click()
    if not wait(lambda: "trusted.test" not in web.driver.page_source, 10):
        failures.append("the delete icon did not delete the certificate")
    if not web.by(By.ID, "add_certificate"):
        failures.append("after the delete the browser does not show the server certificates")


def table_text(web):
    """The phone-book table's text; empty while the page is loading."""
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.common.by import By
    try:
        tables = web.by(By.CSS_SELECTOR, "table.list")
        return tables[0].text if tables else ""
    except WebDriverException:
        return ""


def stored_book(phone):
    return read(os.path.join(phone.root, "qeltconfig", "tbook.xml"))


def items(text):
    return re.findall(r"<item .*?</item>", text, re.S)


def keepalive_pauses(phone):
    return [h.get("pause") for w, h, _ in phone.tap.sent_messages() if w == "KEEPALIVE" and h.get("pause")]


def check_book(web, phone, failures, work):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select

    def field(name):
        return web.one(By.NAME, name)

    # A new entry from the form.
    web.open("adr.htm")
    field("tbook_name").send_keys("Ann Lee")
    field("tbook_number").send_keys("4711")
    Select(field("tbook_group")).select_by_value("family")
    field("ADD_BOOK").click()
    wait(lambda: "4711" in table_text(web), 10)
    if "Ann Lee" not in table_text(web) or "4711" not in table_text(web):
        failures.append("the added entry is not in the table: %r" % table_text(web))
        return
    if not wait(lambda: "<name>Ann Lee</name>" in stored_book(phone), 10):
        failures.append("the added entry was not stored:\n" + stored_book(phone))

    # Its edit icon loads it into the form; the form changes it.
    row = next(r for r in web.by(By.CSS_SELECTOR, "table.list tr") if "4711" in r.text)
    icons = row.find_elements(By.CSS_SELECTOR, "img[alt=edit]")
    if not icons:
        raise Missing("the entry's row has no edit icon")
    icons[0].click()
    wait(lambda: field("tbook_name").get_attribute("value") == "Ann Lee", 10)
    shown = (field("tbook_name").get_attribute("value"), field("tbook_number").get_attribute("value"),
             Select(field("tbook_group")).first_selected_option.get_attribute("value"))
    if shown != ("Ann Lee", "4711", "family"):
        failures.append("the edit icon loaded %s into the form" % (shown,))
        return
    changes = web.by(By.CSS_SELECTOR, "input[name^=TB_CHANGE_]")
    if not changes:
        failures.append("the form of a loaded entry has no change button")
        return
    field("tbook_name").clear()
    field("tbook_name").send_keys("Ann Smith")
    changes[0].click()
    wait(lambda: "Ann Smith" in table_text(web), 10)
    if "Ann Smith" not in table_text(web) or "Ann Lee" in table_text(web):
        failures.append("the changed entry: %r" % table_text(web))
    if not wait(lambda: "<name>Ann Smith</name>" in stored_book(phone), 10):
        failures.append("the changed entry was not stored:\n" + stored_book(phone))

    # An uploaded table, previewed and imported with the preview's button.
    table = os.path.join(work, "book.csv")
    with open(table, "w") as f:
        f.write('name,number\r\n"Lee, Bo",123\r\nCy,456\r\n')
    web.open("adr.htm")
    field("user_file").send_keys(table)
    Select(field("file_type")).select_by_value("csv")
    field("first_line").click()
    field("IMPORT_PREVIEW").click()
    wait(lambda: web.by(By.NAME, "SaveAP"), 10)
    save = web.by(By.NAME, "SaveAP")
    if not save or not save[0].get_attribute("value"):
        failures.append("the preview's import button has no label")
    if save:
        save[0].click()
        wait(lambda: "Lee, Bo" in table_text(web), 10)
    if "Lee, Bo" not in table_text(web) or "456" not in table_text(web):
        failures.append("the imported rows are not in the table: %r" % table_text(web))
    if not wait(lambda: "<number>456</number>" in stored_book(phone), 10):
        failures.append("the imported rows were not stored:\n" + stored_book(phone))
    if not wait(lambda: keepalive_pauses(phone), 10):
        failures.append("the import did not ask lid's watchdog to wait")
    elif int(keepalive_pauses(phone)[-1]) < 60:
        failures.append("the watchdog waits only %s s" % keepalive_pauses(phone)[-1])

    # The whole book deleted, after the question.
    web.open("adr.htm")
    field("CONFIRM_DEL_TBOOK").click()
    wait(lambda: web.by(By.NAME, "DEL_TBOOK"), 10)
    if not web.by(By.NAME, "DEL_TBOOK"):
        failures.append("no question before the whole book is deleted")
        return
    web.one(By.NAME, "DEL_TBOOK").click()
    wait(lambda: "4711" not in table_text(web), 10)
    if any(n in table_text(web) for n in ("Anna", "4711", "456")):
        failures.append("entries left after deleting the whole book: %r" % table_text(web))
    if not wait(lambda: not items(stored_book(phone)), 10):
        failures.append("the deleted book was not stored:\n" + stored_book(phone))


def run(work, lid, phoneapp, mode):
    port = free_port(socket.SOCK_STREAM)
    phone = Phone(lid, phoneapp, phone_settings(port), work, html=True, tap=(mode == "book"),
                  files={"qeltconfig/tbook.xml": BOOK})
    again = driver = None
    failures = []
    try:
        if not phone.wait_ready():
            print("FAIL: the phone did not come up")
            print(phone.tail())
            return 1
        driver = browser(work, "%d,%d" % (WIDTH, HEIGHT), 1)
        driver.set_page_load_timeout(30)
        web = Web(driver, port)
        try:
            if mode == "pages":
                check_pages(web, failures, work)
            else:
                check_book(web, phone, failures, work)
        except Missing as missing:
            failures.append(str(missing))
        if mode == "book" and not failures:
            # lid ended from outside, then both programs again on the root.
            phone.stop()
            again = Phone(lid, phoneapp, [], work, root=phone.root)
            if not again.wait_ready():
                failures.append("the phone did not come up again")
            else:
                web.open("adr.htm")
                if any(n in table_text(web) for n in ("Anna", "4711", "456")):
                    failures.append("after the restart the book holds: %r" % table_text(web))
                if items(stored_book(again)):
                    failures.append("after the restart tbook.xml holds entries:\n" + stored_book(again))
    finally:
        if driver is not None:
            driver.quit()
        for p in (again, phone):
            if p:
                p.stop()
    return report(failures, again or phone)


def report(failures, phone):
    if failures:
        print("FAIL: " + "\n".join(failures))
        print(phone.tail())
        return 1
    print("PASS")
    return 0


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("pages", "book"):
        print(__doc__)
        return 2
    lid, phoneapp, mode = sys.argv[1:4]
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("SKIP: python3-selenium is missing")
        return SKIP
    return drive("web-book-" + mode, lid, phoneapp, lambda work: run(work, lid, phoneapp, mode),
                 (CHROMIUM, CHROMEDRIVER, OPENSSL))


if __name__ == "__main__":
    sys.exit(main())
