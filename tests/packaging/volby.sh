#!/bin/sh
# The options a program's --help names and those its manual page names are
# the same: neither tells of an option the other does not (the commands of
# other programs in the page, systemctl and journalctl, aside). --version
# prints the program's name and the version of the page's header.
# Every option the program's sources take is described (SOURCES: the files
# that parse its command line).
#   volby.sh PROGRAM MANPAGE SOURCES...
set -u
program=$1
page=$2
shift 2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
QT_QPA_PLATFORM=offscreen "$program" --help >"$dir/help" 2>&1 || { cat "$dir/help"; exit 1; }
grep -o -- '--[a-z][a-z0-9-]*' "$dir/help" | sort -u >"$dir/z_help"
sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page" | grep -v 'systemctl\|journalctl' | grep -o -- '--[a-z][a-z0-9-]*' | sort -u >"$dir/z_man"
if ! cmp -s "$dir/z_help" "$dir/z_man"; then
  echo "only in --help:"; comm -23 "$dir/z_help" "$dir/z_man"
  echo "only in $(basename "$page"):"; comm -13 "$dir/z_help" "$dir/z_man"
  exit 1
fi
grep -oh -- '"--[a-z][a-z0-9-]*' "$@" | tr -d '"' | sort -u >"$dir/z_src"
sed -n '/^Options:/,/^$/p' "$dir/help" | grep -o '^  --[a-z][a-z0-9-]*' | sed 's/^ *//' | sort -u >"$dir/z_desc"
if ! cmp -s "$dir/z_src" "$dir/z_desc"; then
  echo "options taken by the program but not described:"; comm -23 "$dir/z_src" "$dir/z_desc"
  echo "options described but not taken:"; comm -13 "$dir/z_src" "$dir/z_desc"
  exit 1
fi
if command -v groff >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$page" >"$dir/groff" 2>&1
  if [ -s "$dir/groff" ]; then echo "$(basename "$page") renders with warnings:"; cat "$dir/groff"; exit 1; fi
fi
version=$(sed -n 's/^\.TH .*"qx-datalogger \([0-9.]*\)".*/\1/p' "$page")
name=$(basename "$program")
out=$(QT_QPA_PLATFORM=offscreen "$program" --version 2>&1)
if [ "$out" != "$name $version" ]; then
  echo "$name --version prints \"$out\", not \"$name $version\""
  exit 1
fi
