#!/usr/bin/env bash
# Load check of the space route with wrk: 16 connections post the reference office
# (examples/office.json) for 20 s; prints requests per second, latency percentiles and the
# service's resident memory after the first second and at the end. Then runs the reliability
# check (bench/space_reliability.py) against the same process.
# Usage: bench/space_load.sh path/to/oreth-service
set -euo pipefail
binary=${1:?usage: bench/space_load.sh path/to/oreth-service}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/load_common.sh"

port=${ORETH_LOAD_PORT:-18192}
load_start "$binary" "$port"

# One request first, so the load measures answers from the cache rather than sixteen
# simultaneous builds of the same geometry.
command -v curl >/dev/null && curl -s -o /dev/null -X POST --data-binary "@$here/../examples/office.json" "http://127.0.0.1:$port/v1/oreth/space"

echo "== POST /v1/oreth/space (examples/office.json), 16 connections, 20 s"
ORETH_BODY="$here/../examples/office.json" \
  wrk -t 4 -c 16 -d 20s --latency -s "$here/post_body.lua" "http://127.0.0.1:$port/v1/oreth/space" &
wrk_pid=$!
sleep 1
first=$(rss_mib)
wait "$wrk_pid"
last=$(rss_mib)
echo "RSS after the first second: $first MiB; at the end: $last MiB"
awk -v a="$first" -v b="$last" 'BEGIN { d = (b - a) / a * 100; printf "RSS change: %+.1f %% (%s)\n", d, (d <= 10 && d >= -10) ? "flat" : "NOT flat" }'

if command -v python3 >/dev/null 2>&1; then
  echo "== reliability"
  python3 "$here/space_reliability.py" 127.0.0.1 "$port" "$pid"
fi
