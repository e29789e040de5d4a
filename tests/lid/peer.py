#!/usr/bin/python3
"""Peers for lid's tunnel tests, on 127.0.0.1 only.

udp-echo: answers each datagram with "echo:" and the datagram.
tcp-echo: accepts one connection and answers each read with "echo:" and it.
tcp-send PORT TEXT: connects to PORT, sends TEXT, prints what comes back.
The first line printed is the port the peer uses.
"""
import socket
import sys

mode = sys.argv[1]
if mode == "udp-echo":
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    print(s.getsockname()[1], flush=True)
    while True:
        data, addr = s.recvfrom(65536)
        s.sendto(b"echo:" + data, addr)
elif mode == "tcp-echo":
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(1)
    print(s.getsockname()[1], flush=True)
    c, _ = s.accept()
    while True:
        data = c.recv(65536)
        if not data:
            break
        c.sendall(b"echo:" + data)
elif mode == "tcp-send":
    c = socket.create_connection(("127.0.0.1", int(sys.argv[2])))
    print(c.getsockname()[1], flush=True)
    c.sendall(sys.argv[3].encode())
    c.settimeout(5)
    try:
        data = c.recv(65536)
        print(data.decode(errors="replace"), flush=True)
    except OSError:
        pass
    c.close()
