#!/usr/bin/python3
"""Action URLs of the real phone reaching a web server of the test's own.

The phone's identity 1 registers at a sipp registrar; the registration,
the hook switch (from the key FIFO) and an outgoing call to a sipp callee
each request their configured URL from an HTTP server on 127.0.0.1. The
"$" query values come back filled with the call's and the phone's values;
secret settings (the keyboard PIN, SIP passwords, hashes) stay empty.

Usage: action_urls.py <lid> <phoneapp>; exits 77 when a program or sipp
is missing.
"""
import os
import sys

import phone_e2e as e2e


def first(query, name):
    values = query.get(name)
    return values[0] if values else None


def url(port, path, query):
    """The setting's text: XML-escaped, since config.xml holds it."""
    return ("http://127.0.0.1:%d/%s?%s" % (port, path, query)).replace("&", "&amp;")


def check_values(failures, what, query, expected):
    for name, want in expected:
        if first(query, name) != want:
            failures.append("%s: %s is %r, not %r (%s)" % (what, name, first(query, name), want, query))


def run(lid, phoneapp, work):
    failures = []
    web = e2e.HttpRecorder()
    sip_port = e2e.free_port()
    callee_port = e2e.free_port()
    callee = e2e.Sipp("call_callee_uas.xml", work, ["-rtp_echo", "-m", "1", "-timeout", "90s", "-timeout_error"],
                      port=callee_port)
    registrar = phone = None
    secrets = "pin=$keyboard_lock_pw&up=$user_pass[1]&up2=$USER_PASS1&h=$user_hash1&at=$auth_tmp_pass[1]"
    try:
        if not callee.wait_bound():
            failures.append("the sipp callee did not start: " + callee.output())
            return 1
        extra = [
            ("speed", 2, "Bob &lt;sip:bob@127.0.0.1:%d&gt;" % callee_port),
            ("keyboard_lock_pw", None, "471147"), ("user_hash", 1, "0123abcd"), ("auth_tmp_pass", 1, "tmp-secret"),
            ("action_log_on_url", None,
             url(web.port, "logon", "id=$csta_id&ctx=$context_url&user=$user_name[1]&plain=text&none=$no_such_name&"
                 + secrets)),
            ("action_offhook_url", None, url(web.port, "offhook", "calls=$nr_ongoing_calls&who=$active_user")),
            ("action_outgoing_url", None, url(web.port, "outgoing", "remote=$remote&callid=$call-id&local=$local&"
                                              "id=$csta_id&" + secrets)),
        ]
        registrar, phone, problem = e2e.registered_phone(lid, phoneapp, work, sip_port, extra)
        if problem:
            failures.append(problem)
            return 1
        if not e2e.wait(lambda: web.got("/logon"), 20):
            failures.append("the registration requested no action URL")
        else:
            query = web.got("/logon")[0]
            check_values(failures, "log_on", query, [
                ("id", "0"), ("ctx", "alice@127.0.0.1:%d" % registrar.port), ("user", "alice"), ("plain", "text"),
                ("none", ""), ("pin", ""), ("up", ""), ("up2", ""), ("h", ""), ("at", "")])
        with open(phone.path("dev/keys"), "w") as f:
            f.write("OFFHOOK\n")
        if not e2e.wait(lambda: web.got("/offhook"), 20):
            failures.append("lifting the hook switch requested no action URL")
        else:
            check_values(failures, "offhook", web.got("/offhook")[0], [("who", "alice")])
        with open(phone.path("dev/keys"), "w") as f:
            f.write("2\nENTER\n")
        if not e2e.wait(lambda: web.got("/outgoing") and any(
                d == "recv" and f.startswith("INVITE ") for d, f, _, _ in callee.messages()), 20):
            failures.append("the outgoing call requested no action URL or sent no INVITE")
        else:
            invite = [m for d, f, m, _ in callee.messages() if d == "recv" and f.startswith("INVITE ")][0]
            query = web.got("/outgoing")[0]
            check_values(failures, "outgoing_call", query, [
                ("remote", "bob@127.0.0.1:%d" % callee_port), ("callid", e2e.header(invite, "Call-ID")),
                ("pin", ""), ("up", ""), ("up2", ""), ("h", ""), ("at", "")])
            if not first(query, "id") or not first(query, "id").isdigit():
                failures.append("outgoing_call: the call id is %r" % first(query, "id"))
        with open(phone.path("dev/keys"), "w") as f:
            f.write("ONHOOK\n")
        callee.wait(20)
        log = phone.text()
        # Secrets long enough that no port or random Call-ID holds them by chance.
        for secret in ("471147", "0123abcd", "tmp-secret"):
            if secret in "".join(str(q) for _, q in web.requests):
                failures.append("a secret reached the web server: " + secret)
        if "Sending post request http://127.0.0.1:%d/logon" % web.port not in log:
            failures.append("the request is not logged")
    finally:
        for p in (callee, phone, registrar, web):
            if p:
                p.stop()
    if failures:
        print("\n".join(failures))
        if phone:
            print(phone.tail())
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(e2e.run_driver("action_urls", run, (e2e.SIPP,)))
