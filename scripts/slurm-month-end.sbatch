#!/bin/bash
#SBATCH --job-name=month-end
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --ntasks=1
# A task takes a whole node: its batch works on as many documents at once as it has processors.
#SBATCH --exclusive
# Month-end as a Slurm array job. Run as a script it submits itself twice:
#
#   slurm-month-end.sbatch LIST PDF-DIR RESULTS-DIR TASKS [PROGRAM-OPTION...]
#
# an array of TASKS tasks (--requeue --open-mode=append), each a batch of its share of LIST
# (--shard=slurm) writing its PDFs to PDF-DIR and its result lines to
# RESULTS-DIR/results-<task>.jsonl; a task that Slurm requeues (its node died) resumes from its
# results file. Then a merge step that starts once every task has ended, whatever its end
# (--dependency=afterany): RESULTS-DIR/results.jsonl, one line a list line in list order (a
# "done" line wins; a line no task told, its task cancelled or never run, is "missing"),
# RESULTS-DIR/missing.txt (those list lines) and RESULTS-DIR/totals.txt ("done D, earlier E,
# failed F, missing M"); the merge exits 1 when any line is missing. It prints the two job
# ids. Every host needs the shared folders under the same paths. Environment: ZEDI_PROGRAM the program
# (ZediRararCY), SBATCH_PARTITION and the other SBATCH_* variables as sbatch reads them.
set -euo pipefail

program=${ZEDI_PROGRAM:-ZediRararCY}
case ${1-} in
task)
    # One array task: its share of the list.
    shift
    list=$1 pdf_dir=$2 results_dir=$3
    shift 3
    exec "$program" "$@" --shard=slurm \
        --results "$results_dir/results-$SLURM_ARRAY_TASK_ID.jsonl" \
        --pdf-dir "$pdf_dir" --batch "$list"
    ;;
merge)
    results_dir=$2 list=$3
    shopt -s nullglob
    for file in "$results_dir"/results-*.jsonl; do
        [[ -f $file ]] || continue  # not a results file: its task could not write there
        jq -R -c 'fromjson? // empty' "$file"
    done | jq -s -c 'group_by(.line) | map((map(select(.status == "done"))[0]) // .[-1]) | .[]' \
        >"$results_dir/results.told"
    # Every line of the list ends in the record: one that no task told (its task was
    # cancelled, never started, or lost with its results file) is "missing".
    jq -n -R -c --slurpfile told "$results_dir/results.told" '
        (reduce $told[] as $r ({}; .["\($r.line)"] = true)) as $seen
        | [foreach inputs as $text (0; . + 1; {line: ., text: $text})
           | select((.text | test("^\\s*$") | not) and ($seen["\(.line)"] | not))
           | {data: (.text | sub("^\\s+"; "") | sub("\\s+$"; "")), status: "missing", line}]
        | $told + . | sort_by(.line) | .[]' "$list" >"$results_dir/results.jsonl.new"
    rm -f "$results_dir/results.told"
    mv "$results_dir/results.jsonl.new" "$results_dir/results.jsonl"
    # The missing lines as the list has them, ready to be given to a batch again.
    jq -r 'select(.status == "missing") | .line' "$results_dir/results.jsonl" |
        LC_ALL=C awk 'NR == FNR { wanted[$1]; next } FNR in wanted' - "$list" \
            >"$results_dir/missing.txt"
    jq -s -r 'map(if .status == "done" and .earlier == true then "earlier" else .status end)
              | (group_by(.) | map({key: .[0], value: length}) | from_entries) as $n
              | ["done", "earlier", "failed"] + ($n | keys - ["done", "earlier", "failed", "missing"])
                + ["missing"]
              | map("\(.) \($n[.] // 0)") | join(", ")' \
        "$results_dir/results.jsonl" >"$results_dir/totals.txt.new"
    cat "$results_dir/totals.txt.new"
    missing=$(wc -l <"$results_dir/missing.txt")
    if [[ $missing -gt 0 ]]; then
        echo "list lines with no result: $missing (listed in $results_dir/missing.txt)" >&2
    fi
    # Its appearance says that the merge is over, its log written.
    mv "$results_dir/totals.txt.new" "$results_dir/totals.txt"
    if [[ $missing -gt 0 ]]; then
        exit 1
    fi
    exit 0
    ;;
esac

if [[ $# -lt 4 || ! $4 =~ ^[1-9][0-9]*$ ]]; then
    sed -n '6,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
list=$(realpath "$1") pdf_dir=$(realpath -m "$2") results_dir=$(realpath -m "$3") tasks=$4
shift 4
mkdir -p "$pdf_dir" "$results_dir"
self=$(realpath "$0")
array=$(sbatch --parsable --array="0-$((tasks - 1))" --requeue --open-mode=append \
    --output="$results_dir/task-%a.log" --export=ALL \
    "$self" task "$list" "$pdf_dir" "$results_dir" "$@")
array=${array%%;*}
merge=$(sbatch --parsable --dependency="afterany:$array" --output="$results_dir/merge.log" \
    --export=ALL "$self" merge "$results_dir" "$list")
echo "$array ${merge%%;*}"
