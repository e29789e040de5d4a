#!/usr/bin/python3
"""The phone book's own XML file on a real phone's web server, with curl
posting the phone-book page's import form, by mode:
  import  a tbook.xml (a single entry and a person of two numbers) posted
          with the file type XML shows on the phone-book page, is stored
          and is what the tbook.xml download holds; a damaged file and a
          settings document posted the same way are refused with a 400
          page and change nothing; the download imported on a fresh phone
          gives that phone the same download, byte for byte.
  master  a stored tbook.xml whose master is marked as a member too (its
          first name "Member_Alias", as a write of that first name leaves
          it): the phone-book page shows the person with both numbers.

Usage: phone_book_xml.py <lid> <phoneapp> import|master; exits 77 when a
program, sipp or curl is missing.
"""
import os
import socket
import sys

import phone_e2e as e2e
from phone_book_screen import CURL, curl, hidden_tag, web_phone

BOOK = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<tbook e="2">\r\n'
        b'<item context="" type="vip" fav="true" mod="false" index="7">\r\n<name>Anna &amp; Co</name>\r\n'
        b'<number>100</number>\r\n<group>family</group>\r\n</item>\r\n'
        b'<item context="" type="MASTER" fav="false" mod="false" index="3">\r\n<name>Bob</name>\r\n'
        b'<number>200</number>\r\n<first_name>Bob</first_name>\r\n<last_name>Berg</last_name>\r\n</item>\r\n'
        b'<item context="" type="" fav="false" mod="false" index="4">\r\n<number>200</number>\r\n'
        b'<number_type>fixed</number_type>\r\n<first_name>Member_Alias</first_name>\r\n'
        b'<last_name>200</last_name>\r\n</item>\r\n'
        b'<item context="" type="" fav="false" mod="false" index="5">\r\n<number>201</number>\r\n'
        b'<number_type>mobile</number_type>\r\n<first_name>Member_Alias</first_name>\r\n'
        b'<last_name>200</last_name>\r\n</item>\r\n</tbook>\r\n')

# The master (index 2) written after its members, typed "MASTER" and
# marked as a member.
MARKED = (b'<?xml version="1.0" encoding="utf-8"?>\r\n<tbook e="2">\r\n'
          b'<item context="" type="" fav="false" mod="false" index="0">\r\n<number>300</number>\r\n'
          b'<first_name>Member_Alias</first_name>\r\n<last_name>300</last_name>\r\n</item>\r\n'
          b'<item context="" type="" fav="false" mod="false" index="1">\r\n<number>301</number>\r\n'
          b'<first_name>Member_Alias</first_name>\r\n<last_name>300</last_name>\r\n</item>\r\n'
          b'<item context="" type="MASTER" fav="false" mod="false" index="2">\r\n<name>Carla</name>\r\n'
          b'<number>300</number>\r\n<first_name>Member_Alias</first_name>\r\n<last_name>Cruz</last_name>\r\n'
          b'</item>\r\n</tbook>\r\n')


def post_book(base, work, name, data):
    """The import form posted with the file and the type XML, as the page
    sends it: (status, page)."""
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    tag = hidden_tag(base, "adr.htm")
    code, body = curl(["-F", "user_file=@%s;type=text/xml" % path, "-F", "file_type=xml",
                       "-F", "hidden_tag=" + tag, base + "adr.htm"])
    return code, body.decode(errors="replace")


def items(xml):
    return xml.count(b"<item ")


def rows_under(page, name, numbers):
    """Whether the page's book table shows the person's row with a row for
    each of the numbers after it."""
    at = page.find(">%s<" % name)
    return at >= 0 and all(page.find(">%s<" % n, at) > at for n in numbers)


def run_import(lid, phoneapp, work, failures):
    phone = fresh = None
    try:
        phone, base = web_phone(lid, phoneapp, work, e2e.free_port(socket.SOCK_STREAM))
        if base is None:
            failures.append("the phone's web server did not come up")
            return
        code, page = post_book(base, work, "tbook.xml", BOOK)
        if code != "200":
            failures.append("the XML import: %s %s" % (code, page[-400:]))
            return
        if ">Anna &amp; Co<" not in page:
            failures.append("the phone-book page after the import does not show Anna & Co")
        # The person of two numbers as one row with a row per number.
        if not rows_under(page, "Bob", ("200", "201")):
            failures.append("the phone-book page after the import does not show Bob with 200 and 201")
        code, xml = curl([base + "tbook.xml"])
        if code != "200" or items(xml) != 4:
            failures.append("the tbook.xml download after the import: %s %r" % (code, xml))
            return
        for want in (b'type="vip" fav="true" mod="false" index="7"', b"<name>Anna &amp; Co</name>",
                     b"<group>family</group>", b'type="MASTER" fav="false" mod="false" index="3"',
                     b"<last_name>Berg</last_name>", b"<number>201</number>\r\n<number_type>mobile</number_type>"):
            if want not in xml:
                failures.append("the download lacks %r" % want)
        stored = phone.path("qeltconfig/tbook.xml")
        if not e2e.wait(lambda: e2e.read_bytes(stored) == xml, 10):
            failures.append("the imported book was not stored: %r" % e2e.read_bytes(stored))

        # Refused whole: a damaged file, and a document that is no phone book.
        user_before = e2e.stored_setting(phone, "user_name", 1)
        for name, data, reason in (
                ("cut.xml", BOOK[:200], "it is damaged at byte"),
                ("settings.xml", b'<settings><phone-settings><user_name idx="1" perm="">mallory</user_name>'
                                 b'</phone-settings><tbook><item><number>999</number></item></tbook></settings>',
                 "it is no phone book")):
            code, page = post_book(base, work, name, data)
            if code != "400" or reason not in page or "The phone book is unchanged." not in page:
                failures.append("%s was not refused: %s %s" % (name, code, page[-400:]))
            if curl([base + "tbook.xml"])[1] != xml:
                failures.append("%s changed the phone book" % name)
        if e2e.stored_setting(phone, "user_name", 1) != user_before or "mallory" in e2e.read(
                phone.path("qeltconfig/config.xml")):
            failures.append("the settings document reached the settings")

        # The download imported on a fresh phone.
        fresh, base2 = web_phone(lid, phoneapp, work, e2e.free_port(socket.SOCK_STREAM))
        if base2 is None:
            failures.append("the fresh phone's web server did not come up")
            return
        if items(curl([base2 + "tbook.xml"])[1]) != 0:
            failures.append("the fresh phone's book is not empty")
        code, page = post_book(base2, work, "download.xml", xml)
        if code != "200":
            failures.append("the download's import on the fresh phone: %s %s" % (code, page[-400:]))
        code, again = curl([base2 + "tbook.xml"])
        if again != xml:
            failures.append("the download did not round-trip:\n%r\n%r" % (xml, again))
    finally:
        for p in (fresh, phone):
            if p:
                p.stop()
        if phone and failures:
            print(phone.tail())


def run_master(lid, phoneapp, work, failures):
    phone = None
    try:
        phone, base = web_phone(lid, phoneapp, work, e2e.free_port(socket.SOCK_STREAM),
                                files={"qeltconfig/tbook.xml": MARKED})
        if base is None:
            failures.append("the phone's web server did not come up")
            return
        code, body = curl([base + "adr.htm"])
        page = body.decode(errors="replace")
        if code != "200":
            failures.append("the phone-book page: %s" % code)
            return
        # Carla's row, then one row per number.
        if not rows_under(page, "Carla", ("300", "301")):
            failures.append("the phone-book page does not show Carla with 300 and 301:\n%s" % page[:3000])
    finally:
        if phone:
            phone.stop()
        if phone and failures:
            print(phone.tail())


def main():
    if len(sys.argv) == 4 and not os.path.exists(CURL):
        print("SKIP: curl is missing")
        return 77
    return e2e.run_modes("phone-book-xml", {"import": run_import, "master": run_master}, __doc__)


if __name__ == "__main__":
    sys.exit(main())
