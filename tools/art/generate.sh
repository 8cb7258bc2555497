#!/usr/bin/env bash
# Regenerates every picture and sound of the game from the generators in this folder, and the
# contact sheet and sound report of tools/art/README.md. Same command, same files.
#   tools/art/generate.sh            everything
#   tools/art/generate.sh pictures   only the pictures (and the contact sheet)
#   tools/art/generate.sh sounds     only the sounds (and the report)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
usage() {
  cat <<'USAGE'
Usage: tools/art/generate.sh [all|pictures|sounds]
Regenerates the game's pictures and sounds (and the contact sheet and sound report).
  all       everything (the default)
  pictures  only the pictures and the contact sheet
  sounds    only the sounds and the report
  --help    this text
USAGE
}
what=all
for a in "$@"; do
  case $a in
    -h|--help) usage; exit 0 ;;
    all|pictures|sounds) what=$a ;;
    -*) echo "generate.sh: unknown option $a (see --help)" >&2; exit 2 ;;
    *) echo "generate.sh: unknown part '$a': all, pictures or sounds (see --help)" >&2; exit 2 ;;
  esac
done
build="$root/build/art-generate"
for tool in lame sox; do
  command -v "$tool" >/dev/null || { echo "generate.sh: '$tool' is missing (bash scripts/deps.sh installs it)" >&2; exit 1; }
done
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

if [ "$what" = all ] || [ "$what" = pictures ]; then
  "$build/varnok-art-pictures" "$root"
  "$build/varnok-art-contact" "$root" "$here/contact-sheet.png"
fi

if [ "$what" = all ] || [ "$what" = sounds ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  "$build/varnok-art-sounds" "$tmp"
  mkdir -p "$root/assets/sound"
  for wav in "$tmp"/*.wav; do
    name=$(basename "$wav" .wav)
    # constant 128 kbit/s; lame's Info tag keeps the encoder delay so players loop gaplessly
    lame --quiet --cbr -b 128 -q 2 --noreplaygain "$wav" "$root/assets/sound/$name.mp3"
  done
  report="$tmp/report.md"
  {
    echo "| file | duration (s) | peak (dBFS) | RMS (dBFS) | size (KiB) |"
    echo "|---|---|---|---|---|"
    for name in loginBgm bgm0 bgm1 bgm2 bgm3 button1 hit hit2 hit3 levelUp; do
      mp3="$root/assets/sound/$name.mp3"
      stats=$(sox "$mp3" -n stats 2>&1)
      peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
      rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
      dur=$(soxi -D "$mp3")
      size=$(( $(stat -c %s "$mp3") / 1024 ))
      printf '| `%s.mp3` | %.2f | %s | %s | %s |\n' "$name" "$dur" "$peak" "$rms" "$size"
    done
  } >"$report"
  cat "$report"
  # put the table between the report markers of the README
  awk -v table="$report" '
    /<!-- sound-report:begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /<!-- sound-report:end -->/ { skip = 0 }
    !skip { print }' "$here/README.md" >"$tmp/README.md"
  cp "$tmp/README.md" "$here/README.md"
fi
