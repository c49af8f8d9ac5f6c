#!/usr/bin/env bash
# Builds the Debian package of Vistrel: installs what is missing, builds
# (Release) in ./build, then lets CPack make build/vistrel_VERSION_ARCH.deb,
# with its dependencies read off the binaries by dpkg-shlibdeps.
#   scripts/build-deb.sh             then: sudo apt install ./build/vistrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
rm -f vistrel_*.deb
cpack -G DEB
ls -1 "$PWD"/vistrel_*.deb
