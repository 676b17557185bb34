#!/bin/sh
# The user guides: each PDF was rendered with every chapter (a page of its own
# at least, and its heading in the text) on a number of pages in the range
# expected, with every screenshot the guide names made by the build and
# embedded; the troubleshooting chapter of each names every bus code a user
# can meet with its text as the program shows it in that language (the list
# comes from qx_kody_napovedy, named by QX_KODY_NAPOVEDY); `cmake --install`
# puts the guides into share/qx-datalogger, and the installed desktop program
# names its program folder under the user's data folder and the guide there.
# Every text a guide quotes is the program's own, whole: the Czech guide's
# „…“ a string in the sources (a mnemonic's & left out, … standing for what
# the program fills in), the English guide's "…" in the English translation or among the texts
# that stay as written (the bus's, the logo's), but for the few examples below.
#   napoveda.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail=0

# A guide of one page per chapter would have lost its pictures or its codes;
# one far longer has gained something it should not (a picture too tall for
# its page, a table broken into a page each).
min_pages=15
max_pages=32

for pair in cs:QX_datalogger_Napoveda.pdf:Řešení\ potíží en:QX_datalogger_Help.pdf:Troubleshooting; do
  lang=${pair%%:*}
  rest=${pair#*:}
  pdf=$build/share/qx-datalogger/${rest%%:*}
  troubleshooting=${rest#*:}
  md=$src/docs/napoveda/napoveda_$lang.md
  if ! pages=$(pdfinfo "$pdf" 2>"$dir/err" | sed -n 's/^Pages: *//p') || [ -z "$pages" ]; then
    echo "$pdf is not a PDF pdfinfo reads:"; cat "$dir/err"; fail=1; continue
  fi
  chapters=$(grep -c '^# ' "$md")
  if [ "$pages" -lt "$chapters" ]; then
    echo "$pdf has $pages pages for $chapters chapters"; fail=1
  fi
  if [ "$pages" -lt "$min_pages" ] || [ "$pages" -gt "$max_pages" ]; then
    echo "$pdf has $pages pages, expected $min_pages to $max_pages"; fail=1
  fi

  # Every picture the guide names was made by the build, and each is in the PDF.
  pictures=$(grep -o '](snimky/[^)]*)' "$md" | sed 's/^](snimky\///; s/)$//')
  named=0
  for p in $pictures; do
    named=$((named + 1))
    if [ ! -s "$build/tools/napoveda/snimky_$lang/$p" ]; then
      echo "$md names snimky/$p, which the build did not make"; fail=1
    fi
  done
  if [ "$named" -lt 8 ]; then
    echo "$md names $named screenshots"; fail=1
  fi
  embedded=$(pdfimages -list "$pdf" | tail -n +3 | grep -c ' image ')
  if [ "$embedded" -ne "$named" ]; then
    echo "$pdf holds $embedded pictures, its guide names $named"; fail=1
  fi

  # Every code with its text in a row of the troubleshooting chapter's tables:
  # the code among the numbers of the cells before the cell of its text.
  if [ -z "${QX_KODY_NAPOVEDY:-}" ]; then
    echo "QX_KODY_NAPOVEDY does not name qx_kody_napovedy"; fail=1
  elif ! "$QX_KODY_NAPOVEDY" "$lang" >"$dir/kody_$lang" 2>"$dir/err"; then
    echo "qx_kody_napovedy $lang failed:"; cat "$dir/err"; fail=1
  else
    sed -n "/^# [0-9]*\. $troubleshooting\$/,/^# /p" "$md" >"$dir/reseni_$lang"
    if [ ! -s "$dir/reseni_$lang" ]; then
      echo "$md has no chapter \"$troubleshooting\""; fail=1
    fi
    missing=$(awk -F'\t' 'NR == FNR { text[$1] = $2; next }
      /^\|/ {
        n = split($0, cell, "|")
        for (i = 2; i < n; i++) {
          gsub(/^ +| +$/, "", cell[i])
          for (k in text)
            if (cell[i] == text[k])
              for (j = 2; j < i; j++) {
                m = split(cell[j], num, /, */)
                for (q = 1; q <= m; q++) if (num[q] == k) found[k] = 1
              }
        }
      }
      END { for (k in text) if (!(k in found)) print k " - " text[k] }' \
      "$dir/kody_$lang" "$dir/reseni_$lang" | sort -n)
    if [ -n "$missing" ]; then
      echo "the chapter \"$troubleshooting\" of $md lacks:"; echo "$missing"; fail=1
    fi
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

# Quotes that are examples or forms put together from several texts.
examples='113 - Nelze otevřít port COM5 (/dev/ttyS4: No such file or directory)
714 - Modbus výjimka 2: neplatná adresa dat (jednotka 1, registr 400)
Chyba komunikace (kód - text)
Communication error (code - text)
kód - text
code - text
MQTT: připojeno
MQTT: connected
Permission denied'
for lang in cs en; do
  md=$src/docs/napoveda/napoveda_$lang.md
  corpus=$dir/texty_$lang
  if [ "$lang" = cs ]; then
    cat "$src"/ui/*.cpp "$src"/task/*.h "$src"/engine/*.cpp "$src"/bus/*.cpp | sed 's/&//g' >"$corpus"
    tr '\n' ' ' <"$md" | grep -o '„[^“]*“' | sed 's/^„//; s/“$//' >"$dir/citace_$lang"
  else
    sed -n 's/.*<translation>\(.*\)<\/translation>.*/"\1"/p' "$src/ui/translations/qx-datalogger_en.ts" |
      sed "s/&amp;//g; s/&apos;/'/g; s/&quot;/\"/g; s/&lt;/</g; s/&gt;/>/g" >"$corpus"
    cat "$src"/bus/*.cpp "$src"/task/*.h "$src"/ui/*.cpp | sed 's/&//g' >>"$corpus"
    tr '\n' ' ' <"$md" | grep -o '"[^"]*"' | sed 's/^"//; s/"$//' >"$dir/citace_$lang"
  fi
  # One awk for all quotes: a process per quote takes a minute on a busy machine.
  tr -s ' ' <"$dir/citace_$lang" | awk -v ex="$examples" '
    # The corpus as one string, joined in halves (appending line by line is
    # quadratic in mawk).
    function join(a, b,   h) {
      if (a == b) return text[a]
      h = int((a + b) / 2)
      return join(a, h) "\n" join(h + 1, b)
    }
    BEGIN { n = split(ex, e, "\n"); for (i = 1; i <= n; i++) skip[e[i]] = 1 }
    FNR == NR { text[++m] = $0; next }
    FNR == 1 { corpus = join(1, m) }
    ($0 in skip) || ($0 in seen) { next }
    {
      seen[$0] = 1
      re = $0
      gsub(/[][\\.*^$?+(){}|\/]/, "\\\\&", re)
      gsub(/…/, "[^\n]*", re)
      if (!match(corpus, "\" *" re " *\"")) print
    }' "$corpus" - | while IFS= read -r t; do
    echo "$md quotes \"$t\", which the program does not say"
  done >"$dir/nezname_$lang"
  if [ -s "$dir/nezname_$lang" ]; then cat "$dir/nezname_$lang"; fail=1; fi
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
