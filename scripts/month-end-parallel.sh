#!/bin/bash
# Month-end over several machines with GNU parallel. The list goes out in blocks of lines, one
# block a job, each job a batch on one of the hosts that writes its PDFs to the shared PDF
# folder and its result lines to a results file of its own in the shared results folder
# (results-<job number>.jsonl). A job that could not go on (the program's exit 4: the spooler,
# a folder, the results file) or whose host was lost (ssh failed, the batch was killed) is run
# again up to three times, on another host where there is one; its results file makes the new
# run go on where the last stopped. A job whose documents failed on their own data (exit 1, 3)
# is not run again: nothing would change. At the end the results are merged with the list into
# RESULTS-DIR/results.jsonl, one line a list line in list order; a line no job told (its job
# never ran, or never got that far) is "missing" there and in RESULTS-DIR/missing.txt, and the
# totals ("done D, earlier E, failed F, missing M") are told on standard error.
#
#   month-end-parallel.sh [--resume] HOSTS LIST PDF-DIR RESULTS-DIR [PROGRAM-OPTION...]
#
# HOSTS: GNU parallel's --sshlogin list ("h1,h2,h3", ":" for this machine alone, "2/h1" two
# batches at once on h1). LIST: a file (it is read again for the merge and by --resume).
# --resume runs again only the jobs the job log (RESULTS-DIR/joblog) has as failed or not run.
# Environment: ZEDI_PROGRAM the program on the hosts (ZediRararCY), BLOCK_LINES lines a job
# (200; keep it for a --resume), HOST_JOBS batches at once on a host (1), PARALLEL_SSH the ssh
# command parallel uses. Each batch works on as many documents at once as its host has
# processors (the program's --jobs); with HOST_JOBS above 1 give --jobs <processors / HOST_JOBS>
# among the program's options. Exit status: 0 every list line done, 1 some failed on their own
# data, 4 some missing or a job that could not go on (run again with --resume), 2 a usage error.
set -euo pipefail

resume=()
if [[ ${1-} == --resume ]]; then
  resume=(--resume-failed)
  shift
fi
if [[ $# -lt 4 || ! -f $2 ]]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
hosts=$1 list=$2 pdf_dir=$3 results_dir=$4
block_lines=${BLOCK_LINES:-200}
shift 4
program=${ZEDI_PROGRAM:-ZediRararCY}
# GNU parallel runs the jobs of this machine (host ":") with $SHELL, and without it runs nothing
# and reports success: a service or a scheduler may start this script without one.
if [[ -z ${SHELL-} ]]; then
  SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
  export SHELL=${SHELL:-/bin/sh}
fi
mkdir -p "$results_dir"

# The program's options are quoted for the host's shell; {#} is parallel's job number. The
# exits of a batch that ran to its end (1: documents failed, 3: data files stayed) are a
# success to parallel, so that a batch that could not go on is run again and a bad document
# is not; its result lines tell what it did.
command="$(printf '%q ' "$program" "$@" --results)$(printf '%q' "$results_dir")/results-{#}.jsonl"
command+=" $(printf '%q ' --pdf-dir "$pdf_dir" --batch -)"
command+=' || { status=$?; [ "$status" -eq 1 ] || [ "$status" -eq 3 ] || exit "$status"; }'
status=0
parallel --pipe -N "$block_lines" -S "$hosts" -j "${HOST_JOBS:-1}" \
  --joblog "$results_dir/joblog" --retries 3 "${resume[@]}" "$command" < "$list" || status=$?

# One line a document: a "done" line wins over a failed or busy one; lines cut short by a
# killed run are passed over. "block" is the job number, "line" the line within its block.
shopt -s nullglob
for file in "$results_dir"/results-*.jsonl; do
  [[ -f $file ]] || continue  # not a results file: its batch could not write there
  block=${file##*/results-}
  block=${block%.jsonl}
  jq -R -c --argjson block "$block" 'fromjson? // empty | {block: $block} + .' "$file"
done | jq -s -c --argjson n "$block_lines" 'group_by((.block - 1) * $n + .line)
                 | map((map(select(.status == "done"))[0]) // .[-1]) | .[]' \
  > "$results_dir/results.told"
# Every line of the list ends in the record: one no job told is "missing".
jq -n -R -c --argjson n "$block_lines" --slurpfile told "$results_dir/results.told" '
    (reduce $told[] as $r ({}; .["\(($r.block - 1) * $n + $r.line)"] = true)) as $seen
    | [foreach inputs as $text (0; . + 1; {at: ., text: $text})
       | select((.text | test("^\\s*$") | not) and ($seen["\(.at)"] | not))
       | {block: ((.at - 1) / $n | floor + 1), line: ((.at - 1) % $n + 1),
          data: (.text | sub("^\\s+"; "") | sub("\\s+$"; "")), status: "missing"}]
    | $told + . | sort_by(.block, .line) | .[]' "$list" > "$results_dir/results.jsonl.new"
rm -f "$results_dir/results.told"
mv "$results_dir/results.jsonl.new" "$results_dir/results.jsonl"
# The missing lines as the list has them, ready to be given to a batch again.
jq -r --argjson n "$block_lines" 'select(.status == "missing") | (.block - 1) * $n + .line' \
  "$results_dir/results.jsonl" |
  LC_ALL=C awk 'NR == FNR { wanted[$1]; next } FNR in wanted' - "$list" > "$results_dir/missing.txt"
jq -s -r 'map(if .status == "done" and .earlier == true then "earlier" else .status end)
          | (group_by(.) | map({key: .[0], value: length}) | from_entries) as $n
          | ["done", "earlier", "failed"] + ($n | keys - ["done", "earlier", "failed", "missing"])
            + ["missing"]
          | map("\(.) \($n[.] // 0)") | join(", ")' "$results_dir/results.jsonl" >&2
missing=$(wc -l < "$results_dir/missing.txt")
if [[ $missing -gt 0 ]]; then
  echo "list lines with no result: $missing (listed in $results_dir/missing.txt);" \
    "run again with --resume" >&2
  exit 4
fi
if [[ $status -ne 0 ]]; then
  echo "some jobs could not go on (see $results_dir/joblog); run again with --resume" >&2
  exit 4
fi
if jq -s -e 'any(.[]; .status != "done")' "$results_dir/results.jsonl" > /dev/null; then
  exit 1
fi
exit 0
