#!/bin/sh
# The Debian package of this build: what it holds, its dependencies from the
# shared libraries, the service unit as installed; with --lintian also
# lintian without errors (slow: scripts/test runs it as a step of its own).
#   balicek.sh BUILD_DIR GUI(ON|OFF) [--lintian]
set -u
build=$1
gui=$2
lint=${3:-}
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail=0

if ! cpack --config "$build/CPackConfig.cmake" -B "$dir" -G DEB >"$dir/cpack.log" 2>&1; then
  cat "$dir/cpack.log"
  exit 1
fi
deb=$(ls "$dir"/qx-datalogger_*_*.deb 2>/dev/null)
if [ -z "$deb" ]; then
  echo "no qx-datalogger_<version>_<arch>.deb in:"; ls "$dir"
  exit 1
fi
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')

expect() {
  if ! printf '%s\n' "$contents" | grep -qx "$1"; then
    echo "missing from the package: $1"
    fail=1
  fi
}
expect ./usr/bin/qxlog
expect ./usr/share/man/man1/qxlog.1.gz
expect './usr/lib/systemd/system/qxlog@.service'
expect ./usr/share/doc/qx-datalogger/copyright
expect ./usr/share/doc/qx-datalogger/changelog.gz
expect ./usr/share/doc/qx-datalogger/README.md
expect ./usr/share/doc/qx-datalogger/telegraf-mqtt.conf
# The FTDI library on the kernel's driver, in the programs' private library folder.
expect './usr/lib/\(.*/\)\{0,1\}qx-datalogger/libqx-ftd2xx-kernel\.so'
if [ "$gui" = ON ]; then
  expect ./usr/bin/qx-datalogger
  expect ./usr/share/man/man1/qx-datalogger.1.gz
  expect ./usr/share/applications/qx-datalogger.desktop
  expect ./usr/share/icons/hicolor/scalable/apps/qx-datalogger.svg
  expect ./usr/share/qx-datalogger/QX_datalogger_Napoveda.pdf
  expect ./usr/share/qx-datalogger/QX_datalogger_Help.pdf
fi

depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libmosquitto1; do
  if ! printf '%s' "$depends" | grep -q "$lib"; then
    echo "Depends lacks $lib: $depends"
    fail=1
  fi
done

unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - './usr/lib/systemd/system/qxlog@.service')
if ! printf '%s\n' "$unit" | grep -q '^ExecStart=/usr/bin/qxlog run /etc/qx-datalogger/%i.qx '; then
  echo "the packaged unit does not run /usr/bin/qxlog:"
  printf '%s\n' "$unit" | grep ExecStart
  fail=1
fi

if [ "$lint" = --lintian ]; then
  if ! lintian --fail-on error "$deb" >"$dir/lintian.log" 2>&1; then
    echo "lintian found errors:"
    cat "$dir/lintian.log"
    fail=1
  else
    grep -v 'running with root privileges' "$dir/lintian.log"
  fi
fi
exit $fail
