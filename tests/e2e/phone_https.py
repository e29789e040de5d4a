#!/usr/bin/python3
"""The real phone's web interface over HTTPS, with its default TLS
credentials.

curl (TLS 1.0 only, OpenSSL security level 0) fetches a page over HTTPS;
openssl s_client -reconnect connects six times and resumes the first
session five times; the plain HTTP port serves the same page. Files too
large to be held whole go out in blocks: curl takes two of them, one a
whole number of blocks long and one not, on one connection, with AES-128
and AES-256, and each arrives byte for byte.

Usage: phone_https.py <lid> <phoneapp>; exits 77 when a program, curl or
openssl is missing.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

import phone_e2e as e2e

CURL = "/usr/bin/curl"
OPENSSL = "/usr/bin/openssl"
PAGE = "<html><body>phone page over tls</body></html>\n"
BLOCK = 64 * 1024  # what the web server reads and seals at a time
STREAMED = {"whole.pcap": 5 * BLOCK, "odd.pcap": 3 * BLOCK + 12345}


def curl(url, extra=()):
    cmd = [CURL, "-s", "-k", "-v", "--max-time", "20", "--tlsv1.0", "--tls-max", "1.0", "--ciphers",
           "DEFAULT:@SECLEVEL=0", url] + list(extra)
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def run(lid, phoneapp, work):
    failures = []
    http_port = e2e.free_port(socket.SOCK_STREAM)
    https_port = e2e.free_port(socket.SOCK_STREAM)
    phone = e2e.Phone(lid, phoneapp, [
        ("network_id_port", None, e2e.free_port()), ("http_port", None, http_port),
        ("https_port", None, https_port), ("webserver_type", None, "http_https"),
    ], work)
    try:
        html = os.path.join(phone.root, "mnt", "html")
        os.makedirs(html, exist_ok=True)
        with open(os.path.join(html, "index.htm"), "w") as f:
            f.write(PAGE)
        streamed = {}
        for name, size in STREAMED.items():
            streamed[name] = os.urandom(size)
            with open(os.path.join(html, name), "wb") as f:
                f.write(streamed[name])
        if not phone.wait_ready():
            print("FAIL: phoneapp did not come up\n" + phone.tail())
            return 1
        reachable = e2e.wait(lambda: curl("https://127.0.0.1:%d/index.htm" % https_port).returncode == 0, 20, 0.5)
        got = curl("https://127.0.0.1:%d/index.htm" % https_port)
        body = got.stdout.decode(errors="replace")
        trace = got.stderr.decode(errors="replace")
        if not reachable or "phone page over tls" not in body:
            failures.append("curl over HTTPS got %r (exit %d): %s" % (body[:200], got.returncode, trace[-1500:]))
        if not re.search(r"SSL connection using TLSv1 / AES(128|256)-SHA", trace):
            failures.append("curl did not report a TLS 1.0 connection: %s" % trace[-1500:])
        if "CN=qelt phone" not in trace:
            failures.append("the default certificate was not presented: %s" % trace[-1500:])
        plain = subprocess.run([CURL, "-s", "--max-time", "20", "http://127.0.0.1:%d/index.htm" % http_port],
                               stdout=subprocess.PIPE, timeout=60).stdout.decode(errors="replace")
        if "phone page over tls" not in plain:
            failures.append("plain HTTP got %r" % plain[:200])

        for cipher in ("AES128-SHA", "AES256-SHA"):
            names = sorted(streamed)
            args = []
            for name in names:
                args += ["https://127.0.0.1:%d/%s" % (https_port, name), "-o", os.path.join(work, cipher + name)]
            got = subprocess.run([CURL, "-s", "-k", "-v", "--max-time", "30", "--tlsv1.0", "--tls-max", "1.0",
                                  "--ciphers", cipher + ":@SECLEVEL=0"] + args, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=60)
            trace = got.stderr.decode(errors="replace")
            if "Re-using existing connection" not in trace and "Reusing existing" not in trace:
                failures.append("curl did not take both files on one connection (%s): %s" % (cipher, trace[-800:]))
            for name in names:
                path = os.path.join(work, cipher + name)
                data = open(path, "rb").read() if os.path.exists(path) else b""
                if data != streamed[name]:
                    failures.append("%s over %s: %d of %d bytes, %s" % (
                        name, cipher, len(data), len(streamed[name]),
                        "same" if streamed[name].startswith(data) else "differing"))

        request = b"GET /index.htm HTTP/1.0\r\n\r\n"
        sc = subprocess.run([OPENSSL, "s_client", "-tls1", "-cipher", "DEFAULT:@SECLEVEL=0", "-reconnect", "-ign_eof",
                             "-connect", "127.0.0.1:%d" % https_port], input=request, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=60)
        out = sc.stdout.decode(errors="replace")
        if out.count("New, ") != 1 or out.count("Reused, ") != 5:
            failures.append("s_client -reconnect: %d new, %d reused sessions: %s" %
                            (out.count("New, "), out.count("Reused, "), out[-2000:]))
        if "phone page over tls" not in out:
            failures.append("s_client did not get the page after resuming: %s" % out[-1500:])
        if re.search(r"TLS: fatal alert", phone.text()):
            failures.append("the phone logged a TLS failure")
    finally:
        phone.stop()
    if failures:
        print("FAIL: " + "; ".join(failures))
        print(phone.tail())
        return 1
    print("PASS")
    return 0


def main():
    lid, phoneapp = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    missing = e2e.check_programs(lid, phoneapp, (CURL, OPENSSL))
    if missing:
        print("SKIP: " + missing)
        return e2e.SKIP
    work = tempfile.mkdtemp(prefix="e2e-https-")
    try:
        return run(lid, phoneapp, work)
    finally:
        if os.environ.get("E2E_KEEP"):
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
