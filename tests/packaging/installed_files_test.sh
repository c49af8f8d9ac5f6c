#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr, as the package does,
# and checks the desktop files with the freedesktop and AppStream validators
# and the manual pages with man's own warnings.
# Usage: installed_files_test.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
app_id=$2
# Inside the build folder: tests elsewhere count the entries of the system temporary folder.
root=$(mktemp -d "$build/installed-files.XXXXXX")
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for file in bin/vistrel bin/vistrel-cli share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
            share/man/man1/vistrel.1.gz share/man/man1/vistrel-cli.1.gz \
            share/bash-completion/completions/vistrel-cli share/doc/vistrel/copyright share/doc/vistrel/changelog.gz; do
  [[ -e $usr/$file ]] || fail "not installed: $file"
done
for size in 16 24 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [[ -e $icon ]] || { fail "no ${size}px icon"; continue; }
  # The PNG header holds the width and height at bytes 16-23.
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ $width == "$size" && $height == "$size" ]] || fail "$size px icon is ${width}x${height}"
done

desktop=$usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vistrel %F' "$desktop" || fail "Exec line"
grep -q '^MimeType=.*video/mp4;.*image/webp;' "$desktop" || fail "MimeType line"
grep -q '^Comment\[ja\]=' "$desktop" || fail "no Japanese comment"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"

for page in vistrel vistrel-cli; do
  warnings=$(MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man warnings for $page: $warnings"
done
exit $failed
