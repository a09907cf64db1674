#!/usr/bin/env bash
# Load check of the document route against the space route with wrk, on one process: after one
# warming request each, 16 connections post the reference office (examples/office.json) to the
# space route for 10 s, the same office as a project document (examples/office-doc.json) to the
# document route for 20 s, then the space route again for 10 s. Prints each run's requests per second, median and 99th-percentile
# latency, the service's resident memory after the first second and at the end of the document
# run, and the document route's ratios (throughput at least 0.9x, p99 within 1.2x).
# Usage: bench/doc_load.sh path/to/oreth-service
set -euo pipefail
binary=${1:?usage: bench/doc_load.sh path/to/oreth-service}
here=$(cd "$(dirname "$0")" && pwd)
examples="$here/../examples"

source "$here/load_common.sh"

port=${ORETH_LOAD_PORT:-18193}
load_start "$binary" "$port"

# One request each first, so the load measures answers from the geometry cache.
curl -s -o /dev/null -X POST --data-binary "@$examples/office.json" "http://127.0.0.1:$port/v1/oreth/space"
curl -s -o /dev/null -X POST --data-binary "@$examples/office-doc.json" "http://127.0.0.1:$port/v1/oreth/doc"

load_temp space_a
load_temp space_b
load_temp doc_out

# The space route runs for 10 s before and 10 s after the document route's 20 s, so that a load
# that drifts on a shared machine weighs on both routes alike.
space_run() {
  ORETH_BODY="$examples/office.json" \
    wrk -t 4 -c 16 -d 10s --latency -s "$here/post_body.lua" "http://127.0.0.1:$port/v1/oreth/space" > "$1"
}
echo "== POST /v1/oreth/space (examples/office.json), 16 connections, 10 s before and 10 s after"
space_run "$space_a"
cat "$space_a"

echo "== POST /v1/oreth/doc (examples/office-doc.json), 16 connections, 20 s"
ORETH_BODY="$examples/office-doc.json" \
  wrk -t 4 -c 16 -d 20s --latency -s "$here/post_body.lua" "http://127.0.0.1:$port/v1/oreth/doc" > "$doc_out" &
wrk_pid=$!
sleep 1
first=$(rss_mib)
wait "$wrk_pid"
last=$(rss_mib)
cat "$doc_out"

space_run "$space_b"
cat "$space_b"

space_rps=$(awk -v a="$(rps "$space_a")" -v b="$(rps "$space_b")" 'BEGIN { printf "%.2f", (a + b) / 2 }')
space_p50=$(awk -v a="$(percentile_ms "$space_a" 50)" -v b="$(percentile_ms "$space_b" 50)" 'BEGIN { printf "%.3f", (a + b) / 2 }')
space_p99=$(awk -v a="$(percentile_ms "$space_a" 99)" -v b="$(percentile_ms "$space_b" 99)" 'BEGIN { printf "%.3f", (a + b) / 2 }')
echo "space: $space_rps req/s, p50 $space_p50 ms, p99 $space_p99 ms (mean of the two runs)"
echo "doc:   $(rps "$doc_out") req/s, p50 $(percentile_ms "$doc_out" 50) ms, p99 $(percentile_ms "$doc_out" 99) ms"
awk -v a="$(rps "$doc_out")" -v b="$space_rps" \
  'BEGIN { r = a / b; printf "doc / space throughput: %.3f (%s)\n", r, (r >= 0.9) ? "ok" : "BELOW 0.9" }'
awk -v a="$(percentile_ms "$doc_out" 99)" -v b="$space_p99" \
  'BEGIN { r = a / b; printf "doc / space p99: %.3f (%s)\n", r, (r <= 1.2) ? "ok" : "ABOVE 1.2" }'
echo "RSS after the first second of the document run: $first MiB; at the end: $last MiB"
awk -v a="$first" -v b="$last" 'BEGIN { d = (b - a) / a * 100; printf "RSS change: %+.1f %% (%s)\n", d, (d <= 10 && d >= -10) ? "flat" : "NOT flat" }'
