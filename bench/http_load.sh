#!/usr/bin/env bash
# The HTTP load figure: the node's web server (bench/http_serve over a fresh
# work folder) against nginx-light serving the same answer, each hit twice,
# alternately, by wrk with "Connection: close"; every answer is checked
# against the one fetched first. nginx is also measured without a length in
# its answers (close-delimited, as the node's are).
#   bench/http_load.sh [BUILD_DIR]    (needs wrk and nginx-light)
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

mkdir -p "$work/node"
"$build/http_serve" "$work/node" > "$work/node.out" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/node.out" ] && break; sleep 0.1; done
node_port=$(head -n1 "$work/node.out")

# The reference: status line's code and the body, fetched once from the node.
python3 - "$node_port" "$work/reference" "$work/answer.json" <<'PY'
import socket, sys
port, ref, body_file = int(sys.argv[1]), sys.argv[2], sys.argv[3]
s = socket.create_connection(("127.0.0.1", port))
s.sendall(b"GET /api/mining_info/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
data = b""
while True:
    b = s.recv(65536)
    if not b:
        break
    data += b
head, _, body = data.partition(b"\r\n\r\n")
status = head.split(b" ")[1]
open(ref, "wb").write(status + b"\n" + body)
open(body_file, "wb").write(body)
PY
echo "answer: $(wc -c < "$work/answer.json") bytes: $(cat "$work/answer.json")"

nginx_port=$(free_port)
nolen_port=$(free_port)
cat > "$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
error_log $work/nginx-error.log;
pid $work/nginx.pid;
events { worker_connections 1024; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /api/mining_info/ { default_type application/json; root $work; try_files /answer.json =404; }
  }
  server {
    listen 127.0.0.1:$nolen_port;
    chunked_transfer_encoding off;
    location = /api/mining_info/ {
      default_type application/json;
      root $work;
      try_files /answer.json =404;
      sub_filter_types application/json;
      sub_filter 'success' 'success';
    }
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" &
pids+=($!)
sleep 0.5

run() {
  echo "== $1"
  wrk -t4 -c64 -d10s -H 'Connection: close' -s "$here/http_check.lua" "http://127.0.0.1:$2/api/mining_info/" \
    -- "$work/reference" | grep -E 'Requests/sec|Socket errors|checked|Non-2xx'
}
for round in 1 2; do
  run "node (round $round)" "$node_port"
  run "nginx (round $round)" "$nginx_port"
  run "nginx without a length (round $round)" "$nolen_port"
done
