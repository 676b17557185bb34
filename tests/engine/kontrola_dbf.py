"""Checks a DBF archive table of the engine's end-to-end tests.

kontrola_dbf.py FILE MIN_RECORDS
Every record must be whole: the header's record count agrees with the file
length (python3-dbfread alone would hide a torn last record), the table ends
with 0x1A, the index runs 1, 2, 3, ... and every record holds the values the
simulated modules send, or zero where its error word marks a failed read.
"""
import struct
import sys

import dbfread

path, min_records = sys.argv[1], int(sys.argv[2])
with open(path, "rb") as f:
    data = f.read()
count, header_len, record_len = struct.unpack("<IHH", data[4:12])
fail = []
if data[-1:] != b"\x1a":
    fail.append("last byte is not 0x1A")
if len(data) != header_len + count * record_len + 1:
    fail.append("length %d != header %d + %d records x %d + 1" % (len(data), header_len, count, record_len))
records = list(dbfread.DBF(path, char_decode_errors="replace"))
if len(records) != count:
    fail.append("dbfread read %d records, header says %d" % (len(records), count))
if count < min_records:
    fail.append("%d records, expected at least %d" % (count, min_records))
# Channel values when read well; a failed read (its bit set in the error
# word) shows zero. Channels 3 and 4 never answer well.
expected = {"CH0": 21.5, "CH1": 617.0, "CH2": 2, "CH3": 0.0, "CH4": 0.0}
for i, r in enumerate(records):
    if r.get("INDEX") != i + 1:
        fail.append("record %d has INDEX %r" % (i, r.get("INDEX")))
    err = r.get("ERR0_31")
    if not isinstance(err, int) or err & 0b11000 != 0b11000 or err & ~0b11111:
        fail.append("record %d: ERR0_31 = %r" % (i, err))
        continue
    for j, (k, v) in enumerate(expected.items()):
        want = 0 if err & (1 << j) else v
        if r.get(k) != want:
            fail.append("record %d: %s = %r, expected %r (error word %d)" % (i, k, r.get(k), want, err))
    if not str(r.get("TIME", "")).strip():
        fail.append("record %d has no TIME" % i)
    if len(fail) > 20:
        break
if fail:
    print("\n".join(fail))
    sys.exit(1)
print("ok %d" % count)
