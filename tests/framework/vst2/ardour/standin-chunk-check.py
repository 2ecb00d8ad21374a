#!/usr/bin/env python3
"""Checks a stand-in plug-in bank chunk saved by Ardour: header, one preset "Empty", and a measurement of
the Dummy backend's sine wave (frames seen and a peak on the first input)."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
assert data[:8] == bytes([0x74, 0x66, 0x66, 0x70, 0, 0, 1, 0]), "header"
name_length = struct.unpack_from("<i", data, 8)[0]
assert data[12:12 + name_length] == b"Empty" and data[12 + name_length] == 1, "preset"
state = 13 + name_length
marker, frames, count = struct.unpack_from("<idi", data, state)
peaks = struct.unpack_from("<6f", data, state + 16)
print(f"frames {frames:.0f}, peaks {peaks}")
assert marker == 0x53744931 and count == 6
assert frames >= 4800, "less than a tenth of a second was measured"
assert 0.01 < peaks[0] <= 1.0, "no tone on the first input"
