"""The meter's state as Ardour saves it, for the checks of the saved sessions.
vst3: the plug-in's state itself; vst2-bank: the bank chunk (header, one preset's name, its state)."""
import struct

PARAMETER_COUNT = 17


def meter_state(kind, path):
    data = open(path, "rb").read()
    if kind != "vst2-bank":
        return data
    assert data[:8] == bytes([0x74, 0x66, 0x66, 0x70, 0, 0, 1, 0]), "bank header"
    name_length = struct.unpack_from("<i", data, 8)[0]
    return data[13 + name_length:]


def parameters(state):
    """The 17 parameter values that follow the measurement: the version, nine doubles and three int32, the
    histogram's doubles, then eight vectors of 4-byte values, each after its count."""
    offset = 4 + 9 * 8 + 3 * 4
    bins = struct.unpack_from("<i", state, offset)[0]
    offset += 4 + bins * 8
    for _ in range(8):
        count = struct.unpack_from("<i", state, offset)[0]
        offset += 4 + count * 4
    return struct.unpack_from(f"<{PARAMETER_COUNT}d", state, offset)
