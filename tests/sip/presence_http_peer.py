#!/usr/bin/env python3
"""A presence server over HTTP for the tests: prints its port, then writes
each request (line, headers, body) to the file given and answers 200."""
import http.server
import sys

OUT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(OUT + ".part", "wb") as f:
            f.write(f"{self.command} {self.path}\n".encode())
            for k, v in self.headers.items():
                f.write(f"{k}: {v}\n".encode())
            f.write(b"\n" + body)
        import os
        os.replace(OUT + ".part", OUT)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(f"PORT {server.server_address[1]}", flush=True)
server.serve_forever()
