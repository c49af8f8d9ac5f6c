#!/usr/bin/env bash
# Compiles the Windows side of the platform layer (every *_windows.cpp) with
# the mingw-w64 cross compiler, so that Windows-only code cannot rot unseen on
# a Linux build.
#   windows_compile_test.sh <source dir> [compiler]
# Exit 77 (skipped) when the cross compiler is not installed.
set -euo pipefail
source_dir=$1
compiler=${2:-x86_64-w64-mingw32-g++}
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "SKIPPED: $compiler not found (Debian package g++-mingw-w64-x86-64); the Windows platform files were not compiled"
  exit 77
fi
for file in "$source_dir"/src/core/platform/*_windows.cpp; do
  echo "compiling ${file#"$source_dir"/}"
  "$compiler" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$source_dir/src" "$file"
done
