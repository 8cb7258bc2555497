#!/usr/bin/env python3
"""Start-up and memory of the desktop client (varnok-startup-probe, Release).

    bench/play/startup.py [BUILD] [RUNS]        (build/rel, 5)

Starts a varnok-server on free loopback ports with a fresh database, registers players so that
the town holds 30 characters with the probe's own and its 3 monsters, then times the client from
process start to the login panel accepting input, booting from the resource folder and from the
server's /client/ base, each cold (the files it reads dropped from the page cache with
posix_fadvise, as far as no other process maps them) and warm; and the resident memory at the
login panel and at the ground view with the 30 characters drawn; then logs in through the panel
RUNS times (the server hashes passwords for real, argon2id interactive) and times the click on 登陆
to the last of the 30 portraits drawn. `longest frame` is the longest time the client's loop went
without coming back to wait (no frame can be drawn meanwhile), from its start to the login panel
taking input and, after a log-in, to the ground; with the handler that took most of it. Prints the
medians.
SERVER_CPUS and CLIENT_CPUS (taskset lists, e.g. 0,1 and 2,3) pin the server and the client apart.
BUSY_CPUS (a list of single cores, e.g. 13,14) runs a busy loop pinned to each of them meanwhile,
for a client that shares its cores with another program.
"""
import hashlib
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import urllib.request

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def post(http, path, body):
    req = urllib.request.Request(f"{http}/index.php?/{path}", json.dumps(body).encode(),
                                 {"Content-Type": "text/xml"})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.loads(r.read())


def drop_cache(paths):
    for top in paths:
        for root, _, files in os.walk(top) if os.path.isdir(top) else [("", [], [top])]:
            for f in files:
                p = os.path.join(root, f)
                try:
                    fd = os.open(p, os.O_RDONLY)
                    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                    os.close(fd)
                except OSError:
                    pass


def libraries(binary):
    out = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
    return [w for line in out.splitlines() for w in line.split() if w.startswith("/")]


def pinned(variable, command):
    """The command run on the cores the environment variable lists (all cores when unset)."""
    cpus = os.environ.get(variable, "")
    return ["taskset", "-c", cpus] + command if cpus else command


def busy_loops():
    """One busy loop per core of BUSY_CPUS, each pinned there; the caller ends them."""
    cores = [c for c in os.environ.get("BUSY_CPUS", "").split(",") if c.strip()]
    return [subprocess.Popen(["taskset", "-c", c.strip(), sys.executable, "-c", "while True: pass"])
            for c in cores]


def main():
    if any(a in ("--help", "-h") for a in sys.argv[1:]):
        print(__doc__.strip())
        return
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build/rel")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    probe = os.path.join(build, "bench/play/varnok-startup-probe")
    server = os.path.join(build, "server/varnok-server")
    tmp = tempfile.mkdtemp()
    port, chat = free_port(), free_port()
    http = f"http://127.0.0.1:{port}"
    busy = busy_loops()
    srv = subprocess.Popen(pinned("SERVER_CPUS", [
        server, "--http", f"127.0.0.1:{port}", "--chat", f"127.0.0.1:{chat}",
        "--db", os.path.join(tmp, "v.db"), "--img-prefix", f"{http}/pics/",
        "--pics", os.path.join(TOP, "server/pics"), "--client", os.path.join(TOP, "assets")]),
        stderr=subprocess.PIPE, text=True)
    try:
        print(srv.stderr.readline().strip())
        md5 = lambda s: hashlib.md5(s.encode()).hexdigest()
        for i in range(26):
            r = post(http, "user/register", {"name": f"walker{i}", "password": md5("pw"),
                                             "img": f"{http}/pics/players/hero{i % 12 + 1:02d}.png",
                                             "info": "standing in the town"})
            assert r.get("s", 0) > 0, r
        post(http, "user/register", {"name": "prober", "password": md5("secret"),
                                     "img": f"{http}/pics/players/hero01.png", "info": "probe"})
        env = dict(os.environ, XDG_DATA_HOME=tmp, HOME=tmp)
        client = lambda base, *more: pinned("CLIENT_CPUS", [
            probe, "--base", base, "--server", http, "--chat", f"127.0.0.1:{chat}", *more])
        cold_files = [os.path.join(TOP, "assets"), os.path.join(TOP, "server/pics"), probe,
                      "/usr/share/fonts"] + libraries(probe)
        results = {}
        for where, base in (("local", os.path.join(TOP, "assets")), ("http", f"{http}/client/")):
            for cache in ("cold", "warm"):
                times, rss, module, front, frame, main, nxt = [], [], [], [], [], [], []
                for _ in range(runs):
                    if cache == "cold":
                        drop_cache(cold_files)
                    else:
                        subprocess.run(client(base), env=env, capture_output=True)
                    out = subprocess.run(client(base), env=env, capture_output=True, text=True)
                    if out.returncode != 0:
                        print(out.stderr, file=sys.stderr)
                        return 1
                    j = json.loads(out.stdout.strip().splitlines()[-1])
                    times.append(j["loginMs"])
                    rss.append(j["loginRssMb"])
                    module.append(j["moduleMs"])
                    front.append(j["frontMs"])
                    frame.append(j["longestFrameMs"])
                    main.append(j["mainMs"])
                    nxt.append(j.get("loginNextFrameMs", j["loginMs"]))  # older probes: the same
                results[(where, cache)] = (statistics.median(times), statistics.median(rss))
                print(f"{where:5} {cache}: login panel accepting input after "
                      f"{statistics.median(times):7.1f} ms (min {min(times):.1f}, max "
                      f"{max(times):.1f}; counted a frame late as before 4 Jan 2027: "
                      f"{statistics.median(nxt):.1f}), "
                      f"main() reached at {statistics.median(main):.1f} ms "
                      f"(max {max(main):.1f}), resident {statistics.median(rss):.1f} MB; the game "
                      f"module up at {statistics.median(module):.0f} ms, the panel in front at "
                      f"{statistics.median(front):.0f} ms; longest frame: "
                      f"{statistics.median(frame):.0f} ms (max {max(frame):.0f})")
        grounds = []
        for _ in range(runs):
            out = subprocess.run(client(os.path.join(TOP, "assets"), "--login", "prober",
                                        "--password", "secret", "--characters", "30"),
                                 env=env, capture_output=True, text=True)
            if out.returncode != 0:
                print(out.stderr, file=sys.stderr)
                return 1
            grounds.append(json.loads(out.stdout.strip().splitlines()[-1]))
        grounds.sort(key=lambda j: j.get("groundMs", 0))
        j = grounds[len(grounds) // 2]
        frames = sorted(g["longestFrameMs"] for g in grounds)
        worst = max(grounds, key=lambda g: g["longestFrameMs"])
        print(f"ground: {j.get('characters')} characters drawn {j.get('groundMs', 0):.0f} ms after "
              f"the click (min {grounds[0].get('groundMs', 0):.0f}, max "
              f"{grounds[-1].get('groundMs', 0):.0f}), resident {j.get('groundRssMb', 0):.1f} MB"
              + (" (not all characters appeared)" if j.get("groundIncomplete") else ""))
        ready = sorted(g.get("groundReadyMs", 0) for g in grounds)
        print(f"ground built behind the login panel's fade: the last portrait in "
              f"{statistics.median(ready):.0f} ms after the click (min {ready[0]:.0f}, max "
              f"{ready[-1]:.0f}); the ground shows when the 600 ms fade ends")
        fade = sorted(g.get("fadeStartMs", 0) for g in grounds)
        after = sorted(g.get("groundMs", 0) - g.get("groundShownMs", 0) for g in grounds)
        print(f"log-in reply (the fade begins) {statistics.median(fade):.0f} ms after the click "
              f"(min {fade[0]:.0f}, max {fade[-1]:.0f}); from the fade's end to the 30 portraits "
              f"drawn {statistics.median(after):.0f} ms (max {after[-1]:.0f})")
        print(f"longest frame: {statistics.median(frames):.0f} ms from start to the ground "
              f"(max {frames[-1]:.0f} ms, in {worst['longestFrameWhat']!r} "
              f"{worst['longestFrameWhatMs']:.0f} ms)")
    finally:
        srv.terminate()
        srv.wait()
        for b in busy:
            b.kill()
            b.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
