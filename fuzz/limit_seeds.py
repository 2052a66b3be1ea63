#!/usr/bin/env python3
"""Writes seeds that sit at the bounds the readers of outside input keep.

    fuzz/limit_seeds.py DIR [--at-most BYTES | --more-than BYTES]

Each seed goes to DIR/<target>/limit_<name>.bin. The small ones are committed in
fuzz/corpus/ (made with `fuzz/limit_seeds.py fuzz/corpus --at-most 131072`); fuzz/run
writes the large ones into its build directory before each run, so that the
repository holds no file of a megabyte. Mutations of a seed at a bound fall on both
sides of it.
"""

import os
import sys

MIB = 1 << 20

# The bounds, as the readers keep them.
MAX_HEADER_BYTES = MIB          # http: interim answers, head and trailer section together
MAX_FRAMING_LINE = 4096         # http: a chunk-size line must be shorter
MAX_JSON_DEPTH = 10000          # json: nesting
MAX_GOB_NODES = 1 << 15         # gob: values of one decoded tree
MAX_GOB_FIELDS = 1 << 15        # gob: struct fields of a stream's definitions
MAX_GOB_DEFINITIONS = 1024      # gob: definitions of a stream

# Byte 0 of an http_response input: GET (a multiple of 5), reads of 31 bytes (>> 3 is 30).
GET_IN_PIECES = bytes([240])


# -- http answers ------------------------------------------------------------------------

def answer(head_lines, body=b"{}"):
    head = b"HTTP/1.1 200 OK\r\n" + b"".join(line + b"\r\n" for line in head_lines)
    return GET_IN_PIECES + head + b"Content-Length: %d\r\n\r\n" % len(body) + body


def long_header_field():
    """A header field past 64 KiB, as no real answer has one but any may."""
    return answer([b"X-Long: " + b"a" * 70000])


def longest_chunk_line():
    """A chunk-size line one byte shorter than refused (4095 with its CRLF)."""
    extension = b"1;ext=" + b"e" * (MAX_FRAMING_LINE - 1 - len(b"1;ext=") - 2)
    return (GET_IN_PIECES + b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + extension + b"\r\n{\r\n" +
            b"1\r\n}\r\n0\r\n\r\n")


def head_near_the_limit():
    """A head of many fields, a few hundred bytes short of the head's bound."""
    line = b"X-Filler-%06d: " + b"v" * 100
    lines = []
    size = len(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n")
    while size + len(line) + 2 + 512 < MAX_HEADER_BYTES:
        lines.append(line % len(lines))
        size += len(lines[-1]) + 2
    return answer(lines)


# -- JSON --------------------------------------------------------------------------------

def nested(depth, inner=b"1"):
    return b"[" * depth + inner + b"]" * depth


# Each nests as deep as the decoder goes, counting the records around, in a member the
# records do not know (skipped, but read to its end).
def deepest_record():
    return b'{"label":"deep","nested":' + nested(MAX_JSON_DEPTH - 1) + b"}"


def deepest_list():
    return b'{"a":{"label":"deep","nested":' + nested(MAX_JSON_DEPTH - 2) + b"}}"


def deepest_config():
    return b'{"Locale":"fr_FR","SpaceFields":{"Guid":"g","Name":"n"},"nested":' + nested(MAX_JSON_DEPTH - 1) + b"}"


# -- gob ---------------------------------------------------------------------------------

def gob_uint(v):
    if v < 0x80:
        return bytes([v])
    raw = v.to_bytes((v.bit_length() + 7) // 8, "big")
    return bytes([256 - len(raw)]) + raw


def gob_int(v):
    return gob_uint((~v << 1) | 1 if v < 0 else v << 1)


def gob_message(body):
    return gob_uint(len(body)) + body


def slice_definition(type_id, elem):
    # wireType field 1 (SliceT): CommonType {Id}, Elem
    return gob_message(gob_int(-type_id) + b"\x02\x01\x02" + gob_int(type_id) + b"\x00\x01" + gob_int(elem) +
                       b"\x00\x00")


def struct_definition(type_id, fields):
    body = gob_int(-type_id) + b"\x03\x01\x02" + gob_int(type_id) + b"\x00"
    if fields:
        body += b"\x01" + gob_uint(len(fields))
        for name, field_type in fields:
            if name:
                body += b"\x01" + gob_uint(len(name)) + name
            if field_type is not None:
                body += (b"\x01" if name else b"\x02") + gob_int(field_type)
            body += b"\x00"
    return gob_message(body + b"\x00\x00")


def widest_tree():
    """A slice of booleans that takes the whole node budget of a value: the slice, and
    each element twice (when the slice is sized, and when the element is decoded)."""
    count = (MAX_GOB_NODES - 1) // 2
    return slice_definition(65, 1) + gob_message(gob_int(65) + b"\x00" + gob_uint(count) + b"\x01" * count)


def widest_definitions():
    """Struct definitions whose fields together take the whole field budget, then a
    value. All fields but the first are empty, so that the seed stays small."""
    half = MAX_GOB_FIELDS // 2
    fields = [(b"F", 2)] + [(b"", None)] * (half - 1)
    return struct_definition(65, fields) + struct_definition(66, fields) + gob_message(gob_int(66) + b"\x01\x02\x00")


def most_definitions():
    """As many definitions as a stream may make, then a value of the last."""
    stream = b"".join(struct_definition(type_id, [(b"A", 6)]) for type_id in range(65, 65 + MAX_GOB_DEFINITIONS))
    last = 64 + MAX_GOB_DEFINITIONS
    return stream + gob_message(gob_int(last) + b"\x01\x01x\x00")


SEEDS = {
    "http_response": {
        "long_header_field": long_header_field,
        "longest_chunk_line": longest_chunk_line,
        "head_near_the_limit": head_near_the_limit,
    },
    "json_records": {"deepest_record": deepest_record},
    "json_summary_list": {"deepest_list": deepest_list},
    "json_host_config": {"deepest_config": deepest_config},
    "gob_reply": {
        "widest_tree": widest_tree,
        "widest_definitions": widest_definitions,
        "most_definitions": most_definitions,
    },
}


def write(directory, at_most=None, more_than=None):
    """Writes the seeds whose size passes the filters; returns their paths."""
    written = []
    for target, seeds in SEEDS.items():
        for name, make in seeds.items():
            data = make()
            if (at_most is not None and len(data) > at_most) or (more_than is not None and len(data) <= more_than):
                continue
            os.makedirs(os.path.join(directory, target), exist_ok=True)
            path = os.path.join(directory, target, "limit_%s.bin" % name)
            with open(path, "wb") as f:
                f.write(data)
            written.append(path)
    return written


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if argv else 2
    at_most = more_than = None
    if len(argv) == 3 and argv[1] == "--at-most":
        at_most = int(argv[2])
    elif len(argv) == 3 and argv[1] == "--more-than":
        more_than = int(argv[2])
    elif len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path in write(argv[0], at_most, more_than):
        print("%8d %s" % (os.path.getsize(path), path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
