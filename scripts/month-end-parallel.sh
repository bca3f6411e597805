#!/bin/bash
# Month-end over several machines with GNU parallel. The list goes out in blocks of lines, one
# block a job, each job a batch on one of the hosts that writes its PDFs to the shared PDF
# folder and its result lines to a results file of its own in the shared results folder
# (results-<job number>.jsonl). A job that fails (a host that dies, a document that fails) is
# run again up to three times; its results file makes the new run go on where the last
# stopped. At the end the results are merged into RESULTS-DIR/results.jsonl, one line a
# document in list order, and the totals are told on standard error.
#
#   month-end-parallel.sh [--resume] HOSTS LIST PDF-DIR RESULTS-DIR [PROGRAM-OPTION...]
#
# HOSTS: GNU parallel's --sshlogin list ("h1,h2,h3", ":" for this machine alone). --resume
# runs again only the jobs the job log (RESULTS-DIR/joblog) has as failed. Environment:
# ZEDI_PROGRAM the program on the hosts (ZediRararCY), BLOCK_LINES lines a job (200),
# PARALLEL_SSH the ssh command parallel uses. Exit status: parallel's (0 every job done).
set -euo pipefail

resume=()
if [[ ${1-} == --resume ]]; then
  resume=(--resume-failed)
  shift
fi
if [[ $# -lt 4 ]]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
hosts=$1 list=$2 pdf_dir=$3 results_dir=$4
shift 4
program=${ZEDI_PROGRAM:-ZediRararCY}
# GNU parallel runs the jobs of this machine (host ":") with $SHELL, and without it runs nothing
# and reports success: a service or a scheduler may start this script without one.
if [[ -z ${SHELL-} ]]; then
  SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
  export SHELL=${SHELL:-/bin/sh}
fi
mkdir -p "$results_dir"

# The program's options are quoted for the host's shell; {#} is parallel's job number.
command="$(printf '%q ' "$program" "$@" --results)$(printf '%q' "$results_dir")/results-{#}.jsonl"
command+=" $(printf '%q ' --pdf-dir "$pdf_dir" --batch -)"
status=0
parallel --pipe -N "${BLOCK_LINES:-200}" -S "$hosts" --joblog "$results_dir/joblog" \
  --retries 3 "${resume[@]}" "$command" < "$list" || status=$?

# One line a document: a "done" line wins over a failed or busy one; lines cut short by a
# killed run are passed over. "block" is the job number, "line" the line within its block.
shopt -s nullglob
for file in "$results_dir"/results-*.jsonl; do
  block=${file##*/results-}
  block=${block%.jsonl}
  jq -R -c --argjson block "$block" 'fromjson? // empty | {block: $block} + .' "$file"
done | jq -s -c 'group_by(.data) | map((map(select(.status == "done"))[0]) // .[-1])
                 | sort_by(.block, .line) | .[]' > "$results_dir/results.jsonl"
jq -s -r 'group_by(.status) | map("\(.[0].status) \(length)") | join(", ")
          | if . == "" then "no documents" else . end' "$results_dir/results.jsonl" >&2
exit "$status"
