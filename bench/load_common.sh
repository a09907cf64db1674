# Shared by the load scripts (sourced, not run): starting the service on the loopback interface,
# temporary files removed at exit, and reading wrk's output.
# Usage: source "$here/load_common.sh"; load_start "$binary" "$port"

load_temp_files=()

# Stops the service and removes the temporary files; the EXIT trap of every load script.
load_stop() {
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -f ${load_temp_files[@]+"${load_temp_files[@]}"}
}

# Sets the variable named $1 to a new temporary file that is removed at exit.
load_temp() {
  local f
  f=$(mktemp)
  load_temp_files+=("$f")
  printf -v "$1" '%s' "$f"
}

# Checks that wrk is there, starts the service binary $1 on 127.0.0.1 port $2 (its process id in
# $pid) and waits up to 5 s for it to accept connections.
load_start() {
  if ! command -v wrk >/dev/null 2>&1; then
    echo "wrk is missing: bash scripts/deps.sh --bench installs it" >&2
    exit 1
  fi
  ORETH_HOST=127.0.0.1 ORETH_PORT=$2 "$1" >/dev/null &
  pid=$!
  trap load_stop EXIT
  for _ in $(seq 50); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null; then break; fi
    sleep 0.1
  done
}

# The service's resident memory in MiB.
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }

# Latency at percentile $2 (a number: 50, 99, 99.9) of wrk output file $1, in milliseconds. Reads
# both forms of the percentile line: "    50%    1.23ms" and "  50.000%    1.23ms".
percentile_ms() {
  awk -v p="$2" '$1 ~ /^[0-9.]+%$/ {
      x = $1; sub(/%$/, "", x);
      if (x + 0 != p + 0) next;
      v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
      if (u == "us") v /= 1000; else if (u == "s") v *= 1000; else if (u == "m") v *= 60000;
      printf "%.3f", v; exit }' "$1"
}

# Requests per second of wrk output file $1.
rps() { awk '/^Requests\/sec:/ { print $2 }' "$1"; }
