#!/usr/bin/env python3
"""Checks the meter's state that Ardour saved after a session rolled over its Dummy backend's sine wave: the
meter's version, and a measurement (read-outs, integrated loudness and transport position) of that tone.
  meter-state-check.py vst3|vst2-bank FILE
vst3: FILE is the plug-in's state; vst2-bank: FILE is the bank chunk (header, one preset's name, its state)."""
import math
import struct
import sys

from meter_state import meter_state

kind, path = sys.argv[1], sys.argv[2]
state = meter_state(kind, path)
version, m_max, s_max, tp_max, integrated, lra = struct.unpack_from("<i5d", state, 0)
position = struct.unpack_from("<i", state, 4 + 9 * 8)[0]
print(f"version {version}, M max {m_max:.2f}, S max {s_max:.2f}, TP max {tp_max:.2f}, I {integrated:.2f}, "
      f"LRA {lra:.2f}, position {position}")
assert version == 10003, "not the meter's state"
assert position >= 4800, "less than a tenth of a second was measured"
for name, value in (("momentary maximum", m_max), ("true-peak maximum", tp_max)):
    assert math.isfinite(value) and -60.0 < value < 3.0, f"no tone in the {name}: {value}"
