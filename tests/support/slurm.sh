#!/bin/bash
# A private Slurm on this machine for the tests: munged, slurmctld and two slurmd ("node1",
# "node2", each on a port of its own) with their configuration, state and sockets in one folder.
#
#   slurm.sh start <dir>   prints the variables to use it (SLURM_CONF=…, MUNGE_SOCKET=…)
#   slurm.sh stop <dir>
#   slurm.sh kill-node <dir> <node>   SIGKILLs a node's slurmd and every job step it runs
#   slurm.sh restart-node <dir> <node>
#
# Needs root (slurmd runs jobs as their users) and the Debian packages slurm-wlm and munge.
# Exits 77 with the reason where it cannot run.
set -euo pipefail

action=${1-}
dir=${2-}
[[ -n $action && -n $dir ]] || { echo "usage: slurm.sh start|stop|kill-node|restart-node <dir> [node]" >&2; exit 2; }

# Ports of their own, so that private Slurms of parallel tests do not meet.
port_base() { echo $((20000 + ($(cksum <<<"$dir" | cut -d' ' -f1) % 2000) * 4)); }


case $action in
start)
    [[ $(id -u) -eq 0 ]] || { echo "not root: slurmd cannot run jobs" >&2; exit 77; }
    for tool in munged slurmctld slurmd sbatch; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
    done
    mkdir -p "$dir/munge" "$dir/ctld" "$dir/node1" "$dir/node2"
    chmod 700 "$dir/munge"
    dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
    chmod 400 "$dir/munge/munge.key"
    munged --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
        --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
        --seed-file="$dir/munge/seed"
    base=$(port_base)
    cat >"$dir/slurm.conf" <<CONF
ClusterName=zedi
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$base
SlurmdPort=$((base + 1))
AuthType=auth/munge
# A requeued job waits out the credential lifetime before it starts again (120 s by default).
AuthInfo=socket=$dir/munge/socket,cred_expire=5
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/ctld
SlurmdSpoolDir=$dir/%n/spool
SlurmctldPidFile=$dir/ctld/slurmctld.pid
SlurmdPidFile=$dir/%n/slurmd.pid
SlurmctldLogFile=$dir/ctld/slurmctld.log
SlurmdLogFile=$dir/%n/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1,bf_interval=1
MinJobAge=2
SlurmdTimeout=5
SlurmctldTimeout=5
InactiveLimit=0
KillWait=2
MessageTimeout=5
ReturnToService=2
MpiDefault=none
NodeName=node1 NodeHostname=localhost NodeAddr=127.0.0.1 Port=$((base + 2)) CPUs=2 State=UNKNOWN
NodeName=node2 NodeHostname=localhost NodeAddr=127.0.0.1 Port=$((base + 3)) CPUs=2 State=UNKNOWN
PartitionName=month Nodes=node1,node2 Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
CONF
    SLURM_CONF=$dir/slurm.conf slurmctld -i
    for node in node1 node2; do
        mkdir -p "$dir/$node/spool"
        SLURM_CONF=$dir/slurm.conf slurmd -N "$node"
    done
    # Ready once both nodes take jobs.
    for _ in $(seq 1 300); do
        if SLURM_CONF=$dir/slurm.conf sinfo -h -N -o '%N %t' 2>/dev/null |
            awk '$2 == "idle" { n++ } END { exit n == 2 ? 0 : 1 }'; then
            echo "SLURM_CONF=$dir/slurm.conf"
            exit 0
        fi
        sleep 0.1
    done
    echo "the private Slurm did not come up; see $dir/ctld/slurmctld.log" >&2
    exit 1
    ;;
kill-node)
    node=$3
    # The node's slurmd, then the step daemons of its jobs and everything they run: a node
    # that dies with its jobs.
    jobs=$(SLURM_CONF=$dir/slurm.conf squeue -h -w "$node" -o '%A' 2>/dev/null || true)
    kill -KILL "$(cat "$dir/$node/slurmd.pid")" 2>/dev/null || true
    tree() { local child; for child in $(ps -o pid= --ppid "$1"); do tree "$child"; done; echo "$1"; }
    for job in $jobs; do
        for step in $(pgrep -f "^slurmstepd: \[$job\." || true); do
            kill -KILL $(tree "$step") 2>/dev/null || true
        done
    done
    ;;
restart-node)
    SLURM_CONF=$dir/slurm.conf slurmd -N "$3"
    ;;
stop)
    for pidfile in "$dir"/node1/slurmd.pid "$dir"/node2/slurmd.pid "$dir"/ctld/slurmctld.pid \
        "$dir"/munge/munged.pid; do
        [[ -f $pidfile ]] && kill -TERM "$(cat "$pidfile")" 2>/dev/null || true
    done
    ;;
esac
