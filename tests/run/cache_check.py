#!/usr/bin/env python3
"""A launcher started again from an HTTP base asks only whether its files changed.

    cache_check.py VARNOK_SERVER VARNOK SOURCE_DIR

Serves a copy of the resource folder with a real varnok-server behind a loopback proxy that
keeps every request and every byte the server sends, then starts the desktop launcher headless
against it, with a cache folder of its own:
  1. the first start fetches every file, the second one moves only 304 answers;
  2. a file changed on the server is fetched again, the others not;
  3. a damaged cache file (cut short, or a byte changed) is fetched again;
  4. a cache folder that cannot be made, or a disk that fills up, never stops the start, and
     what was kept on the full disk is whole.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading


def replies(stream):
    """The status of each reply in what the server sent, reading past bodies by Content-Length."""
    out = []
    pos = 0
    while pos < len(stream):
        end = stream.find(b"\r\n\r\n", pos)
        if end < 0:
            raise AssertionError(f"a reply cut short: {stream[pos:pos + 200]!r}")
        head = stream[pos:end].decode("latin-1")
        status = int(head.split(" ", 2)[1])
        length = re.search(r"(?im)^content-length:\s*(\d+)", head)
        body = int(length.group(1)) if length and status != 304 else 0
        out.append(status)
        pos = end + 4 + body
    return out


class Proxy:
    """Forwards 127.0.0.1:port to the server and keeps each connection's requests and replies."""

    def __init__(self, target):
        self.target = target
        self.exchanges = []  # (path, status) of every reply
        self.bytes = 0  # bytes the server sent
        self.lock = threading.Lock()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.create_connection(("127.0.0.1", self.target))
            conn = {"asked": bytearray(), "sent": bytearray(), "open": 2}
            for src, dst, side in ((client, upstream, "asked"), (upstream, client, "sent")):
                threading.Thread(target=self.pipe, args=(src, dst, conn, side), daemon=True).start()

    def pipe(self, src, dst, conn, side):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                conn[side] += data
                dst.sendall(data)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            with self.lock:
                conn["open"] -= 1
                if conn["open"] == 0:  # both directions ended: pair requests and replies
                    asked = [r for r in bytes(conn["asked"]).split(b"\r\n\r\n") if r]
                    paths = [r.split(b" ")[1].decode() for r in asked]
                    self.exchanges += zip(paths, replies(bytes(conn["sent"])))
                    self.bytes += len(conn["sent"])

    def take(self):
        with self.lock:
            out, sent = self.exchanges, self.bytes
            self.exchanges, self.bytes = [], 0
        return out, sent


def main():
    server_bin, varnok, top = sys.argv[1:4]
    work = tempfile.mkdtemp()
    client = os.path.join(work, "client")
    shutil.copytree(os.path.join(top, "assets"), client)
    # One login background instead of one chosen at random per start: every start asks for the
    # same files.
    setting = os.path.join(client, "setting.xml")
    with open(setting, encoding="utf-8") as f:
        text = re.sub(r"<loginBg>([^,<]*)[^<]*</loginBg>", r"<loginBg>\1</loginBg>", f.read())
    with open(setting, "w", encoding="utf-8") as f:
        f.write(text)
    srv = subprocess.Popen(
        [server_bin, "--http", "127.0.0.1:0", "--chat", "127.0.0.1:0", "--db",
         os.path.join(work, "v.db"), "--client", client, "--hash-cost", "test"],
        stderr=subprocess.PIPE, text=True)
    failures = []
    try:
        line = srv.stderr.readline()
        port = int(re.search(r"game API on http://[^:]+:(\d+)/", line).group(1))
        threading.Thread(target=srv.stderr.read, daemon=True).start()
        proxy = Proxy(port)
        base = f"http://127.0.0.1:{proxy.port}/client/"
        cache = os.path.join(work, "cache")

        def start(cache_home, limit_kb=None):
            env = dict(os.environ, XDG_CACHE_HOME=cache_home)
            cmd = [varnok, "--headless", "--mute", "--frames", "2", "--base", base]
            if limit_kb:  # a disk that fills up: writes past the limit fail (and do not kill)
                cmd = ["bash", "-c", f"trap '' XFSZ; ulimit -f {limit_kb}; exec \"$@\"", "-"] + cmd
            r = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=300)
            if r.returncode != 0:
                failures.append(f"a start failed ({r.returncode}): {r.stderr[-500:]}")
            return proxy.take()

        def kept(name):
            folder = os.path.join(cache, "varnok")
            for f in os.listdir(folder):
                with open(os.path.join(folder, f), "rb") as fh:
                    if re.search(rb"\nurl [^\n]*/" + re.escape(name.encode()) + rb"\n", fh.read(4096)):
                        return os.path.join(folder, f)
            raise AssertionError(f"{name} is not kept")

        def check(what, result, fetched):
            exchanges, _ = result
            got = sorted(p for p, status in exchanges if status == 200)
            odd = [(p, status) for p, status in exchanges if status not in (200, 304)]
            if got != sorted(fetched) or odd:
                failures.append(f"{what}: wanted {sorted(fetched)} fetched, the rest 304; got {exchanges}")

        first = start(cache)
        files = sorted(p for p, _ in first[0])
        check("the first start", first, files)
        if len(files) < 10 or len(set(files)) != len(files):
            failures.append(f"the first start asked for {files}")
        second = start(cache)
        check("the second start", second, [])
        if sorted(p for p, _ in second[0]) != files:
            failures.append(f"the second start asked for other files: {second[0]}")

        with open(os.path.join(client, "config.xml"), "a", encoding="utf-8") as f:
            f.write("<!-- changed -->\n")
        check("after config.xml changed", start(cache), ["/client/config.xml"])
        check("and then", start(cache), [])

        cut = kept("AppShell.bin")
        with open(cut, "r+b") as f:
            f.truncate(os.path.getsize(cut) - 10)
        flipped = kept("baseui.skin")
        with open(flipped, "r+b") as f:
            f.seek(-1, os.SEEK_END)
            last = f.read(1)
            f.seek(-1, os.SEEK_END)
            f.write(bytes([last[0] ^ 0xFF]))
        check("with two damaged cache files", start(cache),
              ["/client/AppShell.bin", "/client/baseui.skin"])
        check("and then", start(cache), [])

        check("with a cache folder that cannot be made", start("/dev/null/cache"), files)
        full = os.path.join(work, "full")
        check("on a full disk", start(full, limit_kb=64), files)
        folder = os.path.join(full, "varnok")
        left = [f for f in os.listdir(folder) if f.endswith(".part")]
        if left:
            failures.append(f"partial files left behind on a full disk: {left}")
        held = len(os.listdir(folder))
        if not 0 < held < len(files):
            failures.append(f"on a full disk {held} of {len(files)} files were kept")
        # What was kept on the full disk is whole: the next start is answered 304 for those.
        again, _ = start(full, limit_kb=64)
        if sum(1 for _, status in again if status == 304) != held:
            failures.append(f"on a full disk, the {held} kept files were not answered 304: {again}")
        print(f"first start: {len(files)} files, {first[1]} bytes sent by the server; "
              f"second start: {len(second[0])} replies, {second[1]} bytes sent by the server")
    finally:
        srv.terminate()
        srv.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    if any(a in ("--help", "-h") for a in sys.argv[1:]):
        print(__doc__.strip())
        sys.exit(0)
    main()
