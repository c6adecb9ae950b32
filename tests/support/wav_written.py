#!/usr/bin/env python3
# Quillomat - rolling capture plug-in
# Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
#
# Exits 0 once a WAV file is written whole: the sizes its header is given after the audio is
# in, the RIFF chunk's and the data chunk's, both reach the file's end. A take still being
# written has the header it started with, whose data chunk is empty.
#   wav_written.py FILE

import struct
import sys

try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    sys.exit(1)

if len(data) < 12 or data[:4] != b"RIFF" or struct.unpack("<I", data[4:8])[0] + 8 != len(data):
    sys.exit(1)

at = 12
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if kind == b"data":
        sys.exit(0 if size > 0 and at + 8 + size + (size & 1) == len(data) else 1)
    at += 8 + size + (size & 1)
sys.exit(1)
