#!/usr/bin/python3
"""Independent reader of archive files: dumps what dbfread and the csv module
see, one item a line, so the C++ tests can compare it.

    cti_archiv.py dbf FILE   fields, header count, rows (values by repr)
    cti_archiv.py csv FILE   rows, cells joined by "|"
"""
import csv
import sys


def dump_dbf(path):
    import dbfread

    table = dbfread.DBF(path, encoding="cp1250", char_decode_errors="strict")
    print("fields " + " ".join(
        "%s:%s:%d:%d" % (f.name, f.type, f.length, f.decimal_count) for f in table.fields))
    print("header_records %d" % table.header.numrecords)
    rows = list(table)
    print("rows %d" % len(rows))
    for r in rows:
        print("row " + "|".join(repr(v) for v in r.values()))


def dump_csv(path):
    with open(path, newline="", encoding="cp1250") as f:
        for row in csv.reader(f, delimiter=";"):
            print("row " + "|".join(row))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("dbf", "csv"):
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[1] == "dbf":
        dump_dbf(sys.argv[2])
    else:
        dump_csv(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
