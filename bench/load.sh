#!/usr/bin/env bash
# Load check of the HTTP service with wrk: GET /health over 64 connections for 10 s, then the
# photometry parse of a typical file. Usage: bench/load.sh path/to/oreth-service
set -euo pipefail
binary=${1:?usage: bench/load.sh path/to/oreth-service}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/load_common.sh"

port=${ORETH_LOAD_PORT:-18191}
load_start "$binary" "$port"

threads=$(( $(nproc) < 8 ? $(nproc) : 8 ))
echo "== GET /health, 64 connections, 10 s"
wrk -t "$threads" -c 64 -d 10s --latency "http://127.0.0.1:$port/health"
echo "== POST /v1/photometry/parse (examples/photometry-parse.json), 64 connections, 10 s"
ORETH_BODY="$here/../examples/photometry-parse.json" \
  wrk -t "$threads" -c 64 -d 10s --latency -s "$here/post_body.lua" "http://127.0.0.1:$port/v1/photometry/parse"
