#!/usr/bin/env bash
# Load check of the floor route against the space route with wrk, on one process: after one
# warming request each, 16 connections post the reference office (examples/office.json) to the
# space route for 20 s, then the same office drawn as two open-plan halves
# (examples/floor-office.json) to the floor route for 20 s, and, when python3 is there, that
# floor once more with the patch size of the single-space office (600 mm instead of the floor's
# automatic patches of at most 300 mm). Prints each run's requests per second, median and
# 99th-percentile latency, the service's resident memory after the first second and at the end
# of the first floor run, and the floor route's throughput against the space route's (at least
# 0.5x wanted).
# Usage: bench/floor_load.sh path/to/oreth-service
set -euo pipefail
binary=${1:?usage: bench/floor_load.sh path/to/oreth-service}
here=$(cd "$(dirname "$0")" && pwd)
examples="$here/../examples"

source "$here/load_common.sh"

port=${ORETH_LOAD_PORT:-18194}
load_start "$binary" "$port"
load_temp space_out
load_temp floor_out
load_temp matched_out
load_temp matched_body

load() {  # body file, path, output file
  ORETH_BODY="$1" wrk -t 4 -c 16 -d 20s --latency -s "$here/post_body.lua" "http://127.0.0.1:$port$2" > "$3"
}

# One request each first, so the load measures answers from the caches.
curl -s -o /dev/null -X POST --data-binary "@$examples/office.json" "http://127.0.0.1:$port/v1/oreth/space"
curl -s -o /dev/null -X POST --data-binary "@$examples/floor-office.json" "http://127.0.0.1:$port/v1/oreth/floor"

echo "== POST /v1/oreth/space (examples/office.json), 16 connections, 20 s"
load "$examples/office.json" /v1/oreth/space "$space_out"
cat "$space_out"

echo "== POST /v1/oreth/floor (examples/floor-office.json), 16 connections, 20 s"
load "$examples/floor-office.json" /v1/oreth/floor "$floor_out" &
wrk_pid=$!
sleep 1
first=$(rss_mib)
wait "$wrk_pid"
last=$(rss_mib)
cat "$floor_out"

matched=no
if command -v python3 >/dev/null 2>&1; then
  python3 - "$examples/floor-office.json" "$matched_body" <<'PY'
import json, sys
body = json.load(open(sys.argv[1]))
body["options"]["patchMm"] = 600
open(sys.argv[2], "w").write(json.dumps(body))
PY
  curl -s -o /dev/null -X POST --data-binary "@$matched_body" "http://127.0.0.1:$port/v1/oreth/floor"
  echo "== POST /v1/oreth/floor (the same floor, patchMm 600), 16 connections, 20 s"
  load "$matched_body" /v1/oreth/floor "$matched_out"
  cat "$matched_out"
  matched=yes
fi

line() { echo "$1 $(rps "$2") req/s, p50 $(percentile_ms "$2" 50) ms, p99 $(percentile_ms "$2" 99) ms"; }
ratio() { awk -v n="$1" -v a="$(rps "$2")" -v b="$(rps "$space_out")" \
  'BEGIN { r = a / b; printf "%s / space throughput: %.3f (%s)\n", n, r, (r >= 0.5 ? "ok" : "BELOW 0.5") }'; }
line "space:              " "$space_out"
line "floor:              " "$floor_out"
[ "$matched" = yes ] && line "floor, patchMm 600: " "$matched_out"
ratio floor "$floor_out"
[ "$matched" = yes ] && ratio "floor, patchMm 600," "$matched_out"
echo "RSS after the first second of the floor run: $first MiB; at its end: $last MiB"
awk -v a="$first" -v b="$last" 'BEGIN { d = (b - a) / a * 100; printf "RSS change: %+.1f %% (%s)\n", d, (d <= 10 && d >= -10) ? "flat" : "NOT flat" }'
