#!/usr/bin/env python3
"""Checks one parameter's value in the meter's state that Ardour saved; exits 1 when it differs.
  meter-parameter-check.py vst3|vst2-bank FILE INDEX VALUE"""
import sys

from meter_state import meter_state, parameters

kind, path, index, expected = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
value = parameters(meter_state(kind, path))[index]
print(f"parameter {index}: {value}")
sys.exit(0 if value == expected else 1)
