#!/usr/bin/env bash
# Installs the two Debian packages into a clean Debian root and plays in it: builds the packages
# (build/release, Release, CPack), makes a minimal root of the release this machine runs from the
# mirror its apt uses (mmdebstrap), installs varnok and varnok-server there with apt (so their
# dependencies come from the mirror too), then inside the root starts the server as its own system
# user the way its systemd unit does, registers a player, boots the installed client headless
# without --base, and drives it through the login panel and a log-in to the ground
# (varnok-startup-probe, built beside the packages and copied in for the test only).
# Takes minutes and needs root and the network; ./test runs it when VARNOK_PACKAGE_TEST=1.
#   scripts/package-test.sh [BUILD]     (build/release)
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,9s/^# \{0,1\}//p' "$0"
  exit 0
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build/release}")
[ "$(id -u)" = 0 ] || { echo "package-test: needs root (mmdebstrap and chroot)" >&2; exit 1; }
for tool in mmdebstrap; do
  command -v $tool >/dev/null || { echo "package-test: $tool is missing (scripts/deps.sh --test)" >&2; exit 1; }
done

echo "== building the packages in $build"
bash "$top/scripts/configure-release.sh" "$build"
cmake --build "$build" -j "$(nproc)" --target varnok varnok-web varnok-server \
  varnok_install_files varnok-startup-probe >/dev/null
bash "$top/scripts/make-packages.sh" "$build"
debs=("$build"/varnok_*.deb "$build"/varnok-server_*.deb)

# The release and the mirror of this machine.
. /etc/os-release
suite=$VERSION_CODENAME
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

root=$(mktemp -d /tmp/varnok-root.XXXXXX)
cleanup() {
  for m in proc sys dev/pts dev; do umountlock "$root/$m"; done 2>/dev/null || true
  rm -rf "$root"
}
umountlock() { mountpoint -q "$1" && umount -l "$1"; }
trap cleanup EXIT
echo "== a clean $suite root from $mirror"
mmdebstrap --variant=apt --include=ca-certificates,curl "$suite" "$root" "$mirror" >/dev/null 2>"$root.log" ||
  { tail -20 "$root.log"; exit 1; }
rm -f "$root.log"
mkdir -p "$root/tmp/pkg"
cp "${debs[@]}" "$root/tmp/pkg/"
cp "$build/bench/play/varnok-startup-probe" "$root/tmp/pkg/"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t sysfs sys "$root/sys"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

echo "== installing the packages with apt"
chroot "$root" sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/pkg/*.deb' >/dev/null

echo "== playing inside the root"
chroot "$root" /bin/bash -s <<'INSIDE'
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
getent passwd varnok-server >/dev/null || fail "no system user varnok-server"
[ "$(stat -c %U /var/lib/varnok-server)" = varnok-server ] || fail "/var/lib/varnok-server is not the server's"
for f in /usr/games/varnok /usr/games/varnok-web /usr/sbin/varnok-server /usr/share/varnok/config.xml \
  /usr/share/applications/varnok.desktop /usr/share/icons/hicolor/48x48/apps/varnok.png \
  /usr/share/man/man6/varnok.6.gz /usr/share/man/man8/varnok-server.8.gz \
  /lib/systemd/system/varnok-server.service; do
  [ -e "$f" ] || fail "$f is not installed"
done
# The server as its unit starts it, as its own user.
cmd=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/varnok-server.service)
read -r -a argv <<<"$cmd"
setpriv --reuid=varnok-server --regid=varnok-server --init-groups "${argv[@]}" 2>/tmp/server.log &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "game API on" /tmp/server.log && break
  kill -0 $server 2>/dev/null || { cat /tmp/server.log; fail "the server did not start"; }
  sleep 0.1
done
grep -q "game API on" /tmp/server.log || fail "the server did not say it listens"
[ -f /var/lib/varnok-server/varnok.db ] || fail "no database under /var/lib/varnok-server"
curl -fsS http://127.0.0.1:8080/client/config.xml >/dev/null || fail "the client folder is not served"
curl -fsS http://127.0.0.1:8080/pics/index.json | grep -q hero01.png || fail "the image site has no portraits"
# The browser's page, where the package was built with the web build: gzipped to a browser.
if grep -q -- ' --page ' /lib/systemd/system/varnok-server.service; then
  curl -fsS --compressed http://127.0.0.1:8080/play/ | grep -q varnok.js || fail "the page is not served"
  curl -fsS -o /dev/null -D - -H 'Accept-Encoding: gzip' http://127.0.0.1:8080/play/varnok.wasm |
    grep -qi '^content-encoding: gzip' || fail "the page's .wasm is not sent gzipped"
fi
# The installed client boots from its own resources, without --base.
env -u DISPLAY /usr/games/varnok --headless --mute --frames 5 --screenshot /tmp/login.png ||
  fail "the installed client did not boot"
[ -s /tmp/login.png ] || fail "no screenshot of the login screen"
# A player, registered over the API as the client does (the password goes as its MD5), then the
# client's own login panel: typed into, clicked, and the ground reached.
pw=packaged-secret
md5=$(printf %s "$pw" | md5sum | cut -d' ' -f1)
curl -fsS -H 'Content-Type: text/xml' -X POST "http://127.0.0.1:8080/index.php?/user/register" \
  --data "{\"name\":\"debian\",\"password\":\"$md5\",\"img\":\"http://127.0.0.1:8080/pics/players/hero01.png\",\"info\":\"packaged\"}" |
  grep -q '"s":1' || fail "registration refused"
out=$(/tmp/pkg/varnok-startup-probe --base /usr/share/varnok --login debian --password "$pw" --characters 1) ||
  fail "the client did not log in: $out"
echo "inside the root: $out"
grep -q '"groundMs"' <<<"$out" || fail "the ground was not reached: $out"
kill $server
wait $server 2>/dev/null || true
grep -q "stopping" /tmp/server.log || fail "the server did not stop cleanly: $(cat /tmp/server.log)"
echo "ok: installed, served, logged in"
INSIDE
echo "package-test: passed"
