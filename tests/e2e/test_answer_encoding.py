"""Both transports offer gzip alone and undo it alike: several members in a row are one
body, a stream cut short is an error and never a record, and any other coding the
service names is left as it came, so that the record cannot be read."""

import base64
import gzip
import json
import os
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import commands_fixture as fx  # noqa: E402
import harness  # noqa: E402
import service  # noqa: E402

RECORD = json.dumps(fx.finished_record()).encode("utf-8")
PACKED = gzip.compress(RECORD)
HEADING = [fx.banner("show"), "Showing status for deployment web / space space-guid-1..."]
SHOWN = HEADING + ["OK", "", *fx.finished_record_lines(), ""]


def not_json(first_byte):
    return HEADING + ["Error umarshalling response body: invalid character %s looking for beginning of value"
                      % first_byte, ""]


# (what, Content-Encoding, body as sent, exit status, every line printed)
ENCODED_ANSWERS = [
    ("two gzip members, the record split between them", "gzip",
     gzip.compress(RECORD[:40]) + gzip.compress(RECORD[40:]), 0, SHOWN),
    ("a gzip member without its last 8 bytes, the record whole in it", "gzip", PACKED[:-8], 1,
     HEADING + ["FAILED", "Error reading response body: unexpected EOF", ""]),
    ("x-gzip, not offered", "x-gzip", PACKED, 1, not_json("'\\x1f'")),
    ("deflate, not offered", "deflate", zlib.compress(RECORD), 1, not_json("'x'")),
    ("gzip twice, not offered", "gzip, gzip", gzip.compress(PACKED), 1, not_json("'\\x1f'")),
]


class AnswerEncodingTest(fx.BothTransportsTestCase):
    def test_only_gzip_is_undone_and_alike_over_both_transports(self):
        for svc, env in self.services():
            for what, coding, body, status, lines in ENCODED_ANSWERS:
                with self.subTest(scheme=svc.url.split(":")[0], answer=what):
                    svc.force(method="GET", status=200, body_base64=base64.b64encode(body).decode("ascii"),
                              content_type="application/json", headers=[["Content-Encoding", coding]])
                    run = harness.run_plugin(["quillmar-show", "web", "--service-endpoint", svc.url], env=env)
                    self.assertEqual((status, lines, ""), (run.status, run.stdout.split("\n"), run.stderr))
                    self.assertEqual("gzip", service.header(svc.last_request(), "Accept-Encoding"))


if __name__ == "__main__":
    unittest.main()
