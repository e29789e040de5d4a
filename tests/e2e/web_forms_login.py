#!/usr/bin/env python3
"""The web interface as a new user meets it, on a real phone (lid starting
phoneapp in host mode). By mode:
  browser  a fresh phone (no web password): headless Chromium loads the
           phone book, adds an entry and is asked for the login, which
           it answers as a person does (the browser sends the form again
           with it); a second new browser deletes the entry with the red
           X of the list, answers the login, is asked whether the entry
           goes and says yes. Both reach qeltconfig/tbook.xml.
  curl     the same on the wire, by curl: page, form without credentials
           (401), the same form with them (stored); the delete link the
           same, then its question and the answer. Two different
           Content-Length headers get 400; the login block's page 403.
  rights   a phone with a web user besides the administrator: the web
           user's login gets 403 on the administrator's pages and is not
           offered them; the user's own settings are saved, but his POST
           of the administrator's login to any page (the Advanced page in
           Chromium among them) leaves the administrator able to log in.
  reboot   the phone as scripts/run starts it (scripts/run-loop):
           Chromium clicks the Advanced page's reboot button and confirms;
           the page says what happens, lid starts again, and the page
           brings the browser back to the start page of the new phoneapp.

usage: web_forms_login.py LID PHONEAPP browser|curl|rights|reboot
"""
import base64
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import urllib.request

from phone_e2e import HERE, SKIP, Phone, config_xml, drive, free_port, read, stop_process, verdict, wait
from web_browser import CHROMEDRIVER, CHROMIUM, browser

ADMIN, ADMIN_PASSWORD = "diredover", "7391"
USER, USER_PASSWORD = "anna", "user-pass-73"
CURL = "/usr/bin/curl"
RUN_LOOP = os.path.join(HERE, "..", "..", "scripts", "run-loop")
MODES = ("browser", "curl", "rights", "reboot")


def base_settings(port):
    return [("http_port", None, port), ("https_port", None, free_port(socket.SOCK_STREAM)),
            ("network_id_port", None, free_port()), ("ignore_security_warning", None, "on")]


class DevTools:
    """A connection of its own to the browser's page (the DevTools protocol
    over a WebSocket), answering each login challenge with the
    credentials, as a person answers the browser's login prompt: the
    browser then sends the same request again with them."""

    def __init__(self, driver, user, password):
        self.user, self.password = user, password
        self.challenges = 0
        address = driver.capabilities["goog:chromeOptions"]["debuggerAddress"]
        with urllib.request.urlopen("http://%s/json" % address, timeout=10) as r:
            pages = [t for t in json.load(r) if t.get("type") == "page"]
        url = pages[0]["webSocketDebuggerUrl"]
        host, port = address.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        path = url.split(address, 1)[1]
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, address, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.sock.recv(1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError("no DevTools connection: %r" % head[:200])
        self.sock.settimeout(None)
        self.next_id = 1
        self.send("Fetch.enable", {"handleAuthRequests": True, "patterns": [{"urlPattern": "*"}]})
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def send(self, method, params):
        data = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        self.next_id += 1
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else struct.pack("!BH", 0x80 | 126, n))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def message(self):
        text = b""
        while True:
            b0, b1 = self.exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self.exact(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self.exact(8))[0]
            text += self.exact(n)
            if b0 & 0x80:
                return json.loads(text)

    def serve(self):
        try:
            while True:
                m = self.message()
                params = m.get("params", {})
                if m.get("method") == "Fetch.requestPaused":
                    self.send("Fetch.continueRequest", {"requestId": params["requestId"]})
                elif m.get("method") == "Fetch.authRequired":
                    self.challenges += 1
                    self.send("Fetch.continueWithAuth", {"requestId": params["requestId"], "authChallengeResponse": {
                        "response": "ProvideCredentials", "username": self.user, "password": self.password}})
        except (OSError, EOFError, ValueError):
            pass

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def new_browser(work, name):
    driver = browser(os.path.join(work, name), "1100,900", 1)
    driver.set_page_load_timeout(30)
    return driver


def page_text(driver):
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.common.by import By
    try:
        return driver.find_element(By.TAG_NAME, "body").text
    except WebDriverException:
        return ""


def stored_book(phone):
    return read(os.path.join(phone.root, "qeltconfig", "tbook.xml"))


def run_browser(work, phone, port, failures):
    from selenium.webdriver.common.by import By
    base = "http://127.0.0.1:%d/" % port
    first = new_browser(work, "first")
    try:
        login = DevTools(first, ADMIN, ADMIN_PASSWORD)
        first.get(base + "adr.htm")
        first.find_element(By.NAME, "tbook_name").send_keys("Ann Lee")
        first.find_element(By.NAME, "tbook_number").send_keys("4711")
        first.find_element(By.NAME, "ADD_BOOK").click()
        wait(lambda: "4711" in page_text(first) or "expired" in page_text(first), 15)
        if login.challenges < 1:
            failures.append("the add was not asked for a login")
        if "expired" in page_text(first) or "4711" not in page_text(first):
            failures.append("after the login the page shows: %r" % page_text(first)[:300])
        if not wait(lambda: "4711" in stored_book(phone), 10):
            failures.append("the entry added with the first login was not stored:\n" + stored_book(phone))
            return
        login.close()
    finally:
        first.quit()

    second = new_browser(work, "second")
    try:
        login = DevTools(second, ADMIN, ADMIN_PASSWORD)
        second.get(base + "adr.htm")
        icons = second.find_elements(By.CSS_SELECTOR, "a[href*='namedel='] img[alt=delete]")
        if not icons:
            failures.append("the book's list shows no delete icon")
            return
        icons[0].click()
        wait(lambda: second.find_elements(By.CSS_SELECTOR, "input[name^='namedel']") or
             "expired" in page_text(second), 15)
        question = page_text(second)
        if login.challenges < 1:
            failures.append("the delete was not asked for a login")
        if "Ann Lee (4711): Delete this entry?" not in question:
            failures.append("the delete asks no question: %r" % question[:300])
            return
        if "4711" not in stored_book(phone):
            failures.append("the entry went before the question was answered")
        second.find_element(By.CSS_SELECTOR, "input[name^='namedel']").click()
        wait(lambda: "4711" not in page_text(second) and "Ann Lee" not in page_text(second), 10)
        if not wait(lambda: "4711" not in stored_book(phone), 10):
            failures.append("the deleted entry is still stored:\n" + stored_book(phone))
        login.close()
    finally:
        second.quit()


def curl(port, path, *args, login=None, out=None):
    """curl's answer: status line and headers (the body with `out`)."""
    command = [CURL, "-s", "-i", "http://127.0.0.1:%d/%s" % (port, path)] + list(args)
    if login:
        command += ["-u", login]
    r = subprocess.run(command, stdout=subprocess.PIPE, timeout=30)
    return r.stdout.decode(errors="replace")


def status(answer):
    return answer.split("\r\n", 1)[0]


def tag_of(page):
    m = re.search(r'value="([0-9a-f]{16})" name="hidden_tag"', page)
    return m.group(1) if m else ""


def raw(port, data):
    """Bytes sent as they stand; everything answered until the phone closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(data)
        got = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                got += chunk
        except socket.timeout:
            pass
    return got.decode(errors="replace")


def run_curl(work, phone, port, failures):
    admin = "%s:%s" % (ADMIN, ADMIN_PASSWORD)
    origin = "http://127.0.0.1:%d" % port
    page = curl(port, "adr.htm")
    tag = tag_of(page)
    if status(page) != "HTTP/1.1 200 Ok" or not tag:
        failures.append("the phone book page: %r" % page[:300])
        return
    # The entry form as Chromium sends it: multipart, with its page's Origin.
    form = ["-H", "Origin: " + origin, "-F", "tbook_name=Ann Lee", "-F", "tbook_number=4711",
            "-F", "tbook_contact=none", "-F", "ADD_BOOK=Add", "-F", "hidden_tag=" + tag]
    answer = curl(port, "adr.htm", *form)
    if status(answer) != "HTTP/1.1 401 Unauthorized":
        failures.append("the add without credentials: %r" % status(answer))
    answer = curl(port, "adr.htm", *form, login=admin)
    if status(answer) != "HTTP/1.1 200 Ok" or not wait(lambda: "4711" in stored_book(phone), 10):
        failures.append("the add with the login: %r, stored:\n%s" % (answer[:200], stored_book(phone)))
        return
    entry = re.search(r"adr\.htm\?namedel=(\d+)", answer)
    if not entry:
        failures.append("the page after the add has no delete link")
        return
    # The red X as a link of a page loaded before the login, from another
    # address (another browser), with its page as Referer.
    link = "adr.htm?namedel=%s&hidden_tag=%s" % (entry.group(1), tag)
    referer = ["-H", "Referer: %s/adr.htm" % origin, "--interface", "127.0.0.2"]
    answer = curl(port, link, *referer)
    if status(answer) != "HTTP/1.1 401 Unauthorized":
        failures.append("the delete link without credentials: %r" % status(answer))
    answer = curl(port, link, *referer, login=admin)
    if status(answer) != "HTTP/1.1 302 Moved Temporarily" or not re.search(r"(?m)^Location: .*/confirm\.htm\r$", answer):
        failures.append("the delete link with the login does not ask: %r" % answer[:300])
        return
    question = curl(port, "confirm.htm", "--interface", "127.0.0.2", login=admin)
    yes = re.search(r'name="(namedel:\d+)"', question)
    if "Ann Lee (4711): Delete this entry?" not in question or not yes or "4711" not in stored_book(phone):
        failures.append("the question: %r" % question[-600:])
        return
    answer = curl(port, "confirm.htm", "-H", "Origin: " + origin, "--data-urlencode", yes.group(1) + "=Yes",
                  "--data-urlencode", "hidden_tag=" + tag_of(question), "--interface", "127.0.0.2", login=admin)
    if status(answer) != "HTTP/1.1 302 Moved Temporarily" or not wait(lambda: "4711" not in stored_book(phone), 10):
        failures.append("the answer to the question: %r, stored:\n%s" % (answer[:200], stored_book(phone)))

    # Two different lengths: refused, and the bytes after the shorter one
    # are no request of their own.
    inner = b"GET /index.htm HTTP/1.1\r\nHost: x\r\n\r\n"
    answer = raw(port, b"POST /index.htm HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: %d\r\n\r\n%s" %
                 (len(inner), inner))
    if not answer.startswith("HTTP/1.1 400 ") or answer.count("HTTP/1.1") != 1:
        failures.append("two Content-Length headers: %r" % answer[:300])

    # Five wrong logins, then the login block's page, as a refusal.
    for _ in range(5):
        curl(port, "settings.xml", "--interface", "127.0.0.3", login="diredover:guess")
    answer = curl(port, "settings.xml", "--interface", "127.0.0.3", login="diredover:guess")
    if status(answer) != "HTTP/1.1 403 Forbidden" or "127.0.0.3" not in answer:
        failures.append("the login block's page: %r" % answer[:300])


ADMIN_PAGES = ("action.htm", "line_login.htm?l=1", "line_sip.htm?l=1", "update.htm", "settings.htm")


def run_rights(work, phone, port, failures):
    from selenium.webdriver.common.by import By
    user, admin = "%s:%s" % (USER, USER_PASSWORD), "%s:%s" % (ADMIN, ADMIN_PASSWORD)
    for page in ADMIN_PAGES:
        if status(curl(port, page, login=user)) != "HTTP/1.1 403 Forbidden":
            failures.append("the web user opens %s" % page)
        if status(curl(port, page, login=admin)) != "HTTP/1.1 200 Ok":
            failures.append("the administrator does not open %s" % page)
    # The user's POST of the administrator's login, to the Advanced page and
    # to another of his pages, as curl sends it.
    origin = ["-H", "Origin: http://127.0.0.1:%d" % port]
    for page in ("advanced_network.htm", "prefs.htm"):
        tag = tag_of(curl(port, page, login=user))
        curl(port, page, *origin, "--data-urlencode", "web_admin_user=boss", "--data-urlencode",
             "admin_mode_password=guessed", "--data-urlencode", "admin_mode_password_confirm=guessed",
             "--data-urlencode", "SETTINGS=Save", "--data-urlencode", "hidden_tag=" + tag, login=user)
    if status(curl(port, "index.htm", login=admin)) != "HTTP/1.1 200 Ok":
        failures.append("after the web user's POSTs the administrator cannot log in")

    driver = new_browser(work, "user")
    try:
        base = "http://%s:%s@127.0.0.1:%d/" % (USER, USER_PASSWORD, port)
        driver.get(base + "index.htm")
        offered = [a.get_attribute("href") for a in driver.find_elements(By.CSS_SELECTOR, "#nav a")]
        if any(p.split("?")[0] in h for h in offered for p in ADMIN_PAGES):
            failures.append("the web user is offered the administrator's pages: %s" % offered)
        driver.get(base + "advanced_network.htm")
        admin_user = driver.find_element(By.NAME, "web_admin_user")
        if admin_user.is_enabled():
            failures.append("the administrator's login shows as a field the web user may change")
        # What the browser lets him change he saves: the phone's name.
        name = driver.find_element(By.NAME, "phone_name")
        name.clear()
        name.send_keys("Front desk")
        driver.execute_script("arguments[0].disabled = false; arguments[0].value = 'boss';", admin_user)
        driver.find_element(By.NAME, "SETTINGS").click()
        config = os.path.join(phone.root, "qeltconfig", "config.xml")
        if not wait(lambda: re.search(r"<phone_name[^>]*>Front desk<", read(config)), 10):
            failures.append("the web user's own setting was not stored")
        if re.search(r"<web_admin_user[^>]*>boss<", read(config)):
            failures.append("the web user renamed the administrator")
    finally:
        driver.quit()
    if status(curl(port, "index.htm", login=admin)) != "HTTP/1.1 200 Ok":
        failures.append("after the web user's Advanced page the administrator cannot log in")


def run_reboot(work, lid, phoneapp, failures):
    from selenium.webdriver.common.by import By
    port = free_port(socket.SOCK_STREAM)
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "qeltconfig"))
    with open(os.path.join(root, "qeltconfig", "config.xml"), "w") as f:
        f.write(config_xml(base_settings(port) + [("ntp_server", None, "127.0.0.1")]))
    shutil.copytree(os.path.join(HERE, "..", "..", "html"), os.path.join(root, "mnt", "html"))
    shutil.copytree(os.path.join(HERE, "..", "..", "xml", "gui"), os.path.join(root, "mnt", "html", "xml", "gui"))
    log_path = os.path.join(work, "run-loop.log")
    log = open(log_path, "wb")
    loop = subprocess.Popen([RUN_LOOP, lid, phoneapp], env={"PHONE_ROOT": root, "PATH": "/usr/bin:/bin"},
                            stdout=log, stderr=subprocess.STDOUT)
    driver = None

    def seen(pattern, count=1):
        return lambda: len(re.findall(pattern, read(log_path))) >= count
    try:
        if not wait(seen(r"PHONE INIT DONE processed"), 90) or \
                not wait(lambda: status(curl(port, "index.htm")) == "HTTP/1.1 200 Ok", 30):
            failures.append("the phone did not come up")
            return
        driver = new_browser(work, "reboot")
        base = "http://%s:%s@127.0.0.1:%d/" % (ADMIN, ADMIN_PASSWORD, port)
        driver.get(base + "advanced_network.htm")
        driver.find_element(By.NAME, "CONFIRM_REBOOT").click()
        wait(lambda: driver.find_elements(By.CSS_SELECTOR, "input[name=REBOOT]"), 15)
        if "Reboot the phone now?" not in page_text(driver):
            failures.append("the reboot asks no question: %r" % page_text(driver)[:300])
            return
        driver.find_element(By.CSS_SELECTOR, "input[name=REBOOT]").click()
        wait(lambda: "reboot.htm" in driver.current_url, 15)
        if "The phone restarts now" not in page_text(driver):
            failures.append("the reboot page says: %r (%s)" % (page_text(driver)[:300], driver.current_url))
            return
        if not wait(seen(r"The phone reboots: lid starts again"), 60):
            failures.append("lid did not start again after the reboot")
            return
        if not wait(seen(r"PHONE INIT DONE processed", 2), 90):
            failures.append("phoneapp did not come up again")
            return
        # The page brings the person back once the new phoneapp answers.
        if not wait(lambda: driver.current_url.endswith("/index.htm") and "registrations" in page_text(driver).lower(), 60):
            failures.append("the browser is not back on the start page: %s %r" %
                            (driver.current_url, page_text(driver)[:200]))
        if loop.poll() is not None:
            failures.append("the run script ended with the reboot (status %s)" % loop.returncode)
    finally:
        if driver is not None:
            driver.quit()
        if loop.poll() is None:
            loop.send_signal(signal.SIGTERM)
            try:
                loop.wait(60)
            except subprocess.TimeoutExpired:
                stop_process(loop, signal.SIGKILL)
        log.close()
        if failures:
            print("--- run-loop output:\n" + read(log_path)[-6000:])


def run(work, lid, phoneapp, mode):
    failures = []
    if mode == "reboot":
        run_reboot(work, lid, phoneapp, failures)
        return verdict(failures, None, 0, None)
    port = free_port(socket.SOCK_STREAM)
    settings = base_settings(port)
    if mode == "rights":
        settings += [("http_user", None, USER), ("http_pass", None, USER_PASSWORD)]
    phone = Phone(lid, phoneapp, settings, work, html=True)
    try:
        if not phone.wait_ready():
            failures.append("the phone did not come up")
        elif mode == "browser":
            run_browser(work, phone, port, failures)
        elif mode == "curl":
            run_curl(work, phone, port, failures)
        else:
            run_rights(work, phone, port, failures)
    finally:
        phone.stop()
    return verdict(failures, None, 0, phone)


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in MODES:
        print(__doc__)
        return 2
    lid, phoneapp, mode = sys.argv[1:4]
    tools = (CURL,)
    if mode != "curl":
        try:
            import selenium  # noqa: F401
        except ImportError:
            print("SKIP: python3-selenium is missing")
            return SKIP
        tools += (CHROMIUM, CHROMEDRIVER)
    return drive("web-forms-" + mode, lid, phoneapp, lambda work: run(work, lid, phoneapp, mode), tools)


if __name__ == "__main__":
    sys.exit(main())
