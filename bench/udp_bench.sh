#!/usr/bin/env bash
# UDP input figures against the board simulator:
#   bench/udp_bench.sh [build-dir] [paced datagrams] [flood datagrams]   (build, 2000, 100000)
# BENCH=<another velmarin-udpbench> measures that one (a build of another commit) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
paced="${2:-2000}"
flood="${3:-100000}"
work="$(mktemp -d)"
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/config/velmarin"
echo "{\"port\": $port}" > "$work/config/velmarin/udp_config.json"

"$build/tools/boardsim/velmarin-boardsim" --port-dir "$work" --com 7 > "$work/sim.out" &
sim=$!
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done
mkdir -p "$work/logs"
XDG_CONFIG_HOME="$work/config" VELMARIN_PORT_DIR="$work" VELMARIN_BENCH_LOGS="$work/logs" \
  "${BENCH:-$build/bench/velmarin-udpbench}" 7 "$port" "$paced" "$flood" > "$work/out"
grep -v '^sent' "$work/out"
# Latency: from each paced datagram to the first 'A' frame (id 65) with its value that the board
# received after it (the simulator's receive log), looked for within one second; and, to tell
# the program's share from the link's, to the first such frame the program queued for the board
# (the TXQ rows of its frame log). Both logs have millisecond stamps. A datagram whose value never
# shows was replaced by a newer one before it went out.
python3 - "$work/out" "$work/boardsim_COM7_rx.csv" "$work/logs/targets_raw_log_Board_1.csv" <<'PY'
import sys, os
sent = [(float(t), int(v)) for _, t, v in (l.split() for l in open(sys.argv[1]) if l.startswith("sent"))]

def a_frames(path, kind=None):
    out = []
    if not os.path.exists(path):
        return out
    for line in open(path):
        f = line.strip().split(",")
        if len(f) < 4 or not f[0].isdigit():
            continue
        if kind is None:  # simulator: ts,id,v1,v2
            if f[1] == "65":
                out.append((int(f[0]), int(f[2]) * 256 + int(f[3])))
        elif len(f) >= 6 and f[1] == kind and f[2] == "A":  # program: ts,kind,id,v1,v2,word
            out.append((int(f[0]), int(f[5])))
    return out

def latencies(frames):
    lat, j = [], 0
    for t, v in sent:
        while j < len(frames) and frames[j][0] < int(t):
            j += 1
        k = j
        while k < len(frames) and frames[k][1] != v and frames[k][0] < t + 1000:
            k += 1
        if k < len(frames) and frames[k][1] == v and frames[k][0] < t + 1000:
            lat.append(frames[k][0] - t)
    return sorted(lat)

for what, frames in (("queued by the program", a_frames(sys.argv[3], "TXQ")),
                     ("at the board", a_frames(sys.argv[2]))):
    lat = latencies(frames)
    if lat:
        p = lambda q: lat[min(len(lat) - 1, int(q * (len(lat) - 1) + 0.5))]
        print(f"datagram -> 'A' {what}: {len(lat)}/{len(sent)} within 1 s, p50 {p(0.5):.1f} ms, "
              f"p99 {p(0.99):.1f} ms, max {lat[-1]:.1f} ms (logs in whole ms)")
PY
