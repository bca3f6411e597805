#!/bin/bash
# Stands in for ssh as GNU parallel's --ssh command: runs the command it is given on this
# machine, as a share on another host would run, in a session (and so a process group) of its
# own. The group's id is written to $LOCAL_SSH_GROUPS/<host>.<job number>.<pid>, so that a test
# can SIGKILL the "host" with everything it runs.
set -u
while [[ $# -gt 0 && $1 == -* ]]; do shift; done  # ssh's own options
host=$1
shift
[[ ${1-} == -- ]] && shift
# sshd gives the remote command the user's login shell in SHELL; GNU parallel's remote worker
# runs the job with $SHELL and, without it, runs nothing and reports success.
SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
export SHELL=${SHELL:-/bin/sh}
# ssh hands its remote command, joined with blanks, to the remote user's shell.
exec setsid -w bash -c 'echo $$ > "$0.tmp" && mv "$0.tmp" "$0" && eval "$1"' \
  "${LOCAL_SSH_GROUPS:-/tmp}/$host.${PARALLEL_SEQ:-0}.$$" "$*"
