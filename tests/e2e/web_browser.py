#!/usr/bin/env python3
"""A real browser on the web interface: headless Chromium driven by
Selenium logs in to a real phone (lid starting phoneapp in host mode),
reads the status page, changes settings on the preferences page and finds
them stored in config.xml. Screenshots of the status and settings pages
are read back with tesseract for their main texts.

usage: web_browser.py LID PHONEAPP
"""
import os
import re
import shutil
import socket
import subprocess
import sys

from phone_e2e import SKIP, Phone, drive, free_port, read, wait

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
TESSERACT = "/usr/bin/tesseract"
USER, PASSWORD = "anna", "browser-pass"


def words(text):
    return " ".join(text.split()).lower()


def ocr(png):
    # One thread: tesseract's OpenMP threads spin for minutes on a loaded machine.
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    out = subprocess.run([TESSERACT, png, "stdout"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    return words(out.stdout.decode(errors="replace"))


def browser(work, size="1100,1000", scale=2):
    """Headless Chromium with a fresh profile under `work`, its window
    `size` ("width,height") at device scale factor `scale`."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--window-size=" + size,
                "--force-device-scale-factor=%d" % scale, "--user-data-dir=" + os.path.join(work, "chrome")):
        options.add_argument(arg)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def run(work, lid, phoneapp):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
    port = free_port(socket.SOCK_STREAM)
    settings = [("http_port", None, port), ("https_port", None, free_port(socket.SOCK_STREAM)),
                ("http_user", None, USER), ("http_pass", None, PASSWORD), ("network_id_port", None, free_port()),
                ("ignore_security_warning", None, "on")]
    phone = Phone(lid, phoneapp, settings, work, html=True)
    failures = []
    driver = None
    config = os.path.join(phone.root, "qeltconfig", "config.xml")
    try:
        if not phone.wait_ready():
            print("FAIL: the phone did not come up")
            print(phone.tail())
            return 1
        driver = browser(work)
        driver.set_page_load_timeout(20)
        base = "http://127.0.0.1:%d/" % port
        # The browser answers the server's challenge with the credentials.
        driver.get("http://%s:%s@127.0.0.1:%d/index.htm" % (USER, PASSWORD, port))
        body = words(driver.find_element(By.TAG_NAME, "body").text)
        if "qelt456-sip" not in body or "registrations" not in body:
            failures.append("home page after login: %r" % body[:300])

        pages = (("info.htm", ("system information", "phone type", "uptime")),
                 ("prefs.htm", ("preferences", "tone scheme", "call forwarding")))
        for name, texts in pages:
            driver.get(base + name)
            shot = os.path.join(work, name.replace(".htm", ".png"))
            # The page's own part, without the navigation beside it.
            driver.find_element(By.ID, "main").screenshot(shot)
            seen = ocr(shot)
            for t in texts:
                if t not in seen:
                    failures.append("%s screenshot lacks %r (read: %r)" % (name, t, seen[:300]))

        # Change two settings on the preferences page and save.
        driver.get(base + "prefs.htm")
        field = driver.find_element(By.NAME, "redirect_number")
        field.clear()
        field.send_keys("4711")
        Select(driver.find_element(By.NAME, "tone_scheme")).select_by_value("GER")
        driver.find_element(By.NAME, "SETTINGS").click()
        stored = wait(lambda: re.search(r"<redirect_number[^>]*>4711<", read(config)) is not None, 10)
        if not stored:
            failures.append("redirect_number not stored in config.xml")
        if not re.search(r"<tone_scheme[^>]*>GER<", read(config)):
            failures.append("tone_scheme not stored in config.xml")
        driver.get(base + "prefs.htm")
        if driver.find_element(By.NAME, "redirect_number").get_attribute("value") != "4711":
            failures.append("the page does not show the stored value")
        if Select(driver.find_element(By.NAME, "tone_scheme")).first_selected_option.get_attribute("value") != "GER":
            failures.append("the tone scheme is not selected")

        # Upload a phone book through the import form: the preview shows
        # its rows with a column selector per column.
        book = os.path.join(work, "book.csv")
        with open(book, "w") as f:
            f.write('name,number\r\n"Lee, Ann",123\r\n<b>Bob</b>,456\r\n')
        driver.get(base + "adr.htm")
        driver.find_element(By.ID, "user_file").send_keys(book)
        Select(driver.find_element(By.ID, "file_type")).select_by_value("csv")
        driver.find_element(By.ID, "first_line").click()
        driver.find_element(By.NAME, "IMPORT_PREVIEW").click()
        wait(lambda: driver.find_elements(By.NAME, "field1"), 10)
        preview = driver.find_element(By.ID, "import_preview").text
        if "Lee, Ann" not in preview or "<b>Bob</b>" not in preview:
            failures.append("import preview: %r" % preview[:300])
        selectors = driver.find_elements(By.CSS_SELECTOR, "#import_preview select")
        if [Select(e).first_selected_option.get_attribute("value") for e in selectors] != ["name", "number"]:
            failures.append("import preview selectors: %d" % len(selectors))
    finally:
        if driver is not None:
            driver.quit()
        phone.stop()
    if failures:
        print("FAIL: " + "; ".join(failures))
        print(phone.tail())
        return 1
    print("PASS")
    return 0


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2]
    try:
        import selenium  # noqa: F401
    except ImportError:
        print("SKIP: python3-selenium is missing")
        return SKIP
    return drive("browser", lid, phoneapp, lambda work: run(work, lid, phoneapp), (CHROMIUM, CHROMEDRIVER, TESSERACT))


if __name__ == "__main__":
    sys.exit(main())
