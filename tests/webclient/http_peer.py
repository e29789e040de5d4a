#!/usr/bin/env python3
"""The HTTP server the web-client tests talk to: Python's http.server on
127.0.0.1 with a few resources of the kinds provisioning servers have
(plain, chunked and unframed bodies, redirects, Basic and Digest, cookies)
and an XCAP document store with ETags (RFC 4825: GET, PUT with If-Match).

With "--tls CERT KEY" it speaks HTTPS (TLS 1.0 and up, every cipher).
Prints "PORT <n>" once it listens; ends on SIGTERM or when stdin closes.
"""

import hashlib
import os
import re
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

USER = "alice"
PASSWORD = "s3cret"
DIGEST_REALM = "Phone PBX"
NONCE = "dcd98b7102dd2f0e8b11d0f600bfb0c093"
XCAP_PREFIX = "/services/resource-lists/users/"
XCAP_PASSWORD = "xcap-pw"

xcap_docs = {}  # path -> (etag, body)
xcap_puts = []  # (path, if_match, status)
xcap_lock = threading.Lock()
etag_counter = [0]


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_params(header):
    params = {}
    for m in re.finditer(r'(\w+)=("([^"]*)"|[^,]*)', header):
        params[m.group(1)] = m.group(3) if m.group(3) is not None else m.group(2)
    return params


def digest_ok(handler, user, password, qop):
    auth = handler.headers.get("Authorization", "")
    if not auth.startswith("Digest "):
        return False
    p = digest_params(auth[7:])
    if p.get("username") != user or p.get("realm") != DIGEST_REALM or p.get("nonce") != NONCE:
        return False
    if p.get("uri") != handler.path:
        return False
    ha1 = md5(f"{user}:{DIGEST_REALM}:{password}")
    ha2 = md5(f"{handler.command}:{p.get('uri')}")
    if qop:
        if p.get("qop") != "auth" or p.get("nc") != "00000001" or not p.get("cnonce"):
            return False
        expected = md5(f"{ha1}:{NONCE}:{p['nc']}:{p['cnonce']}:auth:{ha2}")
    else:
        if "qop" in p or "cnonce" in p:
            return False
        expected = md5(f"{ha1}:{NONCE}:{ha2}")
    return p.get("response") == expected


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def body_in(self):
        n = int(self.headers.get("Content-Length", "0") or 0)
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(n) if n > 0 else b""

    def reply(self, code, body=b"", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def request_echo(self, body):
        text = self.requestline + "\r\n"
        for k, v in self.headers.items():
            text += f"{k}: {v}\r\n"
        return text + "\r\n" + body.decode(errors="replace")

    def handle_any(self):
        body = self.body_in()
        path = self.path
        if path.startswith(XCAP_PREFIX):
            return self.xcap(body)
        if path == "/plain":
            return self.reply(200, "hello world", [("Content-Type", "text/plain")])
        if path.startswith("/echo"):
            return self.reply(200, self.request_echo(body))
        if path == "/no-location":
            return self.reply(302, "moved nowhere")
        if path == "/close":
            return self.reply(200, "bye", [("Connection", "close")])
        if path == "/conn":
            return self.reply(200, str(self.client_address[1]))
        if path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece, ext in ((b"hello ", ";name=value"), (b"chunked ", ""), (b"world", "")):
                self.wfile.write(b"%x%s\r\n%s\r\n" % (len(piece), ext.encode(), piece))
                self.wfile.flush()
                time.sleep(0.02)
            self.wfile.write(b"0\r\nX-Trailer: t\r\n\r\n")
            return
        if path == "/noclen":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"read to the end")
            self.close_connection = True
            return
        m = re.match(r"^/redirect/(\d+)$", path)
        if m:
            n = int(m.group(1))
            host = self.headers.get("Host")
            target = f"http://{host}/redirect/{n - 1}" if n > 0 else f"http://{host}/plain"
            return self.reply(302, "moved", [("Location", target)])
        m = re.match(r"^/to-http/(\d+)$", path)
        if m:
            return self.reply(302, "moved", [("Location", f"http://127.0.0.1:{m.group(1)}/plain")])
        if path == "/redirect-away":
            port = self.server.server_address[1]
            return self.reply(302, "moved", [("Location", f"http://127.0.0.1:{port}/digest")])
        if path == "/basic":
            import base64
            good = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
            if self.headers.get("Authorization") == good:
                return self.reply(200, "basic ok")
            return self.reply(401, "", [("WWW-Authenticate", 'Basic realm="phone"')])
        if path in ("/digest", "/digest-noqop", "/digest-post"):
            qop = path != "/digest-noqop"
            if digest_ok(self, USER, PASSWORD, qop):
                return self.reply(200, "digest ok " + self.request_echo(body))
            challenge = f'Digest realm="{DIGEST_REALM}", nonce="{NONCE}", algorithm=MD5'
            if qop:
                challenge += ', qop="auth,auth-int", opaque="5ccc069c403ebaf9f0171e9517f40e41"'
            return self.reply(401, "", [("WWW-Authenticate", challenge)])
        if path == "/cookies/set":
            self.send_response(200)
            self.send_header("Set-Cookie", "sid=abc123; Path=/cookies")
            self.send_header("Set-Cookie", "theme=dark; Path=/cookies; Max-Age=3600")
            self.send_header("Set-Cookie", "elsewhere=1; Path=/other")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
            return
        if path == "/cookies/show":
            return self.reply(200, self.headers.get("Cookie", ""))
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(5)
            return
        m = re.match(r"^/wav(-cut)?/(\d+)$", path)
        if m:
            return self.wav(int(m.group(2)), m.group(1) is not None)
        if path == "/huge":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.close_connection = True
            return
        return self.reply(404, "not found")

    def wav(self, n, cut):
        """A RIFF/WAVE file of n bytes of samples (bytes 0, 1, 2, ... 255, 0,
        ...), sent in pieces of 7 and then 16381 bytes (so they end inside
        the header and inside samples); cut: only half of it, then the
        close."""
        import struct
        fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16)
        head = b"RIFF" + struct.pack("<I", 4 + len(fmt) + 8 + n) + b"WAVE" + fmt + b"data" + struct.pack("<I", n)
        body = head + bytes(i & 0xff for i in range(n))
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        sent = len(body) // 2 if cut else len(body)
        at = 0
        while at < sent:
            end = min(at + (7 if at == 0 else 16381), sent)
            self.wfile.write(body[at:end])
            self.wfile.flush()
            at = end
        self.close_connection = True

    def xcap(self, body):
        user = self.path[len(XCAP_PREFIX):].split("/")[0]
        from urllib.parse import unquote
        if not digest_ok(self, unquote(user), XCAP_PASSWORD, True):
            challenge = f'Digest realm="{DIGEST_REALM}", nonce="{NONCE}", qop="auth"'
            return self.reply(401, "", [("WWW-Authenticate", challenge)])
        with xcap_lock:
            current = xcap_docs.get(self.path)
            if self.command == "GET":
                if current is None:
                    return self.reply(404, "no document")
                return self.reply(200, current[1],
                                  [("ETag", current[0]), ("Content-Type", "application/resource-lists+xml")])
            if self.command == "PUT":
                if_match = self.headers.get("If-Match")
                if current is not None and if_match not in ("*", current[0]):
                    xcap_puts.append((self.path, if_match, 412))
                    return self.reply(412, "etag mismatch")
                etag_counter[0] += 1
                etag = f'"e{etag_counter[0]}"'
                xcap_docs[self.path] = (etag, body)
                status = 201 if current is None else 200
                xcap_puts.append((self.path, if_match, status))
                return self.reply(status, "", [("ETag", etag)])
        return self.reply(405, "")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) >= 4 and sys.argv[1] == "--tls":
        import ssl
        import warnings
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.set_ciphers("ALL:@SECLEVEL=0")
        ctx.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    # Test hooks on stdin: "DOC <path> <etag> <body>" stores an XCAP
    # document (one line); "PUTS" prints the PUTs seen so far; "GETDOC
    # <path>" prints the stored ETag and the body in hex.
    print(f"PORT {server.server_address[1]}", flush=True)
    signal.signal(signal.SIGTERM, lambda *a: os._exit(0))

    def commands():
        for line in sys.stdin:
            words = line.rstrip("\n").split(" ", 3)
            if words[0] == "DOC" and len(words) == 4:
                with xcap_lock:
                    xcap_docs[words[1]] = (words[2], words[3].encode())
                print("OK", flush=True)
            elif words[0] == "PUTS":
                with xcap_lock:
                    for p, m, s in xcap_puts:
                        print(f"PUT {s} {m} {p}", flush=True)
                    print("END", flush=True)
            elif words[0] == "GETDOC" and len(words) >= 2:
                with xcap_lock:
                    d = xcap_docs.get(words[1])
                    print(("DOC " + d[0] + " " + d[1].hex()) if d else "NODOC", flush=True)
        os._exit(0)

    threading.Thread(target=commands, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
