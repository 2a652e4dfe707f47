#!/usr/bin/env python3
"""scripts/run.sh over stand-ins for CMake and the main job's programs: the terminal gets the
stages and the verdict alone, and the log it names gets all the stages printed (the host's results,
the listed differences) with those lines; a failing stage shows its last lines, its name and the
log, and the status is 1. Stopped at any stage (Ctrl-C, SIGTERM, SIGHUP), it ends that stage's
whole process group before it ends, and says so. A job that ends before its output folder is judged
leaves no temporary log in the build folder; a failed build keeps its own there as main-job.log,
named, where no one else may write in that folder. What it is given (an argument, ZEQ_JOBS) is
checked before anything. The output folder is judged after the build by
the built host (the stand-in host program hands --judge-folder to the real one, which CTest names:
run_script_test.py HOST_PROGRAM HOST_LIBRARY), before anything is written into it.

Whatever it starts ends with it, as the test script's test does (see scriptprocs.py); its waits
are bounded."""
import ctypes
import grp
import os
import pathlib
import pwd
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scratch import WAIT_SECONDS, scratch_root  # noqa: E402
from scriptprocs import (FOLDERS, end, end_with_a_stop, group_of, group_runs, kill_noted, reached, runs,  # noqa: E402
                         sharing_its_group, start, stop)

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent


# Each stand-in prints what its program would, at length; $STUB_FAIL names one that fails. The
# stand-in of the stage $STUB_HANG runs until it is stopped, with a worker of its own (as CMake
# runs Ninja) writing into the log (the build's, in the build folder, until the output folder is
# judged), which on SIGTERM ends a moment later, with a last line in the log (as Ninja says it
# stopped; whatever the stage pipes its output through has ended by then, and its writes there fail
# without ending it):
# both note their process ids in $STUB_PIDS, then it says it is under way ($STUB_PIDS.ready) once
# the worker's first line has gone through whatever the stage pipes it through into the log, where
# the test looks for it (waiting at most as long as a test waits for a step).
# CMake's stand-in says how it was called and makes folders in the build folder, as a configuring
# does; "compile" fails its build with an error longer than the last lines shown. The host program's
# stand-in hands --judge-folder to the built host ($STUB_HOST holds it and its library).
STUBS = {
    "bin/hang.sh": """[ "$STUB_HANG" = "$stage" ] || return 0
log=$ZEQ_RUN_OUTPUT_DIR/main-job.log
[ "$stage" != build ] || log=$(ls "$ZEQ_RUN_BUILD_DIR"/main-job.log.*)
sh -c 'trap "sleep 0.5; echo \\"$0: stopped\\" >> \\"$1\\"; exit 2" TERM; trap "" PIPE
       echo $$ >> "$STUB_PIDS"; while :; do echo "$0: still writing"; sleep 0.05; done' "$stage" "$log" &
echo $$ >> "$STUB_PIDS"
while [ $(wc -l < "$STUB_PIDS") -lt 2 ]; do sleep 0.01; done
n=0
until grep -qxF "$stage: still writing" "$log" || [ $n -ge 30000 ]; do
  sleep 0.01
  n=$((n + 1))
done
: > "$STUB_PIDS.ready"
wait
""",
    "bin/dpkg-query": "#!/bin/sh\nprintf 'install ok installed'\n",
    "bin/cmake": """#!/bin/sh
stage=build . "$STUB_BIN/hang.sh"
echo "cmake $*"
[ "$3" != -B ] || mkdir -p "$4/CMakeFiles/zeq.dir"
for i in $(seq 40); do echo "-- configuring line $i"; done
[ "$STUB_FAIL" != cmake ] || { echo 'ninja: build stopped: subcommand failed.'; exit 1; }
if [ "$STUB_FAIL" = compile ] && [ "$1" = --build ]; then
  echo "FAILED: base/CMakeFiles/zeqbase.dir/kstring.cpp.o"
  echo "/usr/bin/c++ -O3 -c base/kstring.cpp"
  echo "base/kstring.cpp:12:5: error: 'x' was not declared in this scope"
  for i in $(seq 60); do echo "base/kstring.cpp:$((12 + i)):5: note: required from here ($i)"; done
  echo "ninja: build stopped: subcommand failed."
  exit 1
fi
""",
    "build/tools/zeqroundtrip": "#!/bin/sh\nstage='SDK round trip' . \"$STUB_BIN/hang.sh\"\n"
                                "echo 'Round trip: 9 curves of 1000 keys'\n",
    "build/host/tulo-standin": """#!/bin/sh
[ "$1" != --judge-folder ] || LD_LIBRARY_PATH=$STUB_HOST exec "$STUB_HOST/tulo-standin" "$@"
stage='plug-in road' . "$STUB_BIN/hang.sh"
if [ "$STUB_FAIL" = tulo-standin ]; then
  echo "// Warning: the plug-in file \\"$TULO_PLUG_IN_PATH/libzeqtulo.so\\" is not loaded: other users may write it"
  echo "tulo-standin: no plug-in zeqtulo on the path" >&2
  echo "tulo-standin: not run after the failure: -c argument 1" >&2
  exit 1
fi
n=0
for a in "$@"; do
  [ "$a" = -c ] || continue
  n=$((n + 1))
  echo "// Progress: -c argument $n started"
  echo "// Result: 1"
  echo "// Progress: -c argument $n done"
done
""",
    "build/tools/zeqcompare": """#!/bin/sh
for i in $(seq 30); do echo "  expected    files Model Model::leg.geometry[$i] different: 0.75 != 1"; done
if [ "$STUB_FAIL" = zeqcompare ]; then
  echo "  UNEXPECTED  files Model Model::arm different"
  echo "Comparison failed: 31 difference(s), 1 unexpected"
  exit 1
fi
echo "Comparison passed: 30 difference(s), 0 unexpected, 0 from known faults, 0 stale entries"
""",
    "build/plugin/libzeqtulo.so": "",
}

# The built host program and its library, as CTest names them (run_script_test.py HOST LIBRARY).
HOST = []


def no_host():
    return "no built host program named (run_script_test.py HOST_PROGRAM HOST_LIBRARY, as CTest runs it)"


def place_host(folder):
    """The built host program and its library in folder/real-host (0755; links where they may be,
    else copies), where the user the job runs as may run them."""
    place = folder / "real-host"
    place.mkdir()
    place.chmod(0o755)
    for source in HOST:
        target = place / os.path.basename(source)
        try:
            os.link(source, target)
        except OSError:
            shutil.copy2(source, target)
    return place


def refusal(given, why, advice, what="run: the output folder", where=" in ZEQ_RUN_OUTPUT_DIR"):
    """The scripts' refusal of a folder: what they say of it, the host's reason and advice."""
    return f'{what} "{given}" is not used: {why}; {advice}{where}.'


def host_judges(place, folder, runner=None):
    """The built host's answer for folder (tulo-standin --judge-folder, as runner where given: root
    runs it as nobody): its exit status and the lines it printed, by their names ("use", "why",
    "advice"...). Only for a folder that stands and that others may not write sticky: the host makes
    what the answer needs."""
    as_runner = as_nobody if runner == NOBODY and os.geteuid() == 0 else None
    result = subprocess.run([str(place / "tulo-standin"), "--judge-folder", str(folder)],
                            env={**os.environ, "LD_LIBRARY_PATH": str(place)}, stdout=subprocess.PIPE,
                            text=True, timeout=WAIT_SECONDS, preexec_fn=as_runner)
    return result.returncode, dict(line.split(": ", 1) for line in result.stdout.splitlines())


def script_says(place, given, folder=None, runner=None, **refusal_words):
    """What run.sh's first line of its own says of the output folder named given, standing at folder
    (given itself where None), as the built host judges it: where it is used, or its refusal."""
    status, answer = host_judges(place, folder or given, runner)
    if status == 0:
        return f"Main job: output in {answer['use']}"
    return refusal(given, answer["why"], answer["advice"], **refusal_words)


class RunScript(unittest.TestCase):
    def setUp(self):
        if not HOST:
            self.skipTest(no_host())
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="run-script-", dir=scratch_root()))
        FOLDERS.add(self.folder)
        self.host = place_host(self.folder)
        scripts = self.folder / "tree" / "scripts"
        scripts.mkdir(parents=True)
        for name in ("run.sh", "steps.sh", "deps.sh", "plugin-road.sh"):
            shutil.copy(SCRIPTS / name, scripts / name)
        for rel, text in STUBS.items():
            path = self.folder / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
            path.chmod(stat.S_IRWXU)
        self.build = self.folder / "build"
        self.out = self.folder / "out"
        self.log = self.out / "main-job.log"

    def tearDown(self):
        shutil.rmtree(self.folder)
        FOLDERS.discard(self.folder)

    def environment(self, stub, jobs=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("ZEQ_", "STUB_"))}
        env.update({"PATH": f"{self.folder / 'bin'}:{env.get('PATH', '/usr/bin:/bin')}",
                    "ZEQ_RUN_BUILD_DIR": str(self.build), "ZEQ_RUN_OUTPUT_DIR": str(self.out),
                    "STUB_BIN": str(self.folder / "bin"), "STUB_HOST": str(self.host)})
        env.update({f"STUB_{k.upper()}": v for k, v in stub.items()})
        if jobs is not None:
            env["ZEQ_JOBS"] = jobs
        return env

    def run_script(self, script=None, args=(), jobs=None, cwd=None, **stub):
        script = script or self.folder / "tree" / "scripts" / "run.sh"
        result = subprocess.run(["bash", str(script), *args], env=self.environment(stub, jobs), cwd=cwd,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=WAIT_SECONDS)
        return result.returncode, result.stdout.splitlines()

    def build_logs(self):
        """The logs kept in the build folder until the output folder is judged."""
        return sorted((self.folder / "build").glob("main-job.log.*"))

    def stop_script(self, stage, signal_number, whole_group):
        """run.sh run until the stage is under way, then sent the signal (to its process group, as
        Ctrl-C sends it, or to the script alone): its status and output's lines, or None where it
        went on for WAIT_SECONDS; the stage's process group, and its processes still running once
        run.sh ended."""
        pids = self.folder / "stage.pids"
        ready = pathlib.Path(f"{pids}.ready")
        for said in (pids, ready):
            said.unlink(missing_ok=True)
        script = start(["bash", str(self.folder / "tree" / "scripts" / "run.sh")],
                       self.environment({"hang": stage, "pids": str(pids)}), stderr=subprocess.STDOUT)
        try:
            # The stage says when it is under way; a script that ends before is a failure of its own.
            self.assertTrue(reached(ready, script), f"stage {stage} never started")
            stage_group = group_of(pids.read_text().split()[0])
            self.assertEqual([], sharing_its_group(script, pids.read_text().split()), "the stage runs in run.sh's "
                             "process group")
            out, running = stop(script, signal_number, whole_group, lambda: pids.read_text().split())
            if out is None:
                return None
            noted = pids.read_text().split()
            # What run.sh left running ends before the log is read, its last line in it.
            deadline = time.monotonic() + WAIT_SECONDS
            while any(runs(pid) for pid in noted) and time.monotonic() < deadline:
                time.sleep(0.05)
            return script.returncode, out.splitlines(), stage_group, running
        finally:
            end(script)
            kill_noted(pids.read_text().split() if pids.exists() else [])

    def stage_lines(self, lines):
        return [line for line in lines if line.startswith("== stage ")]

    def test_the_terminal_gets_the_stages_and_the_verdict(self):
        status, lines = self.run_script()
        self.assertEqual(0, status, lines)
        # The output folder is named once it is judged, after the build.
        self.assertEqual(f"Main job: output in {self.out}", lines[2])
        self.assertEqual(f"Main job passed; the whole output is in {self.log}", lines[-1])
        stages = ["build", "SDK round trip", "plug-in road", "comparison"]
        self.assertEqual(10, len(lines), lines)
        for number, name in enumerate(stages, 1):
            at = 2 * number - 2 + (number > 1)
            self.assertEqual(f"== stage {number}/4, {name} ...", lines[at])
            self.assertRegex(lines[at + 1], rf"^== stage {number}/4, {name}: done in \d+\.\d\d s$")
        # The rest is the log's, in order, with the same lines: what was logged in the build folder
        # before the output folder was judged comes first, and is not left there.
        log = self.log.read_text().splitlines()
        self.assertEqual(lines, [line for line in log if line.startswith(("== stage ", "Main job"))])
        self.assertEqual([], self.build_logs())
        self.assertEqual(7, sum(line == "// Result: 1" for line in log))
        self.assertEqual(30, sum("expected    files" in line for line in log))
        self.assertLess(log.index("-- configuring line 40"), log.index(lines[1]))
        self.assertIn("Comparison passed: 30 difference(s), 0 unexpected, 0 from known faults, 0 stale entries", log)
        self.assertLess(log.index("Comparison passed: 30 difference(s), 0 unexpected, 0 from known faults, "
                                  "0 stale entries"), log.index(lines[-2]))

    def test_a_failing_stage_shows_its_last_lines(self):
        status, lines = self.run_script(fail="zeqcompare")
        self.assertEqual(1, status, lines)
        self.assertRegex(lines[-18], r"^== stage 4/4, comparison: FAILED after \d+\.\d\d s$")
        self.assertEqual("its last lines:", lines[-17])
        self.assertEqual("  Comparison failed: 31 difference(s), 1 unexpected", lines[-2])
        self.assertEqual("    UNEXPECTED  files Model Model::arm different", lines[-3])
        self.assertEqual(f"run: the main job stopped at stage \"comparison\"; the whole output is in {self.log}",
                         lines[-1])
        self.assertEqual(8, len(self.stage_lines(lines)), lines)
        log = self.log.read_text().splitlines()
        self.assertEqual([lines[-18], lines[-1]], log[-2:])

    def test_the_plugin_road_says_when_the_host_failed_before_any_step(self):
        status, lines = self.run_script(fail="tulo-standin")
        self.assertEqual(1, status, lines)
        log = self.log.read_text()
        self.assertIn("run: the host program failed (exit status 1) before any step ran", log)
        self.assertNotIn("after the steps had run", log)
        self.assertIn("  tulo-standin: no plug-in zeqtulo on the path", log)
        self.assertIn("is not loaded: other users may write it", log)

    def test_the_folders_the_job_makes_are_0755_whatever_the_umask(self):
        previous = os.umask(0o002)
        try:
            status, lines = self.run_script()
        finally:
            os.umask(previous)
        self.assertEqual(0, status, lines)
        # The build's (another member of a shared group could replace what the job runs) and the
        # road's, made by the host's judgement and the road.
        made = [self.folder / "build" / "CMakeFiles", self.folder / "build" / "CMakeFiles" / "zeq.dir", self.out,
                self.out / "plugin"]
        self.assertEqual([(folder, 0o755) for folder in made],
                         [(folder, stat.S_IMODE(folder.stat().st_mode)) for folder in made])
        # The host judges the folders of the file it loads: a copy in the road's own, not a link into
        # the build's, which the umask left group-writable.
        plugin = self.out / "plugin" / "libzeqtulo.so"
        self.assertFalse(plugin.is_symlink(), plugin)
        self.assertEqual(0o755, stat.S_IMODE(plugin.lstat().st_mode), plugin)

    def test_a_folder_its_group_may_write_keeps_its_mode_and_is_judged_by_the_host(self):
        # The job once closed it to its group, whoever's it was.
        self.out.mkdir()
        self.out.chmod(0o775)
        expected = script_says(self.host, self.out)
        status, lines = self.run_script()
        self.assertEqual(0o775, stat.S_IMODE(self.out.stat().st_mode))
        if expected.startswith("Main job"):
            self.assertEqual((0, expected), (status, lines[2]), lines)
        else:
            self.assertEqual(1, status, lines)
            self.assertEqual(expected, lines[2], lines)
            self.assertEqual([], list(self.out.iterdir()))

    def test_the_plugin_road_alone_judges_its_folder_alike(self):
        self.out.mkdir()
        self.out.chmod(0o777)
        road = subprocess.run(["bash", str(self.folder / "tree" / "scripts" / "plugin-road.sh"),
                               str(self.folder / "build"), str(self.out)], env=self.environment({}),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=WAIT_SECONDS)
        self.assertEqual(1, road.returncode, road.stdout)
        self.assertEqual(refusal(self.out, "it is a folder others may write that is not sticky, where they may put "
                                 "something else under the name of what is put in it",
                                 f'take their write away (chmod o-w "{self.out}") or name another folder',
                                 what="plugin-road.sh: the output folder", where="") + "\n", road.stdout)
        self.assertEqual(0o777, stat.S_IMODE(self.out.stat().st_mode))
        self.assertEqual([], list(self.out.iterdir()))

    def test_a_path_holding_a_line_break_is_refused_and_nothing_is_touched(self):
        # Cut at the line break, the job once worked in "data", its plugin/ replaced.
        data = self.folder / "data"
        (data / "plugin").mkdir(parents=True)
        (data / "plugin" / "libzeqtulo.so").write_text("the user's own")
        (data / "main-job.log").write_text("an earlier run's")
        via = self.folder / "via"
        # A command substitution would drop the line break that ends the link's text.
        via.symlink_to(f"{data}\n")
        # A path named is refused before anything runs; a link's text, by the host once it is built.
        for out, why, lines_before in [
                (self.folder / "data\nresults", "its path holds a line break", 0),
                (via, f'the symbolic link "{via}" leads to a path that holds a line break', 2)]:
            with self.subTest(out=str(out)):
                self.out = out
                status, lines = self.run_script()
                self.assertEqual(1, status, lines)
                expected = refusal(out, why, "name a folder whose path holds none")
                self.assertEqual(expected, "\n".join(lines[lines_before:lines_before + 1 + str(out).count("\n")]))
                self.assertEqual(["data", "via"], sorted(p.name for p in self.folder.iterdir()
                                                        if p.name.startswith(("data", "via"))))
                self.assertEqual("the user's own", (data / "plugin" / "libzeqtulo.so").read_text())
                self.assertEqual("an earlier run's", (data / "main-job.log").read_text())
                self.assertEqual(["main-job.log", "plugin"], sorted(p.name for p in data.iterdir()))

    def test_a_backslash_is_part_of_the_folders_name(self):
        # Taken for a separator, the job's files went into "a/b", beside the folder named.
        self.out = self.folder / "a\\b"
        self.log = self.out / "main-job.log"
        status, lines = self.run_script()
        self.assertEqual(0, status, lines)
        self.assertEqual(f"Main job: output in {self.out}", lines[2])
        self.assertEqual(["main-job.log", "plugin", "road.status", "road.txt", "takes.txt"],
                         sorted(p.name for p in self.out.iterdir()))
        self.assertFalse((self.folder / "a").exists())

    def test_a_relative_name_is_taken_where_the_user_stands(self):
        # Not in the checkout, where it would be left among its files.
        here = self.folder / "here"
        here.mkdir()
        self.out = "results"
        self.log = here / "results" / "main-job.log"
        status, lines = self.run_script(cwd=here)
        self.assertEqual(0, status, lines)
        self.assertEqual(f"Main job: output in {here / 'results'}", lines[2])
        self.assertFalse((self.folder / "tree" / "results").exists())

    def test_a_relative_build_folder_is_taken_where_the_user_stands(self):
        # Standing beside the build the stand-ins are in; taken from the checkout, it would be
        # a fresh build folder there, without the programs the later stages run.
        self.build = "build"
        self.out = "results"
        self.log = self.folder / "results" / "main-job.log"
        status, lines = self.run_script(cwd=self.folder)
        self.assertEqual(0, status, lines)
        self.assertIn(f"cmake -S . -B {self.folder / 'build'} ", self.log.read_text())
        self.assertFalse((self.folder / "tree" / "build").exists())

    def test_a_relative_name_where_the_user_stands_in_a_folder_whose_path_ends_in_a_line_break_is_refused(self):
        # Read without its last line break, the working folder was the one beside it.
        here = self.folder / "here\n"
        here.mkdir()
        (self.folder / "here").mkdir()
        self.out = "results"
        status, lines = self.run_script(cwd=here)
        self.assertEqual(1, status, lines)
        self.assertEqual(refusal("results", "its path holds a line break", "name a folder whose path holds none"),
                         "\n".join(lines))
        self.assertEqual([], list(here.iterdir()))
        self.assertEqual([], list((self.folder / "here").iterdir()))

    def test_a_checkout_others_may_write_is_advised_away_whole(self):
        # Advised away for the checkout alone, the write stayed in its scripts and its build.
        tree = self.folder / "tree"
        self.out = "results"
        cases = [(0o777, "their write away (chmod -R o-w", "others may write that is not sticky")]
        if os.geteuid() == 0:
            # Root has no group of its own alone.
            cases.append((0o775, "its group's write away (chmod -R g-w",
                          f"its group ({grp.getgrgid(os.getgid()).gr_name}) may write, a group that may hold other "
                          "users, that is not sticky"))
        for mode, away, folder in cases:
            with self.subTest(mode=oct(mode)):
                tree.chmod(mode)
                status, lines = self.run_script(cwd=tree)
                tree.chmod(0o755)
                self.assertEqual(1, status, lines)
                self.assertEqual(refusal("results", f'"{tree}/results" would lie in "{tree}", a folder {folder}, where '
                                         "they may put something else under its name",
                                         f'take {away} "{tree}") or name another folder'), lines[2])
                self.assertFalse((tree / "results").exists())

    def test_a_job_that_ends_before_the_folder_is_judged_leaves_no_temporary_log(self):
        # The log is kept in the build folder until the output folder is judged; a refused or failed
        # job left it there, and each run added one that nothing removed.
        self.out.mkdir()
        self.out.chmod(0o777)
        status, lines = self.run_script()
        self.assertEqual(1, status, lines)
        self.assertEqual(refusal(self.out, "it is a folder others may write that is not sticky, where they may put "
                                 "something else under the name of what is put in it",
                                 f'take their write away (chmod o-w "{self.out}") or name another folder'), lines[2])
        self.assertEqual(["run: the main job stopped before stage 2, its output folder not used"], lines[3:])
        self.assertEqual([], list(self.out.iterdir()))
        self.assertEqual([], self.build_logs())
        self.out.chmod(0o755)
        # A failed build keeps its log as main-job.log alone.
        status, lines = self.run_script(fail="cmake")
        self.assertEqual(1, status, lines)
        self.assertRegex(lines[-18], r"^== stage 1/4, build: FAILED after \d+\.\d\d s$")
        self.assertEqual(["  ninja: build stopped: subcommand failed.", 'run: the main job stopped at stage "build"; '
                          f'the whole output is in {self.folder / "build" / "main-job.log"}'], lines[-2:])
        self.assertEqual([], self.build_logs())

    def test_what_it_is_given_is_checked_before_anything(self):
        # Given to CMake, ZEQ_JOBS=abc failed the build with CMake's usage text, its reason scrolled
        # away; an argument was ignored, the whole job run.
        variables = "ZEQ_JOBS, ZEQ_RUN_BUILD_DIR, ZEQ_RUN_OUTPUT_DIR (docs/main-job.md)"
        jobs = ("is refused: it takes the number of parallel build jobs, a whole number from 1 to 2147483647 "
                "(unset: all cores)")
        for args, value, said in [
                (["--bogus"], None, "run: the script takes no arguments (given: --bogus); it is set by environment "
                                    f"variables: {variables}"),
                (["a", "b c"], "4", f"run: the script takes no arguments (given: a b\\ c); it is set by environment "
                                    f"variables: {variables}"),
                *[([], value, f"run: ZEQ_JOBS={value} {jobs}") for value in
                  ("abc", "0", "-4", "4x", "1.5", "2147483648", "00099999999999")],
                ([], " 4", f"run: ZEQ_JOBS=\\ 4 {jobs}")]:
            with self.subTest(args=args, jobs=value):
                status, lines = self.run_script(args=args, jobs=value)
                self.assertEqual((1, [said]), (status, lines))
                # Nothing was made: no log, no configuring, no output folder.
                self.assertEqual([], self.build_logs())
                self.assertFalse((self.folder / "build" / "CMakeFiles").exists())
                self.assertFalse(self.out.exists())
        # Leading zeros are dropped.
        status, lines = self.run_script(jobs="08", fail="compile")
        self.assertEqual([f"cmake --build {self.folder / 'build'} -j 8"],
                         [line for line in (self.folder / "build" / "main-job.log").read_text().splitlines()
                          if line.startswith("cmake --build")])

    def test_a_failed_build_shows_why_and_keeps_its_log(self):
        # A compile error longer than the last lines lost its head, and the log went with the job.
        build = self.folder / "build"
        kept = build / "main-job.log"
        status, lines = self.run_script(fail="compile")
        self.assertEqual(1, status, lines)
        failed = next(i for i, line in enumerate(lines) if line.startswith("== stage 1/4, build: FAILED after"))
        # The 20 lines from the first that says why, then the last 15, the 29 between them left out.
        self.assertEqual(["its first lines saying why:", "  FAILED: base/CMakeFiles/zeqbase.dir/kstring.cpp.o",
                          "  /usr/bin/c++ -O3 -c base/kstring.cpp",
                          "  base/kstring.cpp:12:5: error: 'x' was not declared in this scope"],
                         lines[failed + 1:failed + 5])
        self.assertEqual(["  base/kstring.cpp:29:5: note: required from here (17)", "  ... (29 lines)",
                          "its last lines:", "  base/kstring.cpp:59:5: note: required from here (47)"],
                         lines[failed + 21:failed + 25])
        self.assertEqual(failed + 40, len(lines), lines)
        self.assertEqual("  ninja: build stopped: subcommand failed.", lines[-2])
        self.assertEqual(f'run: the main job stopped at stage "build"; the whole output is in {kept}', lines[-1])
        # Kept whole, the user's own, with no temporary beside it; nothing in the output folder.
        log = kept.read_text().splitlines()
        self.assertEqual("-- configuring line 1", log[2])
        self.assertIn("base/kstring.cpp:40:5: note: required from here (28)", log)
        self.assertEqual([lines[failed], lines[-1]], log[-2:])
        self.assertEqual((os.getuid(), 0o600), (kept.stat().st_uid, stat.S_IMODE(kept.stat().st_mode)))
        self.assertEqual([], self.build_logs())
        self.assertFalse(self.out.exists())
        # A build that passes takes the failed one's log away.
        status, lines = self.run_script()
        self.assertEqual(0, status, lines)
        self.assertFalse(kept.exists())
        # In a build folder another user may put something else in, or not the user's, none is kept.
        cases = [(os.getuid(), 0o777, "its group or others may write in it"),
                 (os.getuid(), 0o775, "its group or others may write in it")]
        if os.geteuid() == 0:
            cases.append((NOBODY, 0o755, "it is not yours"))
        for owner, mode, why in cases:
            with self.subTest(owner=owner, mode=oct(mode)):
                os.chown(build, owner, -1)
                build.chmod(mode)
                try:
                    status, lines = self.run_script(fail="compile")
                    self.assertEqual(mode, stat.S_IMODE(build.stat().st_mode))
                finally:
                    os.chown(build, os.getuid(), -1)
                    build.chmod(0o755)
                self.assertEqual(1, status, lines)
                self.assertEqual(f'run: the main job stopped at stage "build"; no log is kept in the build folder '
                                 f'"{build}": {why}', lines[-1])
                self.assertIn("  base/kstring.cpp:12:5: error: 'x' was not declared in this scope", lines)
                self.assertFalse(kept.exists())
                self.assertEqual([], self.build_logs())

    def test_a_signal_at_any_stage_stops_its_whole_group(self):
        # SIGTERM or SIGHUP to the script alone ended it at once, its stage going on (the build's
        # Ninja, reparented, wrote into the log after it); Ctrl-C ended it without a word.
        for number, stage, signal_number, whole_group in [
                (1, "build", signal.SIGTERM, False),
                (2, "SDK round trip", signal.SIGHUP, False),
                (3, "plug-in road", signal.SIGINT, True)]:
            with self.subTest(stage=stage, signal=signal_number.name, whole_group=whole_group):
                stopped = self.stop_script(stage, signal_number, whole_group)
                self.assertIsNotNone(stopped, f"run.sh went on for {WAIT_SECONDS} s after the signal")
                status, lines, stage_group, running = stopped
                # Nothing of the stage runs once the script ended, so nothing writes into the log
                # after its closing lines, which end it.
                self.assertEqual([], running)
                self.assertFalse(group_runs(stage_group), f"the stage's group {stage_group} runs on")
                self.assertEqual(1, status, lines)
                self.assertRegex(lines[-2], rf"^== stage {number}/4, {stage}: stopped after \d+\.\d\d s$")
                self.assertEqual(1, sum(line.startswith("Main job stopped") for line in lines), lines)
                self.assertFalse(any(line.startswith(f"== stage {number + 1}/4") for line in lines), lines)
                if number == 1:
                    # Before the output folder is judged, the log is the build folder's, and goes with
                    # the job once nothing of the stage writes in it (a late line would make it again).
                    self.assertEqual("Main job stopped before the end", lines[-1])
                    self.assertEqual([], self.build_logs())
                    continue
                self.assertEqual(f"Main job stopped before the end; the whole output is in {self.log}", lines[-1])
                # The stage's last line comes before the job's: it waited until the stage ended.
                logged = self.log.read_text().splitlines()
                self.assertIn(f"{stage}: still writing", logged)
                self.assertIn(f"{stage}: stopped", logged)
                self.assertEqual(lines[-2:], logged[-2:])


# The user a test running as root runs the job as, and a user number no one of the system bears.
NOBODY = 65534


def free_uid():
    taken = {user.pw_uid for user in pwd.getpwall()}
    return next(uid for uid in range(4242, 60000) if uid not in taken)


def ones_own_group(uid, gid):
    """Whether gid is uid's private group as the user database shows it: its primary group, named as
    the user, listing no one else and no other user's primary group."""
    try:
        user, group = pwd.getpwuid(uid), grp.getgrgid(gid)
    except KeyError:
        return False
    return (user.pw_gid == gid and group.gr_name == user.pw_name and set(group.gr_mem) <= {user.pw_name} and
            all(other.pw_uid == uid or other.pw_gid != gid for other in pwd.getpwall()))


# The host's refusal of a folder of mode 0775 whose access list gives another user write, where its
# group is its owner's alone, and where the group counts as others' (named).
LISTED = ("it is a folder its access list may let other users write, that is not sticky, where they may put "
          "something else under the name of what is put in it", 'take their write away (chmod g-w "{}", which '
          "bounds every entry of the list) or name another folder")
GROUPS = ("it is a folder its group ({}) may write, a group that may hold other users, that is not sticky, where "
          "they may put something else under the name of what is put in it", "take its group's write away (chmod "
          'g-w "{}") or name another folder')


def others_can_pass(path):
    """Whether every folder from the root down to path lets others pass."""
    path = pathlib.Path(path).resolve()
    return all(folder.stat().st_mode & stat.S_IXOTH for folder in [path, *path.parents])


def set_access_list(path, entries, kind="access"):
    """An access list on the file or folder, written as the system stores it: (tag, permissions, id)
    entries, the tags 0x01 its owner, 0x02 a user, 0x04 its group, 0x10 the mask, 0x20 others; False
    where the file system keeps none."""
    value = struct.pack("<I", 2) + b"".join(struct.pack("<HHI", *entry) for entry in entries)
    try:
        os.setxattr(path, f"system.posix_acl_{kind}", value)
    except OSError:
        return False
    return True


def let_only_nobody_pass(folder):
    """An access list on the folder (root's, 0700) that lets nobody pass it and no one else."""
    return set_access_list(folder, [(0x01, 7, 0xFFFFFFFF), (0x02, 1, NOBODY), (0x04, 0, 0xFFFFFFFF),
                                    (0x10, 1, 0xFFFFFFFF), (0x20, 0, 0xFFFFFFFF)])


def lay_out_job(folder):
    """The scripts and the stand-ins of the job in folder, every folder 0755, every file 0755, and
    the built host beside them; the host's place."""
    scripts = folder / "tree" / "scripts"
    scripts.mkdir(parents=True, mode=0o755)
    for name in ("run.sh", "steps.sh", "deps.sh", "plugin-road.sh"):
        shutil.copy(SCRIPTS / name, scripts / name)
    for rel, text in STUBS.items():
        path = folder / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.parent.chmod(0o755)
        path.write_text(text)
        path.chmod(0o755)
    return place_host(folder)


def job_environment(folder, out, **stub):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("ZEQ_", "STUB_"))}
    env.update({"PATH": f"{folder / 'bin'}:{env.get('PATH', '/usr/bin:/bin')}",
                "ZEQ_RUN_BUILD_DIR": str(folder / "build"), "ZEQ_RUN_OUTPUT_DIR": str(out),
                "STUB_BIN": str(folder / "bin"), "STUB_HOST": str(folder / "real-host")})
    env.update({f"STUB_{k.upper()}": v for k, v in stub.items()})
    return env


def run_job(folder, out, runner, preexec_fn=None, **stub):
    """run.sh of the job laid out in folder, writing in out, as runner (root runs it as nobody, or
    as preexec_fn makes it): its status and output's lines."""
    as_runner = preexec_fn or (as_nobody if runner == NOBODY and os.geteuid() == 0 else None)
    # The build folder is the runner's, as a build of its own is.
    os.chown(folder / "build", runner, -1)
    result = subprocess.run(["bash", str(folder / "tree" / "scripts" / "run.sh")], env=job_environment(folder, out),
                            cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=WAIT_SECONDS, preexec_fn=as_runner)
    return result.returncode, result.stdout.splitlines()


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


class OutputFolders(unittest.TestCase):
    """The main job given a folder of its user's, of root's or of another user's, as root and as
    another user: the folder keeps its mode and owner, and the job runs in it (in a folder of its
    own made there where others may write it and it is sticky) or is refused once it is built with
    the host's reason, leaving nothing in it."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root, to make folders of other users and run the job as one")
        if not HOST:
            self.skipTest(no_host())
        parent = next((p for p in (scratch_root(), tempfile.gettempdir()) if p and others_can_pass(p)), None)
        if parent is None:
            self.skipTest("no temporary folder the user nobody may reach")
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="run-folders-", dir=parent))
        FOLDERS.add(self.folder)
        if not let_only_nobody_pass(self.folder):
            self.skipTest("the file system keeps no access lists: the user nobody cannot reach the test's folder")
        self.host = lay_out_job(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder)
        FOLDERS.discard(self.folder)

    def test_each_folder_keeps_its_mode_and_is_used_or_refused(self):
        other = free_uid()
        nogroup = pwd.getpwuid(NOBODY).pw_gid
        theirs = ("it is a folder of user {}'s, where they may put something else under the name of what is put in "
                  "it; name a folder of your own")
        fresh, as_it_is, the_hosts = "fresh", "as it is", "the host's answer"
        nobody = pwd.getpwuid(NOBODY).pw_name
        # runner, the folder's owner, group and mode, the outcome: a folder others may write that is
        # sticky gets one of the job's own, another user's folder is refused, and where the group rule
        # decides, the outcome is the host's.
        cases = [
            (0, NOBODY, nogroup, 0o1777, theirs.format(nobody)),
            (0, NOBODY, nogroup, 0o775, theirs.format(nobody)),
            (0, NOBODY, nogroup, 0o755, theirs.format(nobody)),
            (0, 0, 0, 0o1777, fresh),
            # Root has no group of its own alone: its group's write is others'.
            (0, 0, 0, 0o775, f"it is a folder its group ({grp.getgrgid(0).gr_name}) may write, a group that may hold "
                             "other users, that is not sticky, where they may put something else under the name of "
                             "what is put in it; take its group's write away (chmod g-w \"@\") or name another folder"),
            (0, 0, 0, 0o755, as_it_is),
            (NOBODY, 0, 0, 0o1777, fresh),
            (NOBODY, 0, 0, 0o775, the_hosts),
            (NOBODY, 0, 0, 0o755, "you may not write in it; name a folder you may write"),
            (NOBODY, other, other, 0o1777, theirs.format(other)),
            (NOBODY, other, other, 0o775, theirs.format(other)),
            (NOBODY, other, other, 0o755, theirs.format(other)),
            (NOBODY, NOBODY, nogroup, 0o1777, fresh),
            (NOBODY, NOBODY, nogroup, 0o775, the_hosts),
            (NOBODY, NOBODY, nogroup, 0o755, as_it_is),
        ]
        for number, (runner, owner, group, mode, outcome) in enumerate(cases):
            with self.subTest(runner=runner, owner=owner, mode=oct(mode)):
                out = self.folder / f"out-{number}"
                out.mkdir()
                os.chown(out, owner, group)
                out.chmod(mode)
                expected = (script_says(self.host, out, runner=runner) if outcome == the_hosts
                            else refusal(out, *outcome.replace("@", str(out)).split("; "))
                            if outcome not in (fresh, as_it_is) else None)
                status, lines = run_job(self.folder, out, runner)
                after = out.stat()
                self.assertEqual((owner, group, mode), (after.st_uid, after.st_gid, stat.S_IMODE(after.st_mode)))
                if expected and not expected.startswith("Main job"):
                    self.assertEqual(1, status, lines)
                    self.assertEqual(expected, lines[2], lines)
                    self.assertEqual([], list(out.iterdir()))
                    continue
                self.assertEqual(0, status, lines)
                if outcome == fresh:
                    [job] = list(out.iterdir())
                    self.assertRegex(job.name, r"^zeq-main-job\.\w{6}$")
                    self.assertEqual(f'Main job: output in {job}, a folder of its own in "{out}", which others may '
                                     'write', lines[2])
                    self.assertEqual((runner, 0o700), (job.stat().st_uid, stat.S_IMODE(job.stat().st_mode)))
                else:
                    self.assertEqual(f"Main job: output in {out}", lines[2])
                    job = out
                self.assertEqual(f"Main job passed; the whole output is in {job / 'main-job.log'}", lines[-1])
                self.assertEqual(runner, (job / "main-job.log").stat().st_uid)

    def test_another_users_link_is_not_followed(self):
        other = free_uid()
        shared = self.folder / "shared"
        shared.mkdir()
        shared.chmod(0o1777)
        # A link the runner made, or root, is followed; another user's leads wherever they like.
        for linker, refused in [(other, True), (NOBODY, False), (0, False)]:
            with self.subTest(linker=linker):
                target = self.folder / f"target-{linker}"
                target.mkdir()
                os.chown(target, NOBODY, -1)
                link = shared / f"by-{linker}"
                link.symlink_to(target)
                os.lchown(link, linker, -1)
                status, lines = run_job(self.folder, link, NOBODY)
                if refused:
                    self.assertEqual(1, status, lines)
                    self.assertEqual(refusal(link, f"the symbolic link is user {other}'s, neither root's nor this "
                                             "user's", "name the folder it leads to, if you trust it, or another"),
                                     lines[2])
                    self.assertEqual([], list(target.iterdir()))
                else:
                    self.assertEqual(0, status, lines)
                    self.assertEqual(f"Main job: output in {target}", lines[2])


class GroupWritableFolders(unittest.TestCase):
    """A folder its group may write, judged by the host's group rule: used as it is only where the
    rule counts the group as its owner's alone, and never under an access list, which may give the
    write to anyone; refused before anything is written in it. The job runs as nobody under root,
    else as the user running the tests."""

    def setUp(self):
        if not HOST:
            self.skipTest(no_host())
        if os.geteuid() == 0:
            parent = next((p for p in (scratch_root(), tempfile.gettempdir()) if p and others_can_pass(p)), None)
            if parent is None:
                self.skipTest("no temporary folder the user nobody may reach")
            self.runner = NOBODY
        else:
            parent, self.runner = scratch_root(), os.getuid()
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="run-groups-", dir=parent))
        FOLDERS.add(self.folder)
        if self.runner == NOBODY and not let_only_nobody_pass(self.folder):
            self.skipTest("the file system keeps no access lists: the user nobody cannot reach the test's folder")
        self.host = lay_out_job(self.folder)
        self.gid, self.other = pwd.getpwuid(self.runner).pw_gid, free_uid()

    def tearDown(self):
        shutil.rmtree(self.folder)
        FOLDERS.discard(self.folder)

    def test_a_folder_of_the_runners_group_is_used_as_the_host_judges_it(self):
        # The runner's own, its primary group's; and (as root) root's in that group, which is never
        # the owner's alone (root's own group is root's).
        for number, owner in enumerate([self.runner] + ([0] if os.geteuid() == 0 else [])):
            with self.subTest(owner=owner):
                out = self.folder / f"out-{number}"
                out.mkdir()
                os.chown(out, owner, self.gid)
                out.chmod(0o775)
                expected = script_says(self.host, out, runner=self.runner)
                if owner == 0:
                    self.assertIn(f"its group ({grp.getgrgid(self.gid).gr_name}) may write", expected)
                status, lines = run_job(self.folder, out, self.runner)
                self.assertEqual((owner, self.gid, 0o775), (out.stat().st_uid, out.stat().st_gid,
                                                            stat.S_IMODE(out.stat().st_mode)))
                # The message names the folder the case set up, not one above it.
                self.assertEqual(expected, lines[2], lines)
                self.assertEqual(0 if expected.startswith("Main job") else 1, status, lines)
                if status:
                    self.assertEqual([], list(out.iterdir()))

    def test_an_access_list_is_refused_before_anything_is_written(self):
        # Another user planted the job's log as a link to a file of the runner's elsewhere.
        victim = self.folder / "victim.txt"
        victim.write_text("the runner's own")
        os.chown(victim, self.runner, self.gid)
        out = self.folder / "listed"
        out.mkdir()
        os.chown(out, self.runner, self.gid)
        out.chmod(0o775)
        if not set_access_list(out, [(0x01, 7, 0xFFFFFFFF), (0x02, 7, self.other), (0x04, 5, 0xFFFFFFFF),
                                     (0x10, 7, 0xFFFFFFFF), (0x20, 5, 0xFFFFFFFF)]):
            self.skipTest("the file system keeps no access lists")
        planted = out / "main-job.log"
        planted.symlink_to(victim)
        if os.geteuid() == 0:
            os.lchown(planted, self.other, self.other)
        # Refused by the list where the group is the runner's alone (root runs it as nobody, whose group
        # is not), else by the group.
        why, advice = LISTED if ones_own_group(self.runner, self.gid) else GROUPS
        expected = refusal(out, why.format(grp.getgrgid(self.gid).gr_name), advice.format(out))
        status, lines = run_job(self.folder, out, self.runner)
        self.assertEqual(1, status, lines)
        self.assertEqual(expected, lines[2], lines)
        self.assertEqual("the runner's own", victim.read_text())
        self.assertEqual(["main-job.log"], [p.name for p in out.iterdir()])
        # Nor is what was logged left in the build folder.
        self.assertEqual([], list((self.folder / "build").glob("main-job.log.*")))

    def test_a_default_access_list_alone_counts_for_nothing(self):
        # It gives no one access: the folder is judged by its group alone, as the same folder without it.
        outs = [self.folder / "defaults", self.folder / "none"]
        for out in outs:
            out.mkdir()
            os.chown(out, self.runner, self.gid)
            out.chmod(0o775)
        self.assertTrue(set_access_list(outs[0], [(0x01, 7, 0xFFFFFFFF), (0x02, 7, self.other), (0x04, 5, 0xFFFFFFFF),
                                                  (0x10, 7, 0xFFFFFFFF), (0x20, 5, 0xFFFFFFFF)], kind="default"))
        self.assertEqual(*[script_says(self.host, out, runner=self.runner).replace(str(out), "OUT") for out in outs])
        status, lines = run_job(self.folder, outs[0], self.runner)
        self.assertEqual(script_says(self.host, outs[0], runner=self.runner), lines[2], lines)


# The owner's private group and a second user: theirs alone, and with a second entry of the group's
# number listing the second user (as `groupadd -o -g` makes one).
OWNER_AND_SECOND_PASSWD = "zeqowner:x:4240:4240::/:/bin/sh\nzeqsecond:x:4242:4242::/:/bin/sh\n"
PRIVATE_GROUP = "zeqowner:x:4240:\nzeqsecond:x:4242:\n"
SECOND_ENTRY_GROUP = PRIVATE_GROUP + "zeqshared:x:4240:zeqsecond\n"
CLONE_NEWNS, CLONE_NEWUSER, MS_REC, MS_PRIVATE, MS_BIND = 0x00020000, 0x10000000, 0x4000, 0x40000, 0x1000


def as_the_databases_owner(folder):
    """In the child about to run the job: mounts of its own, the test's user database (written in
    folder) over the system's, and then the owner of that database (4240), in a user namespace that
    maps it to root, whose files (the root folder, the system's temporary folder, the test's) are
    then its own; with the test's end."""
    libc = ctypes.CDLL(None, use_errno=True)

    def check(result):
        if result != 0:
            os._exit(125)
    check(libc.unshare(CLONE_NEWNS))
    check(libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None))
    for name in ("passwd", "group", "gshadow"):
        if name != "gshadow" or os.path.exists("/etc/gshadow"):
            check(libc.mount(str(folder / name).encode(), f"/etc/{name}".encode(), None, MS_BIND, None))
    check(libc.unshare(CLONE_NEWUSER))
    for name, text in (("setgroups", "deny"), ("uid_map", "4240 0 1"), ("gid_map", "4240 0 1")):
        with open(f"/proc/self/{name}", "w") as mapping:
            mapping.write(text)


class UnderTheTestsDatabase(unittest.TestCase):
    """The job run as the owner of a user database of the test's own (GROUP), mounted in mounts of
    the job's own (as_the_databases_owner): the whole walk from the root is that user's only where
    root's files are (root running the test)."""
    GROUP = PRIVATE_GROUP

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root: the job's whole path must be the test database's user's, root's files mapped "
                          "to it")
        if not HOST:
            self.skipTest(no_host())
        # Every folder on the way is root's: the system's temporary folder, not the build's.
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="run-own-database-"))
        FOLDERS.add(self.folder)
        lay_out_job(self.folder)
        for name, text in (("passwd", OWNER_AND_SECOND_PASSWD), ("group", self.GROUP),
                           ("gshadow", "zeqowner:!::\nzeqsecond:!::\nzeqshared:!::\n")):
            (self.folder / name).write_text(text)
            (self.folder / name).chmod(0o644)

    def tearDown(self):
        shutil.rmtree(self.folder)
        FOLDERS.discard(self.folder)


class ASecondEntryOfTheGroup(UnderTheTestsDatabase):
    """The folder 0775 of a user's private group, where a second entry of the group's number lists
    another user, who planted a link under main-job.log to a file of the runner's: refused by the
    host's rule before anything is written, the file untouched."""
    GROUP = SECOND_ENTRY_GROUP

    def test_is_refused_before_anything_is_written(self):
        victim = self.folder / "victim.txt"
        victim.write_text("the runner's own")
        out = self.folder / "out"
        out.mkdir()
        out.chmod(0o775)
        planted = out / "main-job.log"
        planted.symlink_to(victim)
        os.lchown(planted, 4242, 4242)
        status, lines = run_job(self.folder, out, 0, preexec_fn=lambda: as_the_databases_owner(self.folder))
        self.assertEqual(1, status, lines)
        self.assertEqual(refusal(out, "it is a folder its group (zeqowner) may write, a group that may hold other "
                                 "users, that is not sticky, where they may put something else under the name of "
                                 "what is put in it", f'take its group\'s write away (chmod g-w "{out}") or name '
                                 "another folder"), lines[2], lines)
        self.assertEqual("the runner's own", victim.read_text())
        self.assertEqual(["main-job.log"], [p.name for p in out.iterdir()])
        self.assertEqual(0o775, stat.S_IMODE(out.stat().st_mode))


class AnAccessListOverAPrivateGroup(UnderTheTestsDatabase):
    """The folder 0775 of a user's private group, theirs alone, whose access list gives another user
    write: refused for the list before anything is written, as root runs it too (for root itself, no
    group is its own alone, and the list is never reached)."""

    def test_is_refused_for_the_list(self):
        out = self.folder / "out"
        out.mkdir()
        out.chmod(0o775)
        if not set_access_list(out, [(0x01, 7, 0xFFFFFFFF), (0x02, 7, 4242), (0x04, 5, 0xFFFFFFFF),
                                     (0x10, 7, 0xFFFFFFFF), (0x20, 5, 0xFFFFFFFF)]):
            self.skipTest("the file system keeps no access lists")
        status, lines = run_job(self.folder, out, 0, preexec_fn=lambda: as_the_databases_owner(self.folder))
        self.assertEqual(1, status, lines)
        self.assertEqual(refusal(out, LISTED[0], LISTED[1].format(out)), lines[2], lines)
        self.assertEqual([], list(out.iterdir()))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and not sys.argv[1].startswith("-"):
        HOST[:] = sys.argv[1:3]
        del sys.argv[1:3]
    end_with_a_stop()
    unittest.main()
