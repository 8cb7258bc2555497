#!/usr/bin/env bash
# cmake --install puts everything in its FHS place under the prefix, and the installed client
# boots from the resources next to it, without --base; the icons are real PNGs of their size.
#   install_check.sh BUILD_DIR
set -uo pipefail
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }
# Staged with DESTDIR: the unit's place is absolute (/lib/systemd/system) and must not be this
# machine's.
DESTDIR=$dir cmake --install "$build" --prefix /usr >"$dir/install.log" 2>&1 ||
  { cat "$dir/install.log"; fail "cmake --install failed"; }
for f in usr/games/varnok usr/games/varnok-web usr/sbin/varnok-server usr/share/varnok/config.xml \
  usr/share/varnok/sound/loginBgm.mp3 usr/share/applications/varnok.desktop \
  usr/share/man/man6/varnok.6.gz usr/share/man/man6/varnok-web.6.gz usr/share/man/man8/varnok-server.8.gz \
  usr/share/varnok-server/pics/players/hero01.png usr/share/varnok-server/client/config.xml \
  usr/share/doc/varnok/copyright usr/share/doc/varnok-server/changelog.gz lib/systemd/system/varnok-server.service; do
  [ -e "$dir/$f" ] || fail "$f is not installed"
done
for size in 16 32 48 256; do
  png=$dir/usr/share/icons/hicolor/${size}x${size}/apps/varnok.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
for page in man6/varnok.6.gz man6/varnok-web.6.gz man8/varnok-server.8.gz; do
  text=$(zcat "$dir/usr/share/man/$page")
  for section in NAME SYNOPSIS DESCRIPTION FILES "SEE ALSO"; do
    grep -qx ".SH $section" <<<"$text" || fail "the manual page $page has no $section"
  done
done
zcat "$dir/usr/share/man/man6/varnok.6.gz" | grep -qF -- '\-\-base' || fail "the manual page lacks the options"
grep -q '^Exec=varnok$' "$dir/usr/share/applications/varnok.desktop" || fail "the menu entry does not start varnok"
# The unit's folders are all installed; where it serves the browser's page (a tree configured
# with the web build), that is the web build's page.
unit=$(sed -n 's/^ExecStart=//p' "$dir/lib/systemd/system/varnok-server.service")
for opt in --pics --client --tables --page; do
  folder=$(sed -n "s/.* $opt \([^ ]*\).*/\1/p" <<<"$unit")
  [ -z "$folder" ] || [ -d "$dir$folder" ] || fail "the unit's $opt $folder is not installed"
done
if grep -q -- ' --page ' <<<"$unit"; then
  web=$(sed -n 's/.* --page \([^ ]*\).*/\1/p' <<<"$unit")
  built=$(sed -n 's/^VARNOK_WEB_PAGE:PATH=//p' "$build/CMakeCache.txt")
  for f in index.html varnok.js varnok.wasm fonts/DejaVuSans.ttf fonts/wqy-microhei.ttc; do
    cmp -s "$built/$f" "$dir$web/$f" || fail "the installed page's $f is not the web build's"
  done
fi
out=$(env -u VARNOK_ASSETS "$dir/usr/games/varnok" --headless --mute --frames 2 2>&1) ||
  fail "the installed client did not boot without --base: $out"
echo "ok: installed under a prefix; the client boots from its own resources"
