#!/usr/bin/env bash
# Checks the program installs like a desktop program: `cmake --install` puts the executables,
# the desktop entry (which desktop-file-validate must accept), the icons and the man pages in
# place; `cpack -G DEB` builds the Debian package, which is unpacked into a scratch root whose
# programs must run. As root, dpkg also checks (without installing) that its dependencies are
# met on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLEK_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(bin/vorlek bin/vorlek-cli share/applications/vorlek.desktop
          share/man/man1/vorlek.1 share/man/man1/vorlek-cli.1)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/vorlek.png")
done
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || { echo "package-check: cmake --install did not write $file" >&2; exit 1; }
done
desktop-file-validate "$prefix/share/applications/vorlek.desktop"
for page in vorlek vorlek-cli; do
  man --warnings -l "$prefix/share/man/man1/$page.1" >/dev/null
done

(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/vorlek_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "package-check: $(basename "$deb") depends on: $depends"
for library in libwxgtk3.2 libwxbase3.2 libstdc++6; do
  case "$depends" in *"$library"*) ;; *) echo "package-check: no dependency on $library" >&2; exit 1 ;; esac
done
if [ "$(id -u)" -eq 0 ]; then
  dpkg --dry-run -i "$deb" >/dev/null
fi
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/vorlek-cli" --version
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/vorlek" --version
class="$build/fixtures/g/gui/Linked.class"
"$root/usr/bin/vorlek-cli" print "$class" >"$scratch/Linked.java"
grep -q "public class Linked" "$scratch/Linked.java" ||
  { echo "package-check: the installed vorlek-cli printed no class" >&2; cat "$scratch/Linked.java" >&2; exit 1; }
echo "package-check: the installed vorlek-cli printed $(wc -l <"$scratch/Linked.java") lines of gui/Linked.class"
