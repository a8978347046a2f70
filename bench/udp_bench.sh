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
XDG_CONFIG_HOME="$work/config" VELMARIN_PORT_DIR="$work" \
  "${BENCH:-$build/bench/velmarin-udpbench}" 7 "$port" "$paced" "$flood" > "$work/out"
grep -v '^sent' "$work/out"
# Latency: from each paced datagram to the first 'A' frame (id 65) with its value that the board
# received after it (the receive log has millisecond stamps), looked for within one second. A
# datagram whose value never shows was replaced by a newer one before it went out.
python3 - "$work/out" "$work/boardsim_COM7_rx.csv" <<'PY'
import sys
sent = [(float(t), int(v)) for _, t, v in (l.split() for l in open(sys.argv[1]) if l.startswith("sent"))]
rx = []
for line in list(open(sys.argv[2]))[1:]:
    ts, fid, v1, v2 = line.strip().split(",")
    if int(fid) == 65:
        rx.append((int(ts), int(v1) * 256 + int(v2)))
lat, j = [], 0
for t, v in sent:
    while j < len(rx) and rx[j][0] < int(t):
        j += 1
    k = j
    while k < len(rx) and rx[k][1] != v and rx[k][0] < t + 1000:
        k += 1
    if k < len(rx) and rx[k][1] == v and rx[k][0] < t + 1000:
        lat.append(rx[k][0] - t)
lat.sort()
if lat:
    p = lambda q: lat[min(len(lat) - 1, int(q * (len(lat) - 1) + 0.5))]
    print(f"datagram -> 'A' at the board: {len(lat)}/{len(sent)} arrived within 1 s, p50 {p(0.5):.1f} ms, "
          f"p99 {p(0.99):.1f} ms, max {lat[-1]:.1f} ms (receive log in whole ms)")
PY
