#!/usr/bin/python3
"""Opens archive files the way their users do: every DBF with dbfread and
with pandas (through dbfread's records), every CSV and text file with pandas.

    otevri_archivy.py FILE...

Prints one line "FAIL file: reason" for each file that does not open and
exits 1 when there was any; a missing pandas is reported and exits 77.
"""
import sys

try:
    import dbfread
    import pandas
except ImportError as e:
    print("missing: %s" % e)
    sys.exit(77)


def open_file(path):
    if path.endswith(".dbf"):
        table = dbfread.DBF(path, encoding="cp1250", char_decode_errors="replace")
        pandas.DataFrame(iter(table))
    elif path.endswith(".csv"):
        pandas.read_csv(path, sep=";", encoding="cp1250")
    else:
        pandas.read_csv(path, sep="\t", encoding="cp1250")


def main():
    failed = 0
    for path in sys.argv[1:]:
        try:
            open_file(path)
        except Exception as e:  # any refusal of a reader counts
            print("FAIL %s: %s: %s" % (path, type(e).__name__, str(e).splitlines()[0] if str(e) else ""))
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
