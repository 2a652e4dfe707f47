#!/usr/bin/env bash
# Builds the release configuration and runs the main job in four stages: the build, the SDK's own
# round trip, the plug-in road (a rich host scene exported through the plug-in in the stand-in host
# and imported back, twice) and the comparison of what came back. The terminal gets a line as each
# stage starts and one as it ends, with its duration, and the verdict (where a stage failed, its
# last lines too); what the stages print goes to $ZEQ_RUN_OUTPUT_DIR/main-job.log, with those lines.
# The output folder is judged after the build, by the host it built, as the host judges the plug-in
# road's folder in it; until then the log is kept in the build folder (main-job.log.XXXXXX), and
# nothing is written into the output folder before it is judged. A job that ends before its log
# reached the output folder (refused, failed or stopped) removes that log from the build folder.
# Ctrl-C, SIGTERM or SIGHUP stops the running stage's whole process group and waits until none of
# it runs, then says the job was stopped (status 1): nothing of the job goes on after it.
# ZEQ_JOBS: parallel build jobs (default: all cores). ZEQ_RUN_BUILD_DIR: the build directory;
# ZEQ_RUN_OUTPUT_DIR: where the job writes its files.
set -euo pipefail
cd "$(dirname "$0")/.."
# What the job makes (the build folder and every folder below it, the output and plug-in folders) is
# no other user's to write, whatever the user's umask: from a folder another user may write, what
# the job runs may be replaced, and the host loads no plug-in from below one.
umask 022
source scripts/steps.sh
source scripts/deps.sh
source scripts/plugin-road.sh

build=${ZEQ_RUN_BUILD_DIR:-build/release}
# What a shell must see of the output folder is seen before anything runs; the host judges the rest.
if ! zeq_output_named "${ZEQ_RUN_OUTPUT_DIR:-build/roundtrip}" "run: the output folder" " in ZEQ_RUN_OUTPUT_DIR"; then
    printf '%s\n' "$zeq_refusal" >&2
    exit 1
fi
# The log, in the build folder until the output folder is judged, then in it.
if ! log=$(mkdir -p -- "$build" && cd -- "$build" && mktemp -- "$PWD/main-job.log.XXXXXX"); then
    echo "run: no log could be made in the build folder \"$build\" (ZEQ_RUN_BUILD_DIR)" >&2
    exit 1
fi
out=""
# The log while it is the build folder's, "" once it went to the output folder.
temporary=$log
# How the job ended: "" until it does, "passed", or "failed" (the failing stage said so).
ended=""
# The stage running now, for its closing line however it ends: its number, name and start
# (microseconds); no name between stages.
number="" name="" start=""

# say LINE: a line for the log and the terminal (the log first: a closed terminal keeps no line).
say() {
    printf '%s\n' "$1" >>"$log"
    printf '%s\n' "$1" 2>/dev/null || true
}

# stage_said OUTCOME: the running stage's closing line ("done in", "FAILED after": its duration).
stage_said() {
    local ms=$(( (${EPOCHREALTIME//[.,]/} - start) / 1000 ))
    say "$(printf '== stage %s/4, %s: %s %d.%02d s' "$number" "$name" "$1" $((ms / 1000)) $((ms % 1000 / 10)))"
}

# into_log COMMAND...: the command, its output into the log.
into_log() {
    "$@" >>"$log" 2>&1
}

# stage NUMBER NAME COMMAND...: runs the command as a step (see steps.sh), its output into the log,
# between its progress lines; a failure stops the job, with the stage's last lines.
stage() {
    number=$1 name=$2 start=${EPOCHREALTIME//[.,]/}
    shift 2
    local status=0 before
    say "== stage $number/4, $name ..."
    before=$(wc -l <"$log")
    zeq_run_step into_log "$@" || status=$?
    if [ "$status" -ne 0 ]; then
        local last
        last=$(tail -n +$((before + 1)) "$log" | tail -n 15 | sed 's/^/  /')
        stage_said "FAILED after"
        printf 'its last lines:\n%s\n' "$last"
        say "run: the main job stopped at stage \"$name\"$(whole_output)"
        ended=failed
        exit 1
    fi
    stage_said "done in"
    name=""
}

# whole_output: where the whole output is, for a closing line: the log once it is in the output
# folder; nothing before, when it goes with the job.
whole_output() {
    [ -n "$temporary" ] || printf '; the whole output is in %s' "$log"
}

# Every run ends here, by itself or by a signal (which stops the running stage first): a stopped
# job says so, as its stage does, with status 1. A log still in the build folder goes: nothing
# would ever remove it.
on_exit() {
    zeq_closing
    local status=1
    case $ended in
        passed) say "Main job passed; the whole output is in $log"; status=0 ;;
        failed) ;;
        *)
            [ -z "$name" ] || stage_said "stopped after"
            say "Main job stopped before the end$(whole_output)"
            ;;
    esac
    [ -z "$temporary" ] || rm -f -- "$temporary"
    exit $status
}
zeq_close_with on_exit

# Each step checked: a stage runs where a failure would not stop the shell by itself.
build_release() {
    zeq_ensure_packages &&
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEQ_BUILD_TESTS=OFF -DZEQ_BUILD_BENCH=OFF &&
        cmake --build "$build" -j "${ZEQ_JOBS:-$(nproc)}"
}

main() {
    stage 1 build build_release
    if ! zeq_output_judged "$build"; then
        say "$zeq_refusal"
        say "run: the main job stopped before stage 2, its output folder not used"
        ended=failed
        exit 1
    fi
    out=$zeq_out
    # Judged: the log goes on there, with what was logged before.
    if ! cat -- "$log" >"$out/main-job.log"; then
        say "run: the main job stopped before stage 2, no log could be written in \"$out\""
        ended=failed
        exit 1
    fi
    rm -f -- "$temporary"
    log=$out/main-job.log temporary=""
    say "Main job: output in $out${zeq_out_note:+, $zeq_out_note}"
    # An animated take, then a whole scene (nodes, meshes, materials, textures, animated takes),
    # through binary, ASCII and encrypted Zeq files and back.
    stage 2 "SDK round trip" "$build/tools/zeqroundtrip" "$out" 1000
    stage 3 "plug-in road" zeq_plugin_road "$build" "$out"
    stage 4 comparison zeq_compare_road "$build" "$out"
    ended=passed
}

main
