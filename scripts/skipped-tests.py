#!/usr/bin/env python3
"""Prints how many tests a CTest run skipped and why, and which failed, from its JUnit report.

    skipped-tests.py <label> <report.xml>
    skipped-tests.py --failed <label> <report.xml> <log>
    skipped-tests.py --totals [--stopped [--cut-short <report.xml>]] <report.xml>...

A test that skips says why in its output (GoogleTest's "Skipped" line, then the
reason); a skip nobody reads would hide a test that CI never runs.

With --failed, the tests that failed, each named with where its output is (the build's
log, and a plug-in test's folder kept for a look): nothing where all passed. Its status
is the build's verdict from the report alone: 0 where it was read and no test in it
failed, 1 otherwise (a report CTest could not write is missing, whatever its status).

With --totals, one line counts the tests of every report, e.g. "tests: 9493 passed,
0 failed, 12 skipped". A report that is missing or unreadable (its build failed
before the tests ran) counts as one failed test. With --stopped (the run stopped before its
end), the line says so ("tests: 2 passed, 0 failed, 1 skipped before the run stopped"), and
the report given with --cut-short, of the build the stop cut short, counts its tests where it
was written whole and nothing where it was not: a stop fails no test.
"""
import sys
import xml.etree.ElementTree as ElementTree


def reason_of(case):
    output = case.findtext("system-out") or ""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped"):
            following = [text.strip() for text in lines[i + 1:] if text.strip()]
            if following and not following[0].startswith("["):
                return following[0]
            return "no reason given"
    skipped = case.find("skipped")
    message = skipped.get("message") if skipped is not None else None
    return message or "no reason given"


def is_skipped(case):
    return case.find("skipped") is not None or case.get("status") in ("notrun", "disabled")


def is_failed(case):
    return case.find("failure") is not None or case.find("error") is not None or case.get("status") == "fail"


# What a plug-in test that failed says of the folder it keeps its files in.
KEPT = "files are kept for a look in "


def kept_folder(case):
    for line in (case.findtext("system-out") or "").splitlines():
        if KEPT in line:
            return line.split(KEPT, 1)[1].strip()
    return None


def failed(label, report, log):
    try:
        cases = list(ElementTree.parse(report).getroot().iter("testcase"))
    except (OSError, ElementTree.ParseError) as error:
        print(f"== {label}: its tests failed: no report of them could be read ({error}); CTest's output is in {log}")
        return 1
    failures = sorted((case.get("name", "?"), kept_folder(case)) for case in cases if is_failed(case))
    if not failures:
        return 0
    count = len(failures)
    print(f"== {label}: {count} test{'' if count == 1 else 's'} failed, {'its' if count == 1 else 'their'} "
          f"output in {log}")
    for name, folder in failures:
        print(f"   {name}" + (f" (its files kept in {folder})" if folder else ""))
    return 1


def totals(reports, stopped=False, cut_short=None):
    passed = failed = skipped = 0
    for report, cut in [(report, False) for report in reports] + ([(cut_short, True)] if cut_short else []):
        try:
            cases = list(ElementTree.parse(report).getroot().iter("testcase"))
        except (OSError, ElementTree.ParseError):
            # The build the stop cut short failed nothing: its tests had not ended.
            if not cut:
                failed += 1
            continue
        for case in cases:
            if is_failed(case):
                failed += 1
            elif is_skipped(case):
                skipped += 1
            else:
                passed += 1
    said = " before the run stopped" if stopped else ""
    print(f"tests: {passed} passed, {failed} failed, {skipped} skipped{said}")
    return 0


def main():
    if sys.argv[1] == "--totals":
        reports, stopped, cut_short = sys.argv[2:], False, None
        if reports[:1] == ["--stopped"]:
            reports, stopped = reports[1:], True
            if reports[:1] == ["--cut-short"]:
                reports, cut_short = reports[2:], reports[1]
        return totals(reports, stopped, cut_short)
    if sys.argv[1] == "--failed":
        return failed(*sys.argv[2:5])
    label, report = sys.argv[1], sys.argv[2]
    try:
        cases = ElementTree.parse(report).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        print(f"== {label}: no test report to count skips from ({error})")
        return 0
    skipped = [(case.get("name", "?"), reason_of(case)) for case in cases if is_skipped(case)]
    print(f"== {label}: {len(skipped)} test{'' if len(skipped) == 1 else 's'} skipped")
    for name, reason in sorted(skipped):
        print(f"   {name}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
