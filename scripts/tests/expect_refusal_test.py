#!/usr/bin/env python3
"""scripts/tests/expect_refusal.sh passes a command only where it ends with the refusal's status
and its error output holds the refusal's line whole: a missing program (127), a crash (a signal),
the right status with another line, or the right line with another status fails it.

Each command runs in a folder the test makes fresh, and ends with the test (ending.py)."""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ending  # noqa: E402
from scratch import WAIT_SECONDS, scratch_root  # noqa: E402

SCRIPT = pathlib.Path(__file__).resolve().parent / "expect_refusal.sh"
LINE = "tool: the key count must be a whole number: 'abc'"


class ExpectRefusal(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="expect-refusal-", dir=scratch_root()))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def judged(self, status, command):
        """expect_refusal.sh's status for a command expected to refuse with status and LINE, and what
        it said."""
        judge = ending.start(["sh", str(SCRIPT), str(status), LINE, *command], cwd=self.folder,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            said, _ = judge.communicate(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            ending.end(judge)
            self.fail(f"expect_refusal.sh did not end within {WAIT_SECONDS} s")
        return ending.finish(judge, WAIT_SECONDS), said

    def test_only_the_refusals_status_with_its_line_passes(self):
        # Each prints LINE where it is to be read (its error output) unless the case says otherwise;
        # a failed one is named with the status the command ended with (None: the case passes).
        says = f"echo \"{LINE}\" >&2"
        for name, command, ended in [
                ("the status and the line", ["sh", "-c", f"echo other >&2; {says}; exit 2"], None),
                ("a missing program", [str(self.folder / "no-such-tool")], 127),
                ("a crash after the line", ["sh", "-c", f"{says}; kill -SEGV $$"], 139),
                ("the status with another line", ["sh", "-c", "echo 'tool: something else' >&2; exit 2"], 2),
                ("the status with the line inside a longer one", ["sh", "-c", f"echo \"{LINE}!\" >&2; exit 2"], 2),
                ("the status with the line on the standard output", ["sh", "-c", f"echo \"{LINE}\"; exit 2"], 2),
                ("the line with another refusal's status", ["sh", "-c", f"{says}; exit 1"], 1),
                ("the line, and no failure", ["sh", "-c", f"{says}; exit 0"], 0)]:
            with self.subTest(name):
                status, said = self.judged(2, command)
                self.assertEqual(1 if ended is not None else 0, status, said)
                if ended is not None:
                    self.assertIn(f"ended with status {ended}, not the refusal's 2 with the line: {LINE}", said)


if __name__ == "__main__":
    unittest.main()
