#!/bin/sh
# The Debian packages of this build: qxlog (the headless program and its
# service, no Qt) and, with the desktop program, qx-datalogger. What they
# hold, their dependencies, the machine-readable copyright, the service unit
# as installed, the maintainer scripts (a purge in a scratch root leaves no
# enablement link behind); with --lintian also lintian without errors and
# warnings, pedantic tags included (slow: scripts/test runs it as a step of
# its own).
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
balicek() {
  ls "$dir"/"$1"_*_*.deb 2>/dev/null
}
qxlog=$(balicek qxlog)
if [ -z "$qxlog" ]; then
  echo "no qxlog_<version>_<arch>.deb in:"; ls "$dir"
  exit 1
fi
desktop=
if [ "$gui" = ON ]; then
  desktop=$(balicek qx-datalogger)
  if [ -z "$desktop" ]; then
    echo "no qx-datalogger_<version>_<arch>.deb in:"; ls "$dir"
    exit 1
  fi
fi

# expect DEB PATH...: each PATH (a grep -x pattern) is in the package.
expect() {
  deb=$1
  shift
  contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
  for p in "$@"; do
    if ! printf '%s\n' "$contents" | grep -qx "$p"; then
      echo "missing from $(basename "$deb"): $p"
      fail=1
    fi
  done
}
expect "$qxlog" ./usr/bin/qxlog ./usr/share/man/man1/qxlog.1.gz \
  './usr/lib/systemd/system/qxlog@.service' ./usr/lib/sysusers.d/qxlog.conf \
  ./etc/qx-datalogger/QX_datalogger.ini \
  ./usr/share/doc/qxlog/copyright ./usr/share/doc/qxlog/changelog.gz \
  ./usr/share/doc/qxlog/README.md ./usr/share/doc/qxlog/telegraf-mqtt.conf \
  './usr/lib/\(.*/\)\{0,1\}qx-datalogger/libqx-ftd2xx-kernel\.so'
if [ -n "$desktop" ]; then
  expect "$desktop" ./usr/bin/qx-datalogger ./usr/share/man/man1/qx-datalogger.1.gz \
    ./usr/share/applications/qx-datalogger.desktop \
    ./usr/share/icons/hicolor/scalable/apps/qx-datalogger.svg \
    ./usr/share/qx-datalogger/QX_datalogger_Napoveda.pdf \
    ./usr/share/qx-datalogger/QX_datalogger_Help.pdf \
    ./usr/share/doc/qx-datalogger/copyright ./usr/share/doc/qx-datalogger/changelog.gz
  # The desktop program is its package's own; qxlog's files are qxlog's.
  if dpkg-deb --contents "$desktop" | awk '{print $NF}' | grep -qx './usr/bin/qxlog'; then
    echo "qx-datalogger holds qxlog's program"
    fail=1
  fi
fi

# The headless program on a small board: its own libraries, never Qt.
depends=$(dpkg-deb --field "$qxlog" Depends)
for lib in libc6 libmosquitto1; do
  if ! printf '%s' "$depends" | grep -q "$lib"; then
    echo "qxlog's Depends lacks $lib: $depends"
    fail=1
  fi
done
if printf '%s' "$depends" | grep -qi 'qt'; then
  echo "qxlog depends on Qt: $depends"
  fail=1
fi
if ! dpkg-deb --field "$qxlog" Suggests | grep -q mosquitto-clients; then
  echo "qxlog does not suggest mosquitto-clients"
  fail=1
fi
if [ -n "$desktop" ]; then
  depends=$(dpkg-deb --field "$desktop" Depends)
  version=$(dpkg-deb --field "$qxlog" Version)
  for dep in "qxlog (= $version)" libqt6widgets6 qt6-qpa-plugins; do
    if ! printf '%s' "$depends" | grep -qF "$dep"; then
      echo "qx-datalogger's Depends lacks $dep: $depends"
      fail=1
    fi
  done
fi

# DEB PATH: a file of the package, on standard output.
soubor() {
  dpkg-deb --fsys-tarfile "$1" | tar -xOf - "$2"
}

# The copyright file in the machine-readable format, GPL-3+ as LICENSE says.
for deb in $qxlog $desktop; do
  name=$(dpkg-deb --field "$deb" Package)
  copyright=$(soubor "$deb" "./usr/share/doc/$name/copyright")
  for line in 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
              'License: GPL-3+' ' License version 3 can be found in "/usr/share/common-licenses/GPL-3".'; do
    if ! printf '%s\n' "$copyright" | grep -qxF "$line"; then
      echo "$name's copyright lacks the line: $line"
      fail=1
    fi
  done
  if printf '%s\n' "$copyright" | grep -qi 'proprietary\|written permission'; then
    echo "$name's copyright still restricts redistribution"
    fail=1
  fi
done

unit=$(soubor "$qxlog" './usr/lib/systemd/system/qxlog@.service')
for line in 'ExecStart=/usr/bin/qxlog run /etc/qx-datalogger/%i.qx --append --data %S/qx-datalogger/%i $QXLOG_WEB' \
            'RestartPreventExitStatus=1 78' 'User=qxlog' 'StateDirectoryMode=0750' 'DevicePolicy=closed'; do
  if ! printf '%s\n' "$unit" | grep -qxF "$line"; then
    echo "the packaged unit lacks: $line"
    fail=1
  fi
done
if printf '%s\n' "$unit" | grep -q '^DynamicUser='; then
  echo "the packaged unit still has a dynamic user"
  fail=1
fi
if ! soubor "$qxlog" ./usr/lib/sysusers.d/qxlog.conf | grep -qx 'm qxlog dialout'; then
  echo "the service's user is not in the group dialout"
  fail=1
fi

# The maintainer scripts: the settings file is a conffile, the user made and
# systemd told on install, the instances stopped on removal, and a purge (in
# a scratch root) removes the links "systemctl enable qxlog@NAME" made.
mkdir "$dir/control"
dpkg-deb --control "$qxlog" "$dir/control"
if ! grep -qx /etc/qx-datalogger/QX_datalogger.ini "$dir/control/conffiles" 2>/dev/null; then
  echo "/etc/qx-datalogger/QX_datalogger.ini is no conffile"
  fail=1
fi
for check in 'postinst:systemd-sysusers .* qxlog.conf' 'postinst:systemctl --system daemon-reload' \
             "prerm:deb-systemd-invoke stop 'qxlog@\*.service'" 'postrm:systemctl --system daemon-reload'; do
  script=${check%%:*}
  if ! grep -q "${check#*:}" "$dir/control/$script" 2>/dev/null; then
    echo "$script lacks: ${check#*:}"
    fail=1
  fi
done
root="$dir/root"
mkdir -p "$root/etc/systemd/system/multi-user.target.wants"
ln -s /usr/lib/systemd/system/qxlog@.service "$root/etc/systemd/system/multi-user.target.wants/qxlog@Kotelna.service"
ln -s /usr/lib/systemd/system/other.service "$root/etc/systemd/system/multi-user.target.wants/other.service"
if ! DPKG_ROOT=$root DPKG_MAINTSCRIPT_PACKAGE=qxlog DPKG_MAINTSCRIPT_NAME=postrm \
     sh "$dir/control/postrm" purge; then
  echo "postrm purge failed"
  fail=1
fi
if [ -L "$root/etc/systemd/system/multi-user.target.wants/qxlog@Kotelna.service" ]; then
  echo "a purge leaves multi-user.target.wants/qxlog@Kotelna.service"
  fail=1
fi
if [ ! -L "$root/etc/systemd/system/multi-user.target.wants/other.service" ]; then
  echo "a purge removed another package's link"
  fail=1
fi

if [ "$lint" = --lintian ]; then
  for deb in $qxlog $desktop; do
    if ! lintian --pedantic --fail-on error,warning "$deb" >"$dir/lintian.log" 2>&1; then
      echo "lintian found errors or warnings in $(basename "$deb"):"
      cat "$dir/lintian.log"
      fail=1
    else
      grep -v 'running with root privileges' "$dir/lintian.log"
    fi
  done
fi
exit $fail
