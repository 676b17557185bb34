#!/bin/sh
# The user guides: each PDF was rendered with every chapter (a page of its own
# at least, and its heading in the text), `cmake --install` puts them into
# share/qx-datalogger, and the installed desktop program names its program
# folder under the user's data folder and the guide there.
#   napoveda.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail=0

for pair in cs:QX_datalogger_Napoveda.pdf en:QX_datalogger_Help.pdf; do
  lang=${pair%%:*}
  pdf=$build/share/qx-datalogger/${pair#*:}
  md=$src/docs/napoveda/napoveda_$lang.md
  if ! pages=$(pdfinfo "$pdf" 2>"$dir/err" | sed -n 's/^Pages: *//p') || [ -z "$pages" ]; then
    echo "$pdf is not a PDF pdfinfo reads:"; cat "$dir/err"; fail=1; continue
  fi
  chapters=$(grep -c '^# ' "$md")
  if [ "$pages" -lt "$chapters" ]; then
    echo "$pdf has $pages pages for $chapters chapters"; fail=1
  fi
  # Headings may wrap on the page and "fi" be set as a ligature: compare
  # with the whitespace folded and the ligatures spelled out.
  text=$(pdftotext -enc UTF-8 "$pdf" - | sed 's/ﬁ/fi/g; s/ﬂ/fl/g' | tr -s ' \n' '  ')
  grep '^# ' "$md" | sed 's/^# //' | while IFS= read -r heading; do
    case "$text" in
      *"$heading"*) ;;
      *) echo "$pdf lacks the chapter \"$heading\""; exit 1 ;;
    esac
  done || fail=1
done

if ! cmake --install "$build" --prefix "$dir/prefix" >"$dir/install.log" 2>&1; then
  cat "$dir/install.log"; exit 1
fi
for name in QX_datalogger_Napoveda.pdf QX_datalogger_Help.pdf; do
  if ! cmp -s "$build/share/qx-datalogger/$name" "$dir/prefix/share/qx-datalogger/$name"; then
    echo "cmake --install did not put $name into share/qx-datalogger"; fail=1
  fi
done

# Installed, the program folder is the user's data folder, and the guide is looked for there.
mkdir "$dir/home"
out=$(env -u XDG_DATA_HOME HOME="$dir/home" LANG=C.UTF-8 LC_ALL= LANGUAGE= \
      "$dir/prefix/bin/qx-datalogger" --paths 2>&1)
expected="program folder: $dir/home/.local/share/qx-datalogger (installed)
settings file:  $dir/home/.local/share/qx-datalogger/QX_datalogger.ini
help document:  $dir/home/.local/share/qx-datalogger/QX_datalogger_Napoveda.pdf"
if [ "$out" != "$expected" ]; then
  printf 'the installed program says:\n%s\nexpected:\n%s\n' "$out" "$expected"; fail=1
fi
exit $fail
