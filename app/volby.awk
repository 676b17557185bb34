# One description of a program's command line gives both its --help text and
# the synopsis, options and exit status sections of its manual page, so the
# two cannot tell of different options.
#
#   awk -v vystup=help -v program=qxlog -f volby.awk VOLBY.txt > Pouziti.h
#   awk -v vystup=man -v program=qxlog -v verze=1.10 -f volby.awk VOLBY.txt PAGE.1.in > PAGE.1
#
# VOLBY.txt: an entry is a line at the left margin, its text the lines after it
# that begin with a tab (joined into one paragraph). Entries:
#   usage WORDS           a usage line of --help
#   synopsis WORDS        a synopsis line of the manual page and of --help
#   command NAME WORDS    a command with its arguments (a synopsis line too)
#   option --NAME [ARG] [(CONTEXT)]
#   status N              an exit status
# Lines beginning with # are comments. In the page template, lines @SYNOPSIS@,
# @COMMANDS@, @OPTIONS@ and @EXIT@ take the generated sections and @VERSION@ the version.

function flush_text() {
    if (n > 0 && cur > 0) text[cur] = acc
    acc = ""
}

FNR == NR {
    if ($0 ~ /^#/ || $0 ~ /^[ \t]*$/) next
    if ($0 ~ /^\t/) {
        line = $0
        sub(/^\t+/, "", line)
        acc = (acc == "") ? line : acc " " line
        next
    }
    flush_text()
    kind = $1
    head = $0
    sub(/^[a-z]+[ \t]*/, "", head)
    n++
    cur = n
    kinds[n] = kind
    heads[n] = head
    text[n] = ""
    next
}

# The template of the manual page (second file).
{
    if (!flushed) { flush_text(); flushed = 1 }
    if ($0 == "@SYNOPSIS@") { man_synopsis(); next }
    if ($0 == "@COMMANDS@") { man_list("command"); next }
    if ($0 == "@OPTIONS@") { man_list("option"); next }
    if ($0 == "@EXIT@") { man_list("status"); next }
    gsub(/@VERSION@/, verze)
    print
}

END {
    if (!flushed) flush_text()
    if (vystup == "help") help()
}

# ---- --help ----

function wrap(s, indent, first_col,    out, col, w, i, nw, words, pad, fresh) {
    # Fills s into lines of at most 79 columns; the first line starts at
    # first_col (the caller has printed up to it), the others at `indent`.
    nw = split(s, words, " ")
    out = ""
    col = first_col
    fresh = 1
    pad = sprintf("%" indent "s", "")
    for (i = 1; i <= nw; i++) {
        w = words[i]
        if (!fresh && col + 1 + length(w) > 79) {
            out = out "\n" pad
            col = indent
            fresh = 1
        }
        if (!fresh) { out = out " "; col++ }
        out = out w
        col += length(w)
        fresh = 0
    }
    return out
}

function keep_groups(h,    out, c, i, depth) {
    # Spaces inside [ ] do not break a line: "[--mqtt URL]" stays whole.
    out = ""
    depth = 0
    for (i = 1; i <= length(h); i++) {
        c = substr(h, i, 1)
        if (c == "[") depth++
        if (c == "]") depth--
        out = out ((c == " " && depth > 0) ? "\001" : c)
    }
    return out
}

function help_entry(h, t, col,    line, cont) {
    # A head too long for one line goes on under its second word.
    cont = index(h, " ") ? 2 + index(h, " ") : 4
    if (cont > 12) cont = 4
    cont = index(substr(h, cont - 1), " ") ? cont + index(substr(h, cont - 1), " ") - 1 : cont
    line = "  " wrap(keep_groups(h), cont, 2)
    gsub(/\001/, " ", line)
    if (t == "") return line "\n"
    if (line !~ /\n/ && length(line) <= col - 2) return sprintf("%-" col "s", line) wrap(t, col, col) "\n"
    return line "\n" sprintf("%" col "s", "") wrap(t, col, col) "\n"
}

function help(    i, out, first, section, k) {
    out = ""
    first = 1
    for (i = 1; i <= n; i++) {
        if (kinds[i] != "usage") continue
        out = out (first ? "Usage: " : "       ") heads[i] "\n"
        first = 0
    }
    for (i = 1; i <= n; i++) {
        if (kinds[i] != "synopsis") continue
        out = out (first ? "Usage: " : "       ") program " " heads[i] "\n"
        first = 0
    }
    split("command option status", order, " ")
    split("Commands:|Options:|Exit status:", titles, "|")
    for (k = 1; k <= 3; k++) {
        section = ""
        for (i = 1; i <= n; i++) {
            if (kinds[i] != order[k]) continue
            section = section help_entry(heads[i], text[i], order[k] == "status" ? 7 : 28)
        }
        if (section != "") out = out "\n" titles[k] "\n" section
    }
    # A raw string literal: the text holds quotes and backslashes as they are.
    printf "// Generated from the program's command-line description; edit that file.\n"
    printf "#pragma once\n"
    printf "inline constexpr const char* kPouziti = R\"QXVOLBY(%s)QXVOLBY\";\n", out
}

# ---- manual page ----

function roff(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}

function line_start(s) {
    # A text line that begins with a dot or a quote would be read as a request.
    if (s ~ /^[.']/) return "\\&" s
    return s
}

# Options bold, placeholders (words in capitals) italic, the rest roman.
function man_words(s,    out, tok) {
    out = ""
    while (s != "") {
        if (match(s, /^--[a-z0-9][a-z0-9-]*/)) {
            tok = substr(s, 1, RLENGTH)
            out = out "\\fB" roff(tok) "\\fR"
        } else if (substr(s, 1, 1) == "\001") {
            tok = "\\ "
            RLENGTH = 1
            out = out tok
        } else if (match(s, /^[A-Z][A-Z0-9_]*/) && !(substr(s, RLENGTH + 1, 1) ~ /[a-z]/)) {
            tok = substr(s, 1, RLENGTH)
            out = out "\\fI" roff(tok) "\\fR"
        } else {
            tok = substr(s, 1, 1)
            RLENGTH = 1
            out = out roff(tok)
        }
        s = substr(s, RLENGTH + 1)
    }
    return out
}

# Running text: option names bold and never hyphenated.
function man_text(s,    out) {
    out = ""
    while (match(s, /--[a-z0-9][a-z0-9-]*/)) {
        out = out roff(substr(s, 1, RSTART - 1)) "\\fB\\%" roff(substr(s, RSTART, RLENGTH)) "\\fR"
        s = substr(s, RSTART + RLENGTH)
    }
    return out roff(s)
}

function man_synopsis(    i, name, rest, first) {
    print ".ad l"
    first = 1
    for (i = 1; i <= n; i++) {
        if (kinds[i] != "command" && kinds[i] != "synopsis") continue
        if (!first) print ".br"
        first = 0
        if (kinds[i] == "command") {
            name = heads[i]
            rest = ""
            if (match(name, / /)) { rest = substr(name, RSTART + 1); name = substr(name, 1, RSTART - 1) }
            print line_start("\\fB" roff(program " " name) "\\fR" (rest == "" ? "" : " " man_words(keep_groups(rest))))
        } else {
            print line_start("\\fB" roff(program) "\\fR " man_words(keep_groups(heads[i])))
        }
    }
    print ".ad"
}

function man_list(kind,    i, h, ctx) {
    for (i = 1; i <= n; i++) {
        if (kinds[i] != kind) continue
        print ".TP"
        h = heads[i]
        if (kind == "status") {
            print ".B " h
        } else if (kind == "command") {
            sub(/ .*/, "", h)
            print ".B " h
        } else {
            ctx = ""
            if (match(h, / \([^)]*\)$/)) { ctx = substr(h, RSTART + 2, RLENGTH - 3); h = substr(h, 1, RSTART - 1) }
            print line_start(man_words(h))
            if (ctx != "") print line_start("(" man_words(ctx) ")")
        }
        print line_start(man_text(text[i]))
    }
}
