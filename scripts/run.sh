#!/usr/bin/env bash
# Builds the release configuration and runs the main job in four stages: the build, the SDK's own
# round trip, the plug-in road (a rich host scene exported through the plug-in in the stand-in host
# and imported back, twice) and the comparison of what came back. The terminal gets a line as each
# stage starts and one as it ends, with its duration, and the verdict (where a stage failed, the
# lines that say why and its last lines); what the stages print goes to
# $ZEQ_RUN_OUTPUT_DIR/main-job.log, with those lines. The output folder is judged after the build, by
# the host it built, as the host judges the plug-in road's folder in it; until then the log is kept
# in the build folder (main-job.log.XXXXXX), and nothing is written into the output folder before it
# is judged. A failed build keeps its log there as main-job.log (see keep_build_log); a job refused
# or stopped before its log reached the output folder removes it, as a passed build removes an
# earlier failed one's.
# Ctrl-C, SIGTERM or SIGHUP stops the running stage's whole process group and waits until none of
# it runs, then says the job was stopped (status 1): nothing of the job goes on after it.
# It takes no arguments. ZEQ_JOBS: parallel build jobs (default: all cores), checked before anything.
# ZEQ_RUN_BUILD_DIR: the build directory; ZEQ_RUN_OUTPUT_DIR: where the job writes its files. A
# relative name in either is taken from the folder the script is run from; the defaults lie in the
# checkout.
set -euo pipefail
# The folder the user stands in, read whole: a command substitution would drop the line breaks
# that end it.
caller=$(pwd -P && echo .)
caller=${caller%$'\n.'}
cd "$(dirname "$0")/.."
# What the job makes (the build folder and every folder below it, the output and plug-in folders) is
# no other user's to write, whatever the user's umask: from a folder another user may write, what
# the job runs may be replaced, and the host loads no plug-in from below one.
umask 022
source scripts/steps.sh
source scripts/deps.sh
source scripts/plugin-road.sh

zeq_no_arguments run "ZEQ_JOBS, ZEQ_RUN_BUILD_DIR, ZEQ_RUN_OUTPUT_DIR (docs/main-job.md)" "$@" || exit 1
zeq_jobs_checked run "parallel build jobs" || exit 1
build=${ZEQ_RUN_BUILD_DIR:-build/release}
[ -z "${ZEQ_RUN_BUILD_DIR:-}" ] || [[ $build == /* ]] || build=$caller/$build
# What a shell must see of the output folder is seen before anything runs; the host judges the rest.
[ -z "${ZEQ_RUN_OUTPUT_DIR:-}" ] || zeq_base=$caller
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
# The log while it is the build folder's, "" once it went to the output folder or was kept there.
temporary=$log
# Why a failed build's log was not kept, for the closing line.
unkept=""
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
        local shown
        shown=$(failure_lines $((before + 1)))
        stage_said "FAILED after"
        printf '%s\n' "$shown"
        [ -z "$temporary" ] || keep_build_log
        say "run: the main job stopped at stage \"$name\"$(whole_output)"
        ended=failed
        exit 1
    fi
    stage_said "done in"
    name=""
}

# failure_lines <first line>: what the terminal shows of a failed stage whose output begins at that
# line of the log: its last 15 lines, and before them, where a line further up says why (an
# "error:" of a compiler, a linker or Ninja, Ninja's "FAILED:", a "CMake Error", the host's "//
# Error:"), the 20 from the first such on: a long error would push its head out of the last lines.
failure_lines() {
    tail -n +"$1" -- "$log" | awk '
        { line[NR] = $0 }
        !first && /^FAILED: |CMake Error|[Ee]rror:/ { first = NR }
        END {
            from = NR > 15 ? NR - 14 : 1
            if (first && first < from) {
                last = first + 19 < from ? first + 19 : from - 1
                print "its first lines saying why:"
                for (i = first; i <= last; i++) print "  " line[i]
                if (last < from - 1) printf "  ... (%d lines)\n", from - 1 - last
            }
            print "its last lines:"
            for (i = from; i <= NR; i++) print "  " line[i]
        }'
}

# not_alone <folder>: why the folder is not the user's alone, for a closing line; nothing where it
# is: the user's, and neither its group nor others may write in it (bits which bound an access
# list's entries too).
not_alone() {
    local mode
    if [ ! -O "$1" ]; then
        echo "it is not yours"
    elif ! mode=$(stat -L -c %a -- "$1") || (( (8#$mode & 8#022) != 0 )); then
        echo "its group or others may write in it"
    fi
}

# keep_build_log: the log of a failed build, still the build folder's, is kept there as main-job.log
# (in place of an earlier failed build's), where the folder is the user's alone: no other user may
# put something else under its name. Elsewhere it goes with the job, and the closing line says why.
keep_build_log() {
    local folder=${temporary%/*} why
    why=$(not_alone "$folder")
    if [ -n "$why" ]; then
        unkept="; no log is kept in the build folder \"$folder\": $why"
        return
    fi
    # Where main-job.log cannot be replaced (a folder of that name), it is kept under its own name.
    if mv -fT -- "$temporary" "$folder/main-job.log" 2>/dev/null; then
        log=$folder/main-job.log
    fi
    temporary=""
}

# whole_output: where the whole output is, for a closing line: the log once it is in the output
# folder or kept in the build folder; why it is not, where a failed build's was not kept; nothing
# before, when it goes with the job.
whole_output() {
    [ -n "$temporary" ] || printf '; the whole output is in %s' "$log"
    printf '%s' "$unkept"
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
        cmake --build "$build" -j "$zeq_jobs"
}

main() {
    stage 1 build build_release
    # An earlier failed build's log no longer says how the build stands.
    [ -n "$(not_alone "${log%/*}")" ] || rm -f -- "${log%/*}/main-job.log" 2>/dev/null || true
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
