"""Shared pieces of the end-to-end drivers.

A `Phone` is a real lid that starts a real phoneapp in host mode under a
fresh temporary PHONE_ROOT with a given config.xml; `Sipp` runs sip-tester
with a scenario on 127.0.0.1; `Capture` records loopback traffic with
tshark and reads back what the phone sent. Everything started here is
stopped by the owner's stop() (the drivers call it in `finally`).
"""
import errno
import fcntl
import http.server
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SIPP = "/usr/bin/sipp"
TSHARK = "/usr/bin/tshark"
# The language files a fresh phone has in flash (html/lang/).
LANGUAGE_FILES = ("gui_lang_English.xml", "web_lang_English.xml")


# Log lines that tell how lid and phoneapp came up and stayed connected.
LIFE_EVENTS = re.compile(r"Starting up$|INIT DONE|LPCP:|Opening TCP socket|Could not (bind|listen)|"
                         r"ETH STATUS|phoneapp (exited|started)|Connect host|tunnel sockets closed")


# Ports handed out by this process: a later pick never reuses one, so two
# peers of one test never share a port before either has bound it.
HANDED_OUT = set()


def free_port(kind=socket.SOCK_DGRAM):
    """A port the kernel hands out for 127.0.0.1 (UDP by default), not
    handed out before by this process."""
    while True:
        s = socket.socket(socket.AF_INET, kind)
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
        if port not in HANDED_OUT:
            HANDED_OUT.add(port)
            return port


def ephemeral_low():
    """The first port of the kernel's ephemeral range (ports bound to 0 come from it)."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


MEDIA_DRAW = random.Random(os.getpid() ^ time.time_ns())


def media_port_block():
    """The first of four free UDP ports in a row, even: sipp's RTP echo
    binds its -mp port and the three after it, and exits when one is
    taken. Drawn below the ephemeral range, since a port of that range
    that is free when checked can go to any other socket before sipp
    binds it."""
    slots = (ephemeral_low() - 4 - 10000) // 2
    for _ in range(200 if slots > 0 else 0):
        first = 10000 + 2 * MEDIA_DRAW.randrange(slots)
        block = range(first, first + 4)
        if not any(p in HANDED_OUT for p in block) and not any(udp_port_taken(p) for p in block):
            HANDED_OUT.update(block)
            return first
    while True:
        port = free_port()
        first = port & ~1
        block = range(first, first + 4)
        if first >= 1024 and not any(p in HANDED_OUT for p in block if p != port) and \
                not any(udp_port_taken(p) for p in block):
            HANDED_OUT.update(block)
            return first


def wait(predicate, seconds, step=0.1):
    end = time.time() + seconds
    while True:
        if predicate():
            return True
        if time.time() >= end:
            return False
        time.sleep(step)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")
    except OSError:
        return ""


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def processes_under(root):
    """Processes running under this phone root (lid passes PHONE_ROOT on)."""
    mark = ("PHONE_ROOT=%s" % root).encode()
    return [int(p) for p in os.listdir("/proc") if p.isdigit() and
            mark in read_bytes("/proc/%s/environ" % p).split(b"\0")]


def udp_port_taken(port):
    """Whether some socket is bound to the UDP port (from /proc/net/udp)."""
    for line in read("/proc/net/udp").splitlines()[1:]:
        fields = line.split()
        if len(fields) > 1 and int(fields[1].split(":")[1], 16) == port:
            return True
    return False


def tcp_port_listening(port):
    """Whether some socket listens on the TCP port (from /proc/net/tcp)."""
    for line in read("/proc/net/tcp").splitlines()[1:]:
        fields = line.split()
        if len(fields) > 3 and fields[3] == "0A" and int(fields[1].split(":")[1], 16) == port:
            return True
    return False


def children(pid):
    out = []
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            out += [int(c) for c in read("/proc/%d/task/%s/children" % (pid, tid)).split()]
    except OSError:
        pass
    return out


def stop_process(proc, sig=signal.SIGTERM, seconds=5):
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.send_signal(sig)
        proc.wait(seconds)
    except (subprocess.TimeoutExpired, OSError):
        proc.kill()
        proc.wait()


def options_answer_seconds(sip_port, seconds):
    """Seconds until the phone on `sip_port` gives a final answer to an
    OPTIONS sent from 127.0.0.1; None when none came within `seconds`."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        tag = "%d%d" % (port, int(time.time() * 1000))
        request = ("OPTIONS sip:alice@127.0.0.1:{p} SIP/2.0\r\n"
                   "Via: SIP/2.0/UDP 127.0.0.1:{l};branch=z9hG4bK{t};rport\r\n"
                   "Max-Forwards: 70\r\n"
                   "From: <sip:probe@127.0.0.1:{l}>;tag={t}\r\n"
                   "To: <sip:alice@127.0.0.1:{p}>\r\n"
                   "Call-ID: probe-{t}@127.0.0.1\r\n"
                   "CSeq: 1 OPTIONS\r\n"
                   "Contact: <sip:probe@127.0.0.1:{l}>\r\n"
                   "Accept: application/sdp\r\n"
                   "Content-Length: 0\r\n\r\n").format(p=sip_port, l=port, t=tag)
        started = time.monotonic()
        s.sendto(request.encode(), ("127.0.0.1", sip_port))
        while True:
            left = seconds - (time.monotonic() - started)
            if left <= 0:
                return None
            s.settimeout(left)
            try:
                data = s.recv(65535)
            except socket.timeout:
                return None
            if data.startswith(b"SIP/2.0 ") and not data.startswith(b"SIP/2.0 1"):
                return time.monotonic() - started
    finally:
        s.close()


class HttpRecorder:
    """An HTTP server on a kernel-chosen loopback port that answers 200 to
    every GET, with the body `pages` holds for the path or "ok", and keeps
    the parsed queries by path (`requests`: (path, query) pairs), each
    request's Accept header (`accepts`) and its arrival time (`times`,
    time.monotonic()). With `answer`, answer(path, n) gives the status and
    body for the n-th request (from 1) instead."""

    def __init__(self, pages=None, answer=None):
        self.lock = threading.Lock()
        self.requests = []
        self.accepts = []
        self.times = []
        self.pages = dict(pages or {})
        recorder = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                with recorder.lock:
                    recorder.requests.append((url.path, urllib.parse.parse_qs(url.query, keep_blank_values=True)))
                    recorder.accepts.append(self.headers.get("Accept"))
                    recorder.times.append(time.monotonic())
                    count = len(recorder.requests)
                    body = recorder.pages.get(url.path, b"ok")
                status = 200
                if answer:
                    status, body = answer(url.path, count)
                self.send_response(status)
                self.send_header("Content-Type", "text/xml" if url.path.endswith(".xml") else "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def got(self, path):
        with self.lock:
            return [q for p, q in self.requests if p == path]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def press_key(phone, key, seconds=30):
    """One key name into the phone's key FIFO; an error when lid has not
    held the FIFO open within `seconds` (never a hang)."""
    end = time.time() + seconds
    while True:
        try:
            fd = os.open(phone.path("dev/keys"), os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno != errno.ENXIO or time.time() > end:
                raise
            time.sleep(0.1)
    try:
        os.write(fd, (key + "\n").encode())
    finally:
        os.close(fd)


def display_picture(phone):
    """The phone's display as its PBM bytes (empty before the first one)."""
    return read_bytes(phone.path("tmp/display.pbm"))


def settled_display(phone, seconds=15, quiet=1.5):
    """The display once it has not changed for `quiet` seconds; None when
    it did not settle within `seconds`."""
    state = {"last": None, "since": 0.0}

    def still():
        now = display_picture(phone)
        if not now or now != state["last"]:
            state["last"], state["since"] = now, time.time()
            return False
        return time.time() - state["since"] >= quiet
    return state["last"] if wait(still, seconds, 0.1) else None


def config_xml(settings, extra=""):
    """A config.xml of phone settings: (name, index or None, value) rows,
    and `extra` sections (a phone book, say) after them."""
    rows = []
    # Plug-and-play would hold the start-up for a provisioning server the
    # tests do not run; a test that wants it sets pnp_config itself.
    if not any(name == "pnp_config" for name, _, _ in settings):
        settings = [("pnp_config", None, "off")] + list(settings)
    # Without an identity the logon wizard would hold the phone on its
    # logon page; a test of the wizard sets logon_wizard itself.
    if not any(name == "logon_wizard" for name, _, _ in settings):
        settings = [("logon_wizard", None, "off")] + list(settings)
    # An over-long selected line of a list starts to scroll once the list
    # has been drawn a few times, which a loaded machine may do before a
    # test has looked at it: the line stands still unless a test wants it
    # to scroll.
    if not any(name == "scroll_text_wait_multiplier" for name, _, _ in settings):
        settings = [("scroll_text_wait_multiplier", None, 100000)] + list(settings)
    for name, idx, value in settings:
        attr = ' idx="%d"' % idx if idx is not None else ""
        rows.append('<%s%s perm="">%s</%s>' % (name, attr, value, name))
    return '<settings><phone-settings e="2">\n%s\n</phone-settings>%s</settings>\n' % ("\n".join(rows), extra)


def check_programs(lid, phoneapp, tools=(SIPP,)):
    """None when everything needed is there, else the reason to skip."""
    if not lid or not os.access(lid, os.X_OK):
        return "lid is not built"
    if not phoneapp or not os.access(phoneapp, os.X_OK):
        return "phoneapp is not built"
    for tool in tools:
        if not os.access(tool, os.X_OK):
            return "%s is not installed" % tool
    return None


class LpcpTap:
    """Sits on the LPCP link between lid and phoneapp, passes every message
    on and can put a message of lid's into the stream between two of its
    messages (used for requests lid only sends on events a host lacks)."""

    def __init__(self, listen_port, phone_port):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", listen_port))
        self.listener.listen(1)
        self.phone_port = phone_port
        self.lock = threading.Lock()
        self.to_phone = None
        self.injected = set()
        # Every message phoneapp sent to lid, in order (raw bytes).
        self.sent = []
        self.stopped = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        self.listener.settimeout(0.5)
        while not self.stopped:
            try:
                lid_side, _ = self.listener.accept()
            except OSError:
                continue
            phone_side = None
            end = time.time() + 30
            while not self.stopped and time.time() < end:
                try:
                    phone_side = socket.create_connection(("127.0.0.1", self.phone_port), 1)
                    break
                except OSError:
                    time.sleep(0.2)
            if phone_side is None:
                lid_side.close()
                continue
            lid_side.settimeout(None)
            phone_side.settimeout(None)
            with self.lock:
                self.to_phone = phone_side
            up = threading.Thread(target=self._pump, args=(lid_side, phone_side, True), daemon=True)
            up.start()
            self._pump(phone_side, lid_side, False)
            up.join(2)
            with self.lock:
                self.to_phone = None

    @staticmethod
    def _split(buffer):
        """Whole LPCP messages at the front of the buffer, and the rest."""
        out = []
        while b"\r\n\r\n" in buffer:
            head, rest = buffer.split(b"\r\n\r\n", 1)
            m = re.search(rb"(?im)^content-length:\s*(\d+)", head)
            length = int(m.group(1)) if m else 0
            if len(rest) < length:
                break
            out.append(head + b"\r\n\r\n" + rest[:length])
            buffer = rest[length:]
        return out, buffer

    def _pump(self, src, dst, from_lid):
        buffer = b""
        try:
            while not self.stopped:
                data = src.recv(65536)
                if not data:
                    break
                buffer += data
                messages, buffer = self._split(buffer)
                for m in messages:
                    cseq = re.search(rb"(?im)^cseq:\s*(\d+)", m)
                    # Answers to what the tap put in stay off lid's side.
                    if not from_lid and cseq and m.startswith(b"LPCP/") and int(cseq.group(1)) in self.injected:
                        continue
                    with self.lock:
                        if not from_lid:
                            self.sent.append(m)
                        dst.sendall(m)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def inject(self, words, cseq=99000, headers=""):
        """Sends "<words> LPCP/1.1" (with `headers`, lines ending in CRLF)
        as if lid sent it; False when no link."""
        with self.lock:
            if self.to_phone is None:
                return False
            self.injected.add(cseq)
            self.to_phone.sendall(("%s LPCP/1.1\r\n%sCSeq: %d\r\n\r\n" % (words, headers, cseq)).encode())
            return True

    def sent_messages(self):
        """What phoneapp sent to lid so far: (request words, headers dict,
        body bytes) in order."""
        with self.lock:
            raw = list(self.sent)
        out = []
        for m in raw:
            head, body = m.split(b"\r\n\r\n", 1)
            lines = head.decode(errors="replace").split("\r\n")
            words = lines[0].rsplit(" LPCP/", 1)[0]
            headers = {}
            for line in lines[1:]:
                if ":" in line:
                    name, value = line.split(":", 1)
                    headers[name.strip().lower()] = value.strip()
            out.append((words, headers, body))
        return out

    def stop(self):
        self.stopped = True
        try:
            self.listener.close()
        except OSError:
            pass


class Phone:
    """lid starting phoneapp under a fresh PHONE_ROOT with `settings`
    (rows for config_xml). With tap=True the LPCP link runs through an
    LpcpTap (self.tap). `prefix` runs lid through a command (such as
    ip netns exec), `env` adds to its environment."""

    def path(self, rel):
        return os.path.join(self.root, rel)

    def __init__(self, lid, phoneapp, settings, workdir, tap=False, extra_xml="", html=False, prefix=(), env=None,
                 files=None, root=None):
        # With `root`, the phone starts again on the root of an earlier
        # one, its stored files as that one left them.
        self.root = root or tempfile.mkdtemp(prefix="root-", dir=workdir)
        os.makedirs(os.path.join(self.root, "qeltconfig"), exist_ok=True)
        # `files`: further files of the root before the start (relative
        # path: bytes); a config.xml among them replaces the one built of
        # the settings.
        files = dict(files or {})
        if not root:
            files.setdefault("qeltconfig/config.xml", config_xml(settings, extra_xml).encode())
            # The phone's own language files, as scripts/run installs them,
            # unless the test brings language files of its own.
            if not any(rel.startswith("mnt/qeltlang/") for rel in files):
                for name in LANGUAGE_FILES:
                    with open(os.path.join(HERE, "..", "..", "html", "lang", name), "rb") as f:
                        files["mnt/qeltlang/" + name] = f.read()
        for rel, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, rel)), exist_ok=True)
            with open(os.path.join(self.root, rel), "wb") as f:
                f.write(data)
        if html:
            # The repository's pages where lid's host mode serves them.
            shutil.copytree(os.path.join(HERE, "..", "..", "html"), os.path.join(self.root, "mnt", "html"),
                            dirs_exist_ok=True)
        # The minibrowser's built-in screens (messages, decisions) belong
        # to every phone, pages or not.
        shutil.copytree(os.path.join(HERE, "..", "..", "xml", "gui"), os.path.join(self.root, "mnt", "html", "xml", "gui"),
                        dirs_exist_ok=True)
        self.log_path = os.path.join(self.root, "lid.log")
        self.lid_port = free_port(socket.SOCK_STREAM)
        self.tap = None
        program = phoneapp
        if tap:
            # lid starts this wrapper with its own port; phoneapp listens on
            # another one and the tap joins the two.
            inner = free_port(socket.SOCK_STREAM)
            program = os.path.join(self.root, "phoneapp-tapped")
            with open(program, "w") as f:
                f.write('#!/bin/sh\nexec "%s" --html-dir /mnt/html/ --server-port %d\n' % (phoneapp, inner))
            os.chmod(program, 0o755)
            self.tap = LpcpTap(self.lid_port, inner)
        self.log = open(self.log_path, "wb")
        environment = {"PHONE_ROOT": self.root, "PATH": "/usr/bin:/bin"}
        environment.update(env or {})
        # Through the tap lid's peer is this test, not the phoneapp it
        # started: --host has lid take it as it is.
        client = ["--host", "127.0.0.1"] if tap else []
        self.proc = subprocess.Popen(list(prefix) + [lid, "--port", str(self.lid_port)] + client +
                                     ["--phoneapp", program],
                                     env=environment, stdout=self.log, stderr=subprocess.STDOUT)
        self.phoneapps = set()

    def text(self):
        return read(self.log_path)

    def wait_log(self, pattern, seconds, count=1):
        """Waits for `count` log lines matching the regular expression."""
        rx = re.compile(pattern)
        ok = wait(lambda: len(rx.findall(self.text())) >= count, seconds, 0.2)
        self.phoneapps.update(children(self.proc.pid))
        return ok

    def wait_ready(self, seconds=60):
        return self.wait_log(r"PHONE INIT DONE processed", seconds)

    def wait_ready_count(self, count, seconds=60):
        """Waits for the count-th start of phoneapp to finish."""
        return self.wait_log(r"PHONE INIT DONE processed", seconds, count)

    def tail(self, n=4000):
        """The end of the log, after the start-up and connection events of
        the whole run (what a failure report needs first)."""
        text = self.text()
        events = [line for line in text.splitlines() if LIFE_EVENTS.search(line)]
        return "--- start-up and connection events:\n%s\n--- end of the log:\n%s" % ("\n".join(events[-60:]), text[-n:])

    def own_processes(self):
        """Processes running under this phone's root (lid passes it on)."""
        return processes_under(self.root)

    def stop(self):
        self.phoneapps.update(children(self.proc.pid) if self.proc.poll() is None else [])
        stop_process(self.proc)
        # Whatever still runs under this root (a phoneapp lid started again).
        self.phoneapps.update(self.own_processes())
        for pid in self.phoneapps:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if self.tap:
            self.tap.stop()
        self.log.close()



def quiet(*args):
    """Runs a command with its output thrown away; its exit status."""
    return subprocess.call(list(args), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def phone_and_server_namespaces(phone_ns, server_ns, server_address):
    """Two network namespaces joined by a veth pair: eth0 in the phone's,
    srv0 with server_address/24 in the server's. None when built, else the
    step that failed."""
    steps = [
        ["ip", "netns", "add", phone_ns], ["ip", "netns", "add", server_ns],
        ["ip", "-n", phone_ns, "link", "add", "eth0", "type", "veth", "peer", "name", "srv0", "netns", server_ns],
        ["ip", "-n", phone_ns, "link", "set", "lo", "up"], ["ip", "-n", server_ns, "link", "set", "lo", "up"],
        ["ip", "-n", server_ns, "addr", "add", server_address + "/24", "dev", "srv0"],
        ["ip", "-n", server_ns, "link", "set", "srv0", "up"],
    ]
    for step in steps:
        if quiet(*step) != 0:
            return " ".join(step)
    return None


def own_network():
    """Whether this run is in a network namespace of its own (made by
    tests/support/own_network.sh)."""
    return os.environ.get("E2E_NETNS") == "1"


def fixed_port_lock(port):
    """On the host's network, waits for and holds (until the process ends)
    the lock file of a fixed port of the phone that other tests running at
    the same time may want (tests/support/port_lock.h takes the same files);
    None in a network of its own."""
    if own_network():
        return None
    held = open("/tmp/phone-tests-port-%d.lock" % port, "a")
    fcntl.flock(held, fcntl.LOCK_EX)
    return held


def in_own_network(required=True):
    """Runs this script again through tests/support/own_network.sh, which
    makes the network namespace (only its loopback, brought up), for tests
    of the phone's fixed ports that other tests' phones hold at the same
    time. Returns None inside the namespace; outside, the exit status of
    the run inside it. When the wrapper made none (it ran the script on the
    host's network): SKIP, or None (run here, sharing the ports) unless
    `required`."""
    if own_network():
        return None
    if os.environ.get("E2E_REENTERED"):
        print(("SKIP: " if required else "note: sharing the host's network: ") + "no network namespace was made")
        return SKIP if required else None
    wrapper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "own_network.sh")
    env = dict(os.environ, E2E_REENTERED="1")
    return subprocess.run([wrapper, sys.executable] + sys.argv, env=env).returncode


def drive(name, lid, phoneapp, run, tools=(SIPP, TSHARK)):
    """Runs run(work) in a fresh work folder, or skips when lid, phoneapp
    or one of the tools (sipp and tshark unless named) is missing.
    E2E_KEEP=1 keeps the folder."""
    missing = check_programs(lid, phoneapp, tools)
    if missing:
        print("SKIP: " + missing)
        return SKIP
    work = tempfile.mkdtemp(prefix="e2e-%s-" % name)
    try:
        return run(work)
    finally:
        if os.environ.get("E2E_KEEP"):
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def run_driver(name, run, tools, own_net=False):
    """A driver's main(): lid and phoneapp from the command line, in a
    network namespace of its own with `own_net`, then drive()."""
    lid = sys.argv[1] if len(sys.argv) > 1 else ""
    phoneapp = sys.argv[2] if len(sys.argv) > 2 else ""
    if own_net:
        status = in_own_network()
        if status is not None:
            return status
    return drive(name, lid, phoneapp, lambda work: run(lid, phoneapp, work), tools=tools)


def run_steps(steps, lid, phoneapp, work):
    """Runs steps(lid, phoneapp, work, failures, started) and stops every
    process it put in `started` (registrar and phone first), the last
    started first; prints the failures with the phone's log. 0 or 1."""
    failures, started = [], []
    try:
        steps(lid, phoneapp, work, failures, started)
    finally:
        for p in reversed(started):
            if p:
                p.stop()
    if not failures:
        return 0
    print("\n".join(failures))
    if len(started) > 1 and started[1]:
        print(started[1].tail(6000))
    return 1


def run_steps_driver(name, steps, own_net=False):
    """A driver's main() around run_steps (sipp needed): lid and phoneapp
    from the command line, with `own_net` in a namespace of its own."""
    return run_driver(name, lambda lid, phoneapp, work: run_steps(steps, lid, phoneapp, work), (SIPP,), own_net)


def started_registrar(work, port, failures, started):
    """The sipp registrar of register_uas.xml on `port`, put in `started`;
    None, with the reason in `failures`, when it did not start."""
    registrar = Sipp("register_uas.xml", work, port=port)
    started.append(registrar)
    if registrar.wait_bound():
        return registrar
    failures.append("the sipp registrar did not start: " + registrar.output())
    return None


def stored_setting(phone, name, idx=None):
    """The value config.xml holds for the setting (at `idx`), or None."""
    attr = ' idx="%d"' % idx if idx is not None else ""
    m = re.search(r"<%s%s[^>]*>([^<]*)</%s>" % (name, attr, name), read(phone.path("qeltconfig/config.xml")))
    return m.group(1) if m else None


def steps_mode(steps):
    """steps(lid, phoneapp, work, failures, started) as a mode of run_modes:
    what it put in `started` is stopped, the last first, and the log of
    each phone among them is shown when it failed."""
    def run(lid, phoneapp, work, failures):
        started = []
        try:
            steps(lid, phoneapp, work, failures, started)
        finally:
            if failures:
                for p in started:
                    if isinstance(p, Phone):
                        print(p.tail(6000))
            for p in reversed(started):
                if p:
                    p.stop()
    return run


def run_modes(name, modes, usage, tools=(SIPP,)):
    """A driver's main() for `<lid> <phoneapp> <mode>`: runs
    modes[mode](lid, phoneapp, work, failures) in a fresh work folder
    (`tools` needed, sipp unless told otherwise) and gives the exit status."""
    if len(sys.argv) != 4 or sys.argv[3] not in modes:
        print(usage)
        return 2
    lid, phoneapp, mode = sys.argv[1:4]

    def run(work):
        failures = []
        modes[mode](lid, phoneapp, work, failures)
        return verdict(failures, None, 0, None)
    return drive("%s-%s" % (name, mode), lid, phoneapp, run, tools=tools)


def started_phone(lid, phoneapp, settings, work):
    """A Phone with `settings` (beside a free network_id_port and a local
    NTP server) once it is up; None, with the reason printed, otherwise."""
    rows = [("network_id_port", None, free_port()), ("ntp_server", None, "127.0.0.1")] + list(settings)
    phone = Phone(lid, phoneapp, rows, work)
    if phone.wait_ready():
        return phone
    print("FAIL: the phone did not come up\n" + phone.tail())
    phone.stop()
    return None


def verdict(failures, capture, port, phone):
    """Adds tshark's findings in what the phone sent from `port` (none
    without a capture), prints the result and gives the exit status."""
    bad = capture.findings(port) if capture else None
    if bad:
        failures.append("tshark findings in what the phone sent: %s" % bad)
    if failures:
        print("FAIL: " + "; ".join(failures))
        if phone:
            print(phone.tail())
        return 1
    print("PASS")
    return 0


def registered_phone(lid, phoneapp, work, sip_port, extra=(), files=None, html=False, tap=False):
    """A sipp registrar and a phone on `sip_port` whose identity 1 (alice,
    password secret) registered there, plus `extra` settings rows and
    `files` in its root (as Phone takes them; with `tap` its LPCP link
    runs through an LpcpTap): (registrar, phone, None), or a reason in
    place of None when that failed; the caller stops what was started."""
    registrar_port = free_port()
    registrar = Sipp("register_uas.xml", work, port=registrar_port)
    if not registrar.wait_bound():
        return registrar, None, "the sipp registrar did not start: " + registrar.output()
    phone = Phone(lid, phoneapp, [
        ("network_id_port", None, sip_port), ("ntp_server", None, "127.0.0.1"),
        ("user_host", 1, "127.0.0.1:%d" % registrar_port), ("user_name", 1, "alice"),
        ("user_pass", 1, "secret"), ("user_expiry", 1, 60),
    ] + list(extra), work, files=files, html=html, tap=tap)
    if not phone.wait_ready() or not phone.wait_log(r"Registered at registrar as alice@", 15):
        return registrar, phone, "the phone did not come up and register\n" + phone.tail()
    return registrar, phone, None


def nudge(peer, call_id, method, cseq=1, user="300"):
    """Sends the sipp `peer` a request of the method in the call `call_id`,
    from a socket of the test's own, for a scenario that waits for it
    before its next step (and does not answer it)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.sendto(("{m} sip:{u}@127.0.0.1:{c} SIP/2.0\r\n"
                  "Via: SIP/2.0/UDP 127.0.0.1:{p};branch=z9hG4bK-go-{p}-{n}\r\n"
                  "From: <sip:test@127.0.0.1:{p}>;tag=go{p}\r\n"
                  "To: <sip:{u}@127.0.0.1:{c}>\r\n"
                  "Call-ID: {i}\r\n"
                  "CSeq: {n} {m}\r\n"
                  "Max-Forwards: 70\r\n"
                  "Content-Length: 0\r\n\r\n").format(m=method, u=user, c=peer.port, p=port, i=call_id,
                                                         n=cseq).encode(),
                 ("127.0.0.1", peer.port))


def registered_contact(registrar):
    """The URI of the Contact of the last REGISTER the registrar got."""
    contacts = [header(m, "Contact") for d, first, m, _ in registrar.messages()
                if d == "recv" and first.startswith("REGISTER ")]
    return contacts[-1].split("<", 1)[1].split(">", 1)[0] if contacts and "<" in contacts[-1] else ""


class Sipp:
    """sip-tester with a scenario of this folder, bound to 127.0.0.1:port;
    its messages go to a trace file in `workdir`."""

    def __init__(self, scenario, workdir, args=(), port=None, transport="u1"):
        self.transport = transport
        self.port = port or free_port(socket.SOCK_DGRAM if transport == "u1" else socket.SOCK_STREAM)
        self.trace = os.path.join(workdir, "sipp-%d.log" % self.port)
        self.out = os.path.join(workdir, "sipp-%d.out" % self.port)
        cmd = [SIPP, "-sf", os.path.join(HERE, scenario), "-i", "127.0.0.1", "-p", str(self.port), "-nostdin",
               "-t", transport, "-mp", str(media_port_block()), "-trace_msg", "-message_file", self.trace] + list(args)
        self.outf = open(self.out, "wb")
        self.proc = subprocess.Popen(cmd, stdout=self.outf, stderr=subprocess.STDOUT, cwd=workdir)

    def wait_bound(self, seconds=10):
        bound = udp_port_taken if self.transport == "u1" else tcp_port_listening
        return wait(lambda: bound(self.port) or self.proc.poll() is not None, seconds) and \
            self.proc.poll() is None

    def wait(self, seconds):
        """sipp's exit status, or None when it still runs."""
        try:
            return self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def messages(self):
        """(direction, first line, text, time) of every traced message;
        the time is sipp's, in seconds since the epoch."""
        out = []
        for stamp, head, body in re.findall(r"(?m)^-{20,} (\S+ \S+)\n(.*)\n((?:(?!-{20,} ).*\n?)*)",
                                             read(self.trace)):
            direction = "recv" if "received" in head else "sent" if "sent" in head else None
            if direction is None:
                continue
            body = body.lstrip("\r\n")
            whole, _, fraction = stamp.partition(".")
            when = time.mktime(time.strptime(whole, "%Y-%m-%d %H:%M:%S")) + float("0." + fraction)
            out.append((direction, body.split("\n", 1)[0].strip(), body, when))
        return out

    def output(self):
        return read(self.out)

    def stop(self):
        stop_process(self.proc)
        self.outf.close()


def header(message, name):
    m = re.search(r"(?im)^%s[ \t]*:[ \t]*(.*?)\r?$" % re.escape(name), message)
    return m.group(1) if m else None


class Capture:
    """tshark on the loopback interface for the given UDP ports."""

    def __init__(self, workdir, ports):
        self.path = os.path.join(workdir, "capture.pcapng")
        self.err = os.path.join(workdir, "tshark.err")
        self.ports = list(ports)
        self.errf = open(self.err, "wb")
        flt = " or ".join("udp port %d" % p for p in self.ports)
        self.proc = subprocess.Popen([TSHARK, "-n", "-q", "-i", "lo", "-f", flt, "-w", self.path],
                                     stdout=subprocess.DEVNULL, stderr=self.errf)

    def wait_running(self, seconds=15):
        return wait(lambda: "Capturing on" in read(self.err) or self.proc.poll() is not None, seconds) and \
            self.proc.poll() is None

    def stop(self):
        # A moment for the last packets to reach the file.
        time.sleep(0.5)
        stop_process(self.proc, signal.SIGINT, 10)
        self.errf.close()

    def _read(self, src_port, display_filter, fields):
        cmd = [TSHARK, "-n", "-r", self.path]
        for p in self.ports:
            cmd += ["-d", "udp.port==%d,sip" % p]
        cmd += ["-Y", "udp.srcport == %d && (%s)" % (src_port, display_filter), "-T", "fields", "-E",
                "separator=|"]
        for f in fields:
            cmd += ["-e", f]
        out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
        return [line.split("|") for line in out.splitlines() if line.strip()]

    def sent_by(self, port):
        """(time, request or status line, CSeq) of every SIP message sent
        from the port."""
        return [(float(t), req or status, cseq)
                for t, req, status, cseq in self._read(port, "sip", ["frame.time_epoch", "sip.Request-Line",
                                                                     "sip.Status-Line", "sip.CSeq"])]

    def findings(self, port):
        """Frames from the port that tshark does not read as clean SIP."""
        return self._read(port, "_ws.malformed || _ws.expert.severity >= warning || !sip",
                          ["frame.number", "_ws.col.Info", "_ws.expert.message"])
