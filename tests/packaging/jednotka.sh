#!/bin/sh
# systemd's own check of the service unit: a copy that runs the built qxlog,
# verified as an instance. Any complaint (an unknown key, a misspelt value, a
# missing program) fails the test. Skipped where systemd is not installed.
set -u
unit=$1
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "systemd-analyze is not installed: skipped"
  exit 77
fi
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$unit" "$dir/qxlog@verify.service" || exit 1
out=$(systemd-analyze verify --man=no "$dir/qxlog@verify.service" 2>&1)
rc=$?
if [ $rc -ne 0 ] || [ -n "$out" ]; then
  echo "systemd-analyze verify (exit $rc):"
  echo "$out"
  exit 1
fi
