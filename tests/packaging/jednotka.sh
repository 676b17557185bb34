#!/bin/sh
# systemd's own check of the service unit: a copy that runs the built qxlog,
# verified as an instance. Any complaint (an unknown key, a misspelt value, a
# missing program) fails the test, and so does an exposure above 2.5 in
# systemd's security assessment (a sandboxing line lost). Skipped where
# systemd is not installed.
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
out=$(systemd-analyze security --offline=yes --threshold=25 --no-pager "$dir/qxlog@verify.service" 2>&1)
rc=$?
if [ $rc -ne 0 ]; then
  echo "systemd-analyze security: the unit is exposed above 2.5 (exit $rc):"
  echo "$out" | grep -v '✓'
  exit 1
fi
echo "$out" | tail -n 1
