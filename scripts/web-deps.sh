#!/usr/bin/env bash
# Builds the libraries of the browser build (WebAssembly, Debian's emscripten) from Debian's own
# source packages, into a cache outside the work tree:
#
#   ${VARNOK_WEB_CACHE:-~/.cache/varnok-web}/<key>/{include,lib,lib/pkgconfig}
#
# The key is made of the emscripten version, the version of every source package, the patches of
# scripts/web/patches and the recipe number below, so a second run with nothing changed does
# nothing, and a new Debian upload or a new patch builds a tree of its own. `current` beside the
# trees points at the last one built; the web preset (CMakePresets.json) builds against it.
#
# Emscripten's own ports cannot be fetched here (its cache is frozen), hence these builds. Nothing
# is downloaded but Debian's packages (emscripten, binaryen, dpkg-dev and the sources).
set -euo pipefail

# Raise when a recipe below changes in a way that must rebuild the libraries.
recipe=1
packages=(zlib libpng1.6 freetype pixman harfbuzz cairo libunibreak pugixml nlohmann-json3)
jobs=${VARNOK_WEB_JOBS:-4}
cache=${VARNOK_WEB_CACHE:-$HOME/.cache/varnok-web}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
patches=$here/web/patches

case ${1:-} in
  --help | -h)
    echo "Usage: scripts/web-deps.sh [--print-prefix]"
    echo "  Installs emscripten and binaryen when missing, enables Debian's source packages when"
    echo "  needed, and builds zlib, libpng, FreeType, pixman, HarfBuzz, Cairo (FreeType backend),"
    echo "  libunibreak and pugixml for WebAssembly, plus nlohmann-json's headers, into"
    echo "  \$VARNOK_WEB_CACHE (default ~/.cache/varnok-web)/<key>, and points"
    echo "  \$VARNOK_WEB_CACHE/current at it. Does nothing when that tree is built already."
    echo "  --print-prefix  prints the tree's folder (building it first when needed)."
    echo "  VARNOK_WEB_JOBS sets the parallel jobs (default 4)."
    exit 0 ;;
  --print-prefix | "") ;;
  *) echo "web-deps.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac
print_prefix=${1:-}

say() { echo "web-deps: $*" >&2; }
die() { echo "web-deps: $*" >&2; exit 1; }

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive

# --- the toolchain --------------------------------------------------------------------------------
need=()
command -v emcc >/dev/null || need+=(emscripten)
command -v wasm-opt >/dev/null || need+=(binaryen)
command -v dpkg-source >/dev/null || need+=(dpkg-dev)
if [ ${#need[@]} -gt 0 ]; then
  say "installing ${need[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# --- the source packages' versions ------------------------------------------------------------------
source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}
if [ -z "$(source_version zlib)" ]; then
  # Debian 12 lists its archives in deb822 form; the source lines are the same archives.
  list=/etc/apt/sources.list.d/varnok-deb-src.sources
  say "enabling Debian's source packages ($list)"
  $SUDO tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
  [ -n "$(source_version zlib)" ] || die "apt-get still knows no source package of zlib"
fi

declare -A version
key_text="recipe $recipe
$(emcc --version 2>/dev/null | head -n 1)"
for p in "${packages[@]}"; do
  v=$(source_version "$p")
  [ -n "$v" ] || die "no source package $p is known to apt-get"
  version[$p]=$v
  key_text+=$'\n'"$p $v"
done
if [ -d "$patches" ]; then
  key_text+=$'\n'"$(cd "$patches" && find . -type f | LC_ALL=C sort | xargs -r sha256sum)"
fi
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
prefix=$cache/$key

finish() {
  ln -sfn "$key" "$cache/current"
  if [ "$print_prefix" = --print-prefix ]; then echo "$prefix"; fi
}
if [ -f "$prefix/.complete" ]; then
  say "up to date: $prefix"
  finish
  exit 0
fi

# --- building ---------------------------------------------------------------------------------------
mkdir -p "$prefix" "$cache/src"
printf '%s\n' "$key_text" >"$prefix/versions.txt"
work=$cache/src/$key
mkdir -p "$work"
log=$work/build.log
say "building into $prefix (log: $log)"

# emcc's JavaScript optimiser (any -O level above 1) needs Debian's acorn, which lives there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export CFLAGS="-O2"
export CXXFLAGS="-O2"
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"
host=wasm32-unknown-emscripten

# Unpacks source package $1 (with Debian's patches applied) and enters it.
unpack() {
  local p=$1 dir
  rm -rf "${work:?}/$p"
  mkdir -p "$work/$p"
  (cd "$work/$p" && apt-get source --download-only "$p=${version[$p]}" >>"$log" 2>&1) ||
    die "apt-get source $p failed (see $log)"
  (cd "$work/$p" && dpkg-source --no-check -x ./*.dsc src >>"$log" 2>&1) ||
    die "unpacking $p failed (see $log)"
  cd "$work/$p/src"
}
# Applies the project's patches for package $1, if any.
apply_patches() {
  local f
  for f in "$patches/$1"/*.patch; do
    [ -e "$f" ] || continue
    say "  patch $(basename "$f")"
    patch -p1 --forward <"$f" >>"$log" 2>&1 || die "patch $f does not apply to $1 (see $log)"
  done
}
# An older config.sub does not know the emscripten host; pixman's (built before) does.
fresh_config_sub() {
  local f
  for f in $(find . -name config.sub); do
    cp "$work/pixman/src/config.sub" "$f"
  done
}
# Debian's patches touch configure.ac and Makefile.am, which makes make want to run automake again
# (Debian's own build runs autoreconf). The generated files shipped in the source serve as they
# are: marked newer than what they come from, in the order they are made.
keep_generated() {
  find . -name aclocal.m4 -exec touch {} +
  find . -name configure -exec touch {} +
  find . \( -name Makefile.in -o -name config.h.in \) -exec touch {} +
}
run() { "$@" >>"$log" 2>&1 || die "failed in $(pwd): $* (see $log)"; }
cmake_build() {
  run emcmake cmake -S . -B wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
  run cmake --build wasm -j "$jobs"
  run cmake --install wasm
}
configure_build() {
  run emconfigure ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static "$@"
}

build_zlib() {
  # zlib's CMake build makes a shared library the emscripten toolchain cannot; its configure
  # script does it right.
  run emconfigure ./configure --prefix="$prefix" --static
  run emmake make -j "$jobs" libz.a
  run emmake make install
}
build_libpng1.6() {
  cmake_build -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}
build_freetype() {
  cmake_build -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DPNG_LIBRARY="$prefix/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"
}
build_pixman() {
  configure_build --disable-openmp --disable-loongson-mmi --disable-mmx --disable-sse2 \
    --disable-ssse3 --disable-vmx --disable-arm-simd --disable-arm-neon --disable-arm-a64-neon \
    --disable-arm-iwmmxt --disable-mips-dspr2 --disable-gtk --disable-libpng --disable-timers
  run emmake make -C pixman -j "$jobs" install
  run emmake make install-pkgconfigDATA
}
build_harfbuzz() {
  cmake_build -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF \
    -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
}
build_cairo() {
  apply_patches cairo
  fresh_config_sub
  keep_generated
  # The float word order cannot be found by running a program when cross-building.
  configure_build ax_cv_c_float_words_bigendian=no \
    --enable-ft=yes --enable-fc=no --enable-png=yes --enable-xlib=no --enable-xlib-xrender=no \
    --enable-xcb=no --enable-quartz=no --enable-win32=no --enable-gl=no --enable-glesv2=no \
    --enable-egl=no --enable-glx=no --enable-script=no --enable-ps=no --enable-pdf=no \
    --enable-svg=no --enable-gobject=no --enable-trace=no --enable-interpreter=no \
    --enable-symbol-lookup=no --enable-tee=no --enable-xml=no --disable-valgrind \
    --enable-full-testing=no
  run emmake make -C src -j "$jobs" install
}
build_libunibreak() {
  fresh_config_sub
  configure_build
  run emmake make -j "$jobs" install
}
build_pugixml() {
  cmake_build -DPUGIXML_BUILD_TESTS=OFF
}
build_nlohmann-json3() {
  # Header-only: its headers and CMake package, without building its tests.
  cmake_build -DJSON_BuildTests=OFF -DJSON_Install=ON
}

for p in "${packages[@]}"; do
  if [ -f "$prefix/.built-$p" ]; then continue; fi
  say "$p ${version[$p]}"
  unpack "$p"
  "build_$p"
  touch "$prefix/.built-$p"
done
# What a later build needs is in $prefix; the sources and objects go.
rm -rf "${work:?}"
touch "$prefix/.complete"
say "done: $prefix"
finish
