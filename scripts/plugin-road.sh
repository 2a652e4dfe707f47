#!/usr/bin/env bash
# The main job's plug-in road and its comparison, and the judgement of its output folder. Sourced by
# run.sh; run alone (as the test builds do) it has the host BUILD_DIR holds judge OUTPUT_DIR, then
# takes the two stages in turn:
#   scripts/plugin-road.sh BUILD_DIR OUTPUT_DIR
# The road loads the plug-in into the stand-in host from an empty directory of its own, exports the
# "rich" scene to OUTPUT_DIR/rich.zeq, imports it into a new scene, asks the take queries, exports
# that to rich-again.zeq and imports it; the scene is dumped before and after. The comparison then
# checks the dumps, the two files and the take answers against tools/expected-differences.txt and
# tools/known-faults.txt.

# The output folder: what a shell must see itself (that one is named, and that its path, the working
# folder's read whole, holds no line break, which the host's commands and the log's lines cannot
# carry), and then the built host's judgement of it, as it judges a plug-in's folder: the host walks
# its path from the root and makes what is missing of it (0755); no other user may rename what is
# put in it. Set for the caller: the folder named, how it is said and where another is named
# (zeq_output_named's arguments); its path, absolute; the folder to use (absolute, free of links) and
# what is said beside it; or the refusal.
zeq_given="" zeq_what="" zeq_named="" zeq_path="" zeq_out="" zeq_out_note="" zeq_refusal=""
# The folder a relative name is taken in, when the caller sets it (where its user stands); the
# working folder otherwise.
zeq_base=""

# zeq_refuse WHY ADVICE: the refusal of the folder named, as zeq_refusal; returns 1.
zeq_refuse() {
    zeq_refusal=$(printf '%s "%s" is not used: %s; %s%s.' "$zeq_what" "$zeq_given" "$1" "$2" "$zeq_named")
    return 1
}

# zeq_output_named PATH WHAT [WHERE]: the folder named, as zeq_path, absolute (a relative one taken
# in zeq_base, else the working folder); 1 with zeq_refusal where none is named or its path holds a
# line break.
# WHAT names the folder ('run: the output folder'); WHERE, after the advice, where to name another
# (' in ZEQ_RUN_OUTPUT_DIR').
zeq_output_named() {
    local cwd
    zeq_given=$1 zeq_what=$2 zeq_named=${3:-} zeq_path=$1 zeq_out="" zeq_out_note="" zeq_refusal=""
    [ -n "$zeq_given" ] || { zeq_refuse "no folder is named" "name one"; return 1; }
    if [[ $zeq_given != /* ]]; then
        # Read whole: a command substitution would drop the line breaks that end it.
        cwd=$(pwd -P && echo .)
        cwd=${cwd%$'\n.'}
        zeq_path=${zeq_base:-$cwd}/$zeq_given
    fi
    [[ $zeq_path != *$'\n'* ]] || zeq_refuse "its path holds a line break" "name a folder whose path holds none"
}

# zeq_output_judged BUILD_DIR: the folder named (zeq_output_named) judged by the host BUILD_DIR holds
# (tulo-standin --judge-folder): zeq_out and zeq_out_note, or 1 with zeq_refusal. A folder of the
# checkout that its group or others may write is advised away for the whole checkout, whose scripts
# and build the same write reaches.
zeq_output_judged() {
    local host=$1/host/tulo-standin answer line why="" advice="" folder="" status=0 root
    answer=$("$host" --judge-folder "$zeq_path") || status=$?
    while IFS= read -r line; do
        case $line in
            "use: "*) zeq_out=${line#use: } ;;
            "note: "*) zeq_out_note=${line#note: } ;;
            "why: "*) why=${line#why: } ;;
            "advice: "*) advice=${line#advice: } ;;
            "folder: "*) folder=${line#folder: } ;;
        esac
    done <<<"$answer"
    [ "$status" -ne 0 ] || [ -z "$zeq_out" ] || return 0
    if [ "$status" -ne 1 ] || [ -z "$why" ]; then
        zeq_refuse "the host program \"$host\" could not judge it (exit status $status)" "build it, then run this again"
        return 1
    fi
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P && echo .)
    root=${root%$'\n.'}
    if [ -n "$folder" ] && { [ "$folder" = "$root" ] || [[ $folder == "$root"/* ]]; }; then
        advice=${advice/"chmod g-w \"$folder\""/"chmod -R g-w \"$root\""}
        advice=${advice/"chmod o-w \"$folder\""/"chmod -R o-w \"$root\""}
    fi
    zeq_refuse "$why" "$advice"
}

# A path as a quoted word of the host's scripts.
zeq_quote() {
    local s=${1//\\/\\\\}
    printf '"%s"' "${s//\"/\\\"}"
}

# The road's steps: one -c text each, named for the messages.
zeq_road_steps() {
    local out=$1
    zeq_step_names=(options scene export import "take queries" "export again" "import again")
    zeq_step_texts=(
        "ZEQExportShowUI 0; ZEQImportShowUI 0"
        "standin_scene rich; standin_dump -o $(zeq_quote "$out/before.dump")"
        "ZEQExport -f $(zeq_quote "$out/rich.zeq"); standin_dump -c $(zeq_quote "$out/before.dump")"
        "ZEQImport -f $(zeq_quote "$out/rich.zeq") -take 0; standin_dump -o $(zeq_quote "$out/import1.dump")"
        "ZEQRead $(zeq_quote "$out/rich.zeq"); ZEQGetTakeCount; ZEQGetTakeName 0; ZEQGetTakeComment 0;
         ZEQGetTakeLocalTimeSpan 0 -start; ZEQGetTakeLocalTimeSpan 0 -stop;
         ZEQGetTakeReferenceTimeSpan 0 -start; ZEQGetTakeReferenceTimeSpan 0 -stop"
        "ZEQExport -f $(zeq_quote "$out/rich-again.zeq"); standin_dump -c $(zeq_quote "$out/import1.dump")"
        "ZEQImport -f $(zeq_quote "$out/rich-again.zeq") -take 0; standin_dump -o $(zeq_quote "$out/import2.dump")"
    )
    zeq_take_step=5
}

# zeq_plugin_road BUILD_DIR OUTPUT_DIR (absolute): runs the road; on a failure names the step and
# prints the host's error lines, and returns 1.
zeq_plugin_road() {
    local build=$1 out=$2 plugdir=$2/plugin status i args=()
    zeq_road_steps "$out"
    rm -rf "$plugdir" "$out"/{before,import1,import2}.dump "$out"/rich{,-again}.zeq "$out"/road.{txt,status} \
        "$out"/takes.txt
    # 0755 whatever the umask: a folder its group may write is one the host refuses plug-ins from
    # (where the group is not the user's alone, and always for root).
    (umask 022 && mkdir -p -m 0755 "$plugdir")
    # A copy, 0755, not a link: the host judges the folders of the file it loads, and the build's
    # own (made under the user's umask) may be group-writable. The settings file and the plug-in's
    # log land beside it.
    install -m 0755 "$build/plugin/libzeqtulo.so" "$plugdir/libzeqtulo.so"
    for i in "${!zeq_step_texts[@]}"; do args+=(-c "${zeq_step_texts[$i]}"); done
    # The host's status through a file: the pipeline's own is tee's, or stops the caller under
    # errexit and pipefail before the failure could be named.
    {
        local code=0
        TULO_PLUG_IN_PATH=$plugdir "$build/host/tulo-standin" --plugin zeqtulo --strict --progress "${args[@]}" \
            2>&1 || code=$?
        echo "$code" > "$out/road.status"
    } | tee "$out/road.txt"
    status=$(cat "$out/road.status" 2>/dev/null || echo 1)
    if [ "$status" -ne 0 ]; then
        local failed
        failed=$(sed -n 's|^// Progress: -c argument \([0-9]*\) failed.*|\1|p' "$out/road.txt" | head -1)
        if [ -n "$failed" ]; then
            echo "run: the plug-in road failed at step $failed, \"${zeq_step_names[$((failed - 1))]}\":"
            awk -v n="$failed" '$0 ~ "^// Progress: -c argument " n " started" {on = 1}
                                on && /^\/\/ Error:/ {print "  " $0}
                                $0 ~ "^// Progress: -c argument " n " failed" {on = 0}' "$out/road.txt"
        else
            # The last step started, if any, and whether it ended.
            local last when
            last=$(sed -n 's|^// Progress: -c argument \([0-9]*\) started.*|\1|p' "$out/road.txt" | tail -1)
            if [ -z "$last" ]; then
                when="before any step ran (the plug-in was not loaded, or the host did not start)"
            elif ! grep -q "^// Progress: -c argument $last succeeded" "$out/road.txt"; then
                when="during step $last, \"${zeq_step_names[$((last - 1))]}\""
            else
                when="after the steps had run"
            fi
            echo "run: the host program failed (exit status $status) $when:"
            grep -E '^(tulo-standin:|// Host fault:|// Error:|// Warning:.*is not loaded)' "$out/road.txt" |
                sed 's/^/  /' || true
        fi
        return 1
    fi
    # The take step's answers, less that of ZEQRead, for the comparison.
    awk -v n="$zeq_take_step" '$0 ~ "^// Progress: -c argument " n " started" {on = 1; next}
                               $0 ~ "^// Progress: -c argument " n " " {on = 0}
                               on && /^\/\/ Result: / {sub(/^\/\/ Result: /, ""); print}' "$out/road.txt" |
        tail -n +2 > "$out/takes.txt"
    local left
    left=$(cd "$plugdir" && ls -A | grep -v '^libzeqtulo.so$' | tr '\n' ' ')
    echo "run: the plug-in left in $plugdir: ${left:-nothing}"
}

# zeq_compare_road BUILD_DIR OUTPUT_DIR: the dumps, the files and the take answers against the
# expected differences and the faults not mended yet; 1 on an unexpected difference or a stale entry.
zeq_compare_road() {
    local build=$1 out=$2 root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    "$build/tools/zeqcompare" --expected "$root/tools/expected-differences.txt" \
        --known-faults "$root/tools/known-faults.txt" \
        --dumps "$out/before.dump" "$out/import1.dump" "$out/import2.dump" \
        --files "$out/rich.zeq" "$out/rich-again.zeq" --takes "$out/takes.txt"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    if [ $# -ne 2 ]; then
        echo "usage: scripts/plugin-road.sh BUILD_DIR OUTPUT_DIR" >&2
        exit 2
    fi
    if ! zeq_output_named "$2" "plugin-road.sh: the output folder" || ! zeq_output_judged "$1"; then
        printf '%s\n' "$zeq_refusal" >&2
        exit 1
    fi
    zeq_plugin_road "$1" "$zeq_out"
    zeq_compare_road "$1" "$zeq_out"
fi
