#!/usr/bin/env python3
"""A provisioning server for the end-to-end tests: Python's http.server
serving the files of one folder, every one behind Digest authentication
(MD5, qop=auth). Each request is written to the log file as
"<method> <path> <auth>" with auth "none", "ok" or "bad".

Usage: provisioning_http.py ADDRESS PORT FOLDER USER PASSWORD LOG
Ends on SIGTERM.
"""
import hashlib
import os
import re
import signal
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REALM = "provisioning"
NONCE = "5f2b1c0e9d8a7b6c5d4e3f2a1b0c9d8e"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def params_of(header):
    out = {}
    for m in re.finditer(r'(\w+)=("([^"]*)"|[^,]*)', header):
        out[m.group(1)] = m.group(3) if m.group(3) is not None else m.group(2).strip()
    return out


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def note(self, auth):
        with open(self.server.log_path, "a") as f:
            f.write("%s %s %s\n" % (self.command, self.path, auth))

    def authorized(self):
        header = self.headers.get("Authorization", "")
        if not header.startswith("Digest "):
            return "none"
        p = params_of(header[7:])
        if p.get("username") != self.server.user or p.get("realm") != REALM or p.get("nonce") != NONCE:
            return "bad"
        ha1 = md5("%s:%s:%s" % (self.server.user, REALM, self.server.password))
        ha2 = md5("%s:%s" % (self.command, p.get("uri", "")))
        if p.get("qop") == "auth":
            expected = md5(":".join([ha1, NONCE, p.get("nc", ""), p.get("cnonce", ""), "auth", ha2]))
        else:
            expected = md5("%s:%s:%s" % (ha1, NONCE, ha2))
        return "ok" if p.get("response") == expected else "bad"

    def do_GET(self):
        auth = self.authorized()
        self.note(auth)
        if auth != "ok":
            body = b"authorization required"
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' %
                             (REALM, NONCE))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        name = os.path.basename(self.path.split("?")[0])
        path = os.path.join(self.server.folder, name)
        if not name or not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    address, port, folder, user, password, log_path = sys.argv[1:7]
    server = ThreadingHTTPServer((address, int(port)), Handler)
    server.folder, server.user, server.password, server.log_path = folder, user, password, log_path
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    server.serve_forever()


if __name__ == "__main__":
    main()
