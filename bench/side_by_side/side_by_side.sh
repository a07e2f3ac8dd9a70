#!/usr/bin/env bash
# Side-by-side cost of a call: the CPU and resident memory of tools/pavo-call during an
# established G.729 call to a sipp echo (file audio), and of linphonec (Debian's
# linphone-cli, a generic SIP client used only as a reference peer) for the same call, in
# one run.
#
# Each client runs in a network namespace of its own that has loopback only (nothing can
# leave it), with the same local platform inside: kamailio as registrar and proxy behind
# the unwrapping relay, and sipp answering with G.729 and echoing the RTP. Each client
# registers, calls, talks for SECONDS (a speech file through its file sound card,
# recording what comes back) and hangs up. CPU is utime+stime from /proc/<pid>/stat over
# the established part of the call (from 2 s after the answer to 2 s before the hang-up),
# as % of one core; memory is VmRSS (steady: the mean over that window) and VmHWM (peak)
# from /proc/<pid>/status. Every process is started and stopped by its own pid.
#
#   bench/side_by_side/side_by_side.sh [--build DIR] [--seconds S] [--rounds N] [--keep DIR]
#                                      [--only pavo|linphonec] [--linphonec-ec] [--parallel]
#
# --rounds N runs the pair N times, one client after the other, and also prints the mean
# (figures move with the machine's load: compare within one run). --parallel runs the
# two clients of a round at the same time (each in its namespace), so that both see the
# same load on a busy machine. linphonec runs with its
# echo canceller off unless --linphonec-ec is given; ours always runs the handset's audio
# processing (echo control, noise suppression and gain control), as the product does.
#
# Needs root (for the namespaces), a build of pavo-call and pavo-sip-relay, and the
# benchmark packages (scripts/bootstrap build run bench installs linphone-cli and the rest).
# Goal: ours at most half of linphonec's CPU, and under 15 MB resident.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/../.." && pwd)"

# Fixed ports are safe: each namespace has a loopback of its own.
KPORT=15060      # kamailio
RPORT=15070      # the relay (what clients use as their proxy)
SIPP_PORT=15080  # the echoing called party
SIPP_MEDIA=17000 # its RTP echo (and +2)
LPORT=15090      # linphonec's own SIP port
PASSWORD=123456  # the local registrar's test account 1001
MD5=$(printf %s "$PASSWORD" | md5sum | cut -d' ' -f1)
NUMBER=13800138000

log() { printf '%s\n' "$*" >&2; }

# --- inside a namespace ----------------------------------------------------------------

pids=()
# A process's descendants (kamailio's workers, say), by pid.
descendants() {
  local c
  for c in $(cat /proc/"$1"/task/*/children 2> /dev/null); do
    echo "$c"
    descendants "$c"
  done
}
stop_all() {
  local all=() p i
  for p in "${pids[@]}"; do all+=("$p" $(descendants "$p")); done
  for ((i = ${#all[@]} - 1; i >= 0; i--)); do kill -TERM "${all[i]}" 2> /dev/null || true; done
  for p in "${all[@]}"; do
    for _ in $(seq 30); do
      [ -e "/proc/$p" ] && [ "$(awk '{print $3}' "/proc/$p/stat" 2> /dev/null)" != Z ] || break
      sleep 0.1
    done
    kill -KILL "$p" 2> /dev/null || true
  done
  pids=()
}

udp_bound() { ss -Hlun "sport = :$1" 2>/dev/null | grep -q .; }

wait_bound() { # port pid
  for _ in $(seq 100); do
    udp_bound "$1" && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# utime+stime of a whole process, in clock ticks.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

start_platform() { # dir build
  local dir=$1 build=$2 mpath
  mpath=$(dirname "$(ls /usr/lib/*/kamailio/modules/tm.so /usr/lib/kamailio/modules/tm.so 2>/dev/null | head -1)")/
  sed -e "s|@KPORT@|$KPORT|g" -e "s|@RPORT@|$RPORT|g" -e "s|@SIPP_PORT@|$SIPP_PORT|g" \
      -e "s|@PASSWORD@|$MD5|g" -e "s|@MPATH@|$mpath|g" \
      "$top/localplatform/sip/kamailio.cfg.in" > "$dir/kamailio.cfg"
  kamailio -DD -E -f "$dir/kamailio.cfg" -Y "$dir" -m 32 -M 4 -n 1 > "$dir/kamailio.log" 2>&1 &
  pids+=($!)
  wait_bound $KPORT $! || { log "kamailio did not start"; cat "$dir/kamailio.log" >&2; return 1; }
  "$build/localplatform/pavo-sip-relay" $RPORT $KPORT > "$dir/relay.log" 2>&1 &
  pids+=($!)
  wait_bound $RPORT $! || { log "the relay did not start"; return 1; }
  (cd "$dir" && exec sipp -sf "$top/localplatform/sip/scenarios/uas_echo.xml" -i 127.0.0.1 -p $SIPP_PORT \
     -mp $SIPP_MEDIA -rtp_echo -m 1 -nostdin -timeout 120s -timeout_error \
     -trace_err -error_file "$dir/sipp_err.log" -trace_msg -message_file "$dir/sipp_msg.log") > "$dir/sipp.log" 2>&1 &
  pids+=($!)
  wait_bound $SIPP_PORT $! || { log "sipp did not start"; cat "$dir/sipp.log" >&2; return 1; }
}

# Waits until `pattern` shows in `file` (or `pid` ends); seconds since the epoch (ns).
wait_for_line() { # file pattern pid timeout_s
  local until=$((SECONDS + $4))
  while ((SECONDS < until)); do
    if grep -qaE "$2" "$1" 2>/dev/null; then date +%s.%N; return 0; fi
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Measures `pid` over the established part of a call that connected at `t0`; prints
# "cpu_percent steady_rss_kb peak_hwm_kb window_s".
measure() { # pid seconds
  local pid=$1 secs=$2 hz t1 t2 c1 c2 n=0 sum=0 rss
  hz=$(getconf CLK_TCK)
  sleep 2
  t1=$(date +%s.%N); c1=$(cpu_ticks "$pid")
  local end=$(echo "$t1 + $secs - 4" | bc)
  while (( $(echo "$(date +%s.%N) < $end" | bc) )); do
    rss=$(status_kb "$pid" VmRSS); sum=$((sum + rss)); n=$((n + 1))
    sleep 0.5
  done
  t2=$(date +%s.%N); c2=$(cpu_ticks "$pid")
  local hwm; hwm=$(status_kb "$pid" VmHWM)
  local window; window=$(echo "$t2 - $t1" | bc)
  printf '%s %d %d %s\n' "$(echo "scale=3; 100 * ($c2 - $c1) / $hz / $window" | bc)" $((sum / (n > 0 ? n : 1))) "$hwm" "$window"
}

audio_level() { # wav -> RMS amplitude of what it holds (0..1)
  sox "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'
}

inside() { # mode dir build seconds input
  local mode=$1 dir=$2 build=$3 secs=$4 input=$5
  ip link set lo up
  ip route add default dev lo src 127.0.0.2
  trap stop_all EXIT
  start_platform "$dir" "$build"
  local pid t0 result
  if [ "$mode" = pavo ]; then
    "$build/tools/pavo-call/pavo-call" --proxy 127.0.0.1:$RPORT --user 1001 --password $PASSWORD \
      --call $NUMBER --hangup-after "$secs" --local-ip 127.0.0.1 --timeout $((secs + 40)) \
      --audio-in "$input" --audio-out "$dir/returned.wav" > "$dir/client.log" 2>&1 &
    pid=$!
    pids+=($pid)
    t0=$(wait_for_line "$dir/client.log" 'event type=3 state=4 code=200' $pid 20) \
      || { log "pavo-call did not connect"; cat "$dir/client.log" >&2; return 1; }
    result=$(measure $pid "$secs")
    for _ in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    wait $pid || { log "pavo-call ended with status $?"; cat "$dir/client.log" >&2; return 1; }
  else
    local home="$dir/home"
    mkdir -p "$home/.local/share/linphone"
    cat > "$home/.linphonerc" <<EOF
[sip]
sip_port=$LPORT
sip_udp_port=$LPORT
sip_tcp_port=0
sip_tls_port=0
[sound]
echocancellation=${LINPHONEC_EC:-0}
[rtp]
audio_rtp_port=7078
EOF
    mkfifo "$dir/commands"
    # LINPHONEC_DEBUG=1 logs linphonec's own trace to debug.log (it costs CPU: not for figures).
    local debug=""
    [ -n "${LINPHONEC_DEBUG:-}" ] && debug="-d 6 -l $dir/debug.log"
    HOME="$home" script -qfec "exec linphonec $debug -c $home/.linphonerc" "$dir/client.log" < "$dir/commands" > /dev/null 2>&1 &
    local spid=$!
    pids+=($spid)
    exec 3> "$dir/commands"
    pid=""
    for _ in $(seq 100); do
      pid=$(cat "/proc/$spid/task/$spid/children" 2>/dev/null | awk '{print $1}')
      [ -n "$pid" ] && [ "$(cat /proc/$pid/comm 2>/dev/null)" = linphonec ] && break
      pid=""
      sleep 0.05
    done
    [ -n "$pid" ] || { log "linphonec did not start"; return 1; }
    pids+=($pid)
    wait_for_line "$dir/client.log" 'linphonec>' $pid 20 > /dev/null || { log "no linphonec prompt"; return 1; }
    {
      echo "soundcard use files"
      echo "play $input"
      echo "record $dir/returned.wav"
      echo "register sip:1001@127.0.0.1:$RPORT sip:127.0.0.1:$RPORT $MD5"
    } >&3
    # linphonec does not print the registration's outcome: ask for it.
    local registered=""
    for _ in $(seq 20); do
      sleep 0.5
      echo "status register" >&3
      sleep 0.2
      grep -qa 'registered, identity=' "$dir/client.log" && { registered=1; break; }
    done
    [ -n "$registered" ] || { log "linphonec did not register"; cat "$dir/client.log" >&2; return 1; }
    echo "call sip:$NUMBER@127.0.0.1:$RPORT" >&3
    t0=$(wait_for_line "$dir/client.log" 'Call [0-9]+ with .* connected|Call answered' $pid 20) \
      || { log "linphonec did not connect"; cat "$dir/client.log" >&2; return 1; }
    result=$(measure $pid "$secs")
    # Hang up when the call has lasted as long as ours.
    sleep "$(echo "$t0 + $secs - $(date +%s.%N)" | bc | awk '{print ($1 > 0 ? $1 : 0)}')"
    echo "terminate" >&3
    wait_for_line "$dir/client.log" '[Cc]all [0-9]+ .*ended|Call terminated|ended' $pid 10 > /dev/null || true
    sleep 0.5
    echo "quit" >&3
    exec 3>&-
    for _ in $(seq 100); do kill -0 $spid 2>/dev/null || break; sleep 0.1; done
  fi
  # sipp ends by itself when the BYE came; the recording tells whether audio came back.
  for _ in $(seq 30); do kill -0 "${pids[2]}" 2>/dev/null || break; sleep 0.1; done
  local level; level=$(audio_level "$dir/returned.wav" || echo 0)
  echo "$result ${level:-0}"
}

# --- outside ---------------------------------------------------------------------------

if [ "${1:-}" = "--inside" ]; then
  shift
  inside "$@"
  exit $?
fi

build="${BUILD_DIR:-$top/build}"
secs=20
rounds=1
keep=""
only=""
parallel=""
export LINPHONEC_EC=0
usage="usage: $0 [--build DIR] [--seconds S] [--rounds N] [--keep DIR] [--only pavo|linphonec] [--linphonec-ec] [--parallel]"
# A value for an option, or a clear refusal when it is missing.
value() { [ $# -ge 2 ] || { log "$1 needs a value"; log "$usage"; exit 64; }; printf '%s' "$2"; }
whole() { [[ $2 =~ ^[0-9]+$ ]] || { log "$1 $2: expected a whole number"; exit 64; }; }
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help)
      printf '%s\n' "$usage"
      sed -n '2,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}/  /'
      exit 0 ;;
    --build) build=$(value "$@"); shift 2 ;;
    --seconds) secs=$(value "$@"); whole --seconds "$secs"; shift 2 ;;
    --rounds) rounds=$(value "$@"); whole --rounds "$rounds"; shift 2 ;;
    --keep) keep=$(value "$@"); shift 2 ;;
    --only) only=$(value "$@"); shift 2
            [ "$only" = pavo ] || [ "$only" = linphonec ] || { log "--only $only: expected pavo or linphonec"; exit 64; } ;;
    --linphonec-ec) LINPHONEC_EC=1; shift ;;
    --parallel) parallel=1; shift ;;
    *) log "$1: not an option"; log "$usage"; exit 64 ;;
  esac
done
((secs >= 8)) || { log "--seconds must be at least 8"; exit 64; }
((rounds >= 1)) || { log "--rounds must be at least 1"; exit 64; }
for tool in unshare ip ss kamailio sipp sox espeak-ng bc script linphonec; do
  command -v $tool > /dev/null || { log "missing: $tool (scripts/bootstrap build run bench installs it)"; exit 2; }
done
[ -x "$build/tools/pavo-call/pavo-call" ] && [ -x "$build/localplatform/pavo-sip-relay" ] \
  || { log "build pavo-call and pavo-sip-relay first (BUILD_DIR=$build ./scripts/build --target pavo-call pavo-sip-relay)"; exit 2; }
[ "$(id -u)" = 0 ] || { log "network namespaces need root"; exit 2; }

if [ -n "$keep" ]; then
  mkdir -p "$keep"; work=$(cd "$keep" && pwd)
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/pavo-side-by-side-XXXXXX")
fi
# What both clients say: speech, long enough to last the whole call.
espeak-ng -v en -s 150 -w "$work/speech.wav" \
  "This is a side by side measurement of two telephony clients carrying the same call." 2> /dev/null
sox "$work/speech.wav" -r 8000 -c 1 -b 16 "$work/once.wav" gain -n -6
reps=$(( (secs + 10) / 4 + 1 ))
sox "$work/once.wav" "$work/input.wav" repeat $reps trim 0 $((secs + 10))

# Sums over the rounds, per client: cpu, steady rss, peak, rounds done.
declare -A cpu rss hwm done_n
rows=()
status=0
for ((r = 1; r <= rounds; r++)); do
  declare -A job=()
  for mode in pavo linphonec; do
    [ -n "$only" ] && [ "$only" != "$mode" ] && continue
    d="$work/$mode-$r"
    mkdir -p "$d"
    log "== round $r, $mode: $secs s established call"
    unshare -n bash "$0" --inside "$mode" "$d" "$build" "$secs" "$work/input.wav" > "$d/result" &
    job[$mode]=$!
    [ -n "$parallel" ] || wait ${job[$mode]} || true
  done
  for mode in pavo linphonec; do
    [ -n "${job[$mode]:-}" ] || continue
    d="$work/$mode-$r"
    wait ${job[$mode]} 2> /dev/null || true
    out=$(cat "$d/result" 2> /dev/null || true)
    if [ -n "$out" ]; then
      read -r c s h w l <<< "$out"
      cpu[$mode]=$(echo "${cpu[$mode]:-0} + $c" | bc)
      rss[$mode]=$(( ${rss[$mode]:-0} + s ))
      hwm[$mode]=$(( ${hwm[$mode]:-0} + h ))
      done_n[$mode]=$(( ${done_n[$mode]:-0} + 1 ))
      rows+=("$(printf '%-6s %-10s %10.2f %14.1f %14.1f %10.1f %12s' "$r" "$mode" "$c" \
        "$(echo "scale=2; $s / 1024" | bc)" "$(echo "scale=2; $h / 1024" | bc)" "$w" "$l")")
    else
      log "$mode: the call did not complete (files in $d)"
      status=1
    fi
  done
done

printf '\nlinphonec echo canceller: %s\n' "$([ "$LINPHONEC_EC" = 1 ] && echo on || echo off)"
printf '%-6s %-10s %10s %14s %14s %10s %12s\n' round client "CPU %" "steady RSS MB" "peak RSS MB" "window s" "echo RMS"
for row in "${rows[@]}"; do printf '%s\n' "$row"; done
for mode in pavo linphonec; do
  n=${done_n[$mode]:-0}
  ((n > 0)) || continue
  cpu[$mode]=$(echo "scale=3; ${cpu[$mode]} / $n" | bc)
  rss[$mode]=$(( ${rss[$mode]} / n ))
  hwm[$mode]=$(( ${hwm[$mode]} / n ))
  printf '%-6s %-10s %10.2f %14.1f %14.1f\n' mean "$mode" "${cpu[$mode]}" \
    "$(echo "scale=2; ${rss[$mode]} / 1024" | bc)" "$(echo "scale=2; ${hwm[$mode]} / 1024" | bc)"
done
if [ "${done_n[pavo]:-0}" -gt 0 ] && [ "${done_n[linphonec]:-0}" -gt 0 ]; then
  cpu_ratio=$(echo "scale=3; ${cpu[pavo]} / ${cpu[linphonec]}" | bc)
  mem_ratio=$(echo "scale=3; ${hwm[pavo]} / ${hwm[linphonec]}" | bc)
  printf '\nratio pavo/linphonec: CPU %s, peak memory %s\n' "$cpu_ratio" "$mem_ratio"
  cpu_ok=$(echo "${cpu[pavo]} * 2 <= ${cpu[linphonec]}" | bc)
  mem_ok=$(echo "${hwm[pavo]} < 15 * 1024" | bc)
  printf 'goal CPU at most half of linphonec: %s; goal under 15 MB resident: %s\n' \
    "$([ "$cpu_ok" = 1 ] && echo met || echo missed)" "$([ "$mem_ok" = 1 ] && echo met || echo missed)"
fi
if [ -z "$keep" ] && [ $status = 0 ]; then rm -rf "$work"; else log "files in $work"; fi
exit $status
