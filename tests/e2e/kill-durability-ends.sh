#!/usr/bin/env bash
# The kill test failing half-way ends the program it started instead of leaving it running after the run.
# The program here is a stand-in that answers on the socket but never saves a name, so the test fails
# while it runs.
#
#   tests/e2e/kill-durability-ends.sh path/to/kill-durability.py
set -uo pipefail
script=$1
scratch=$(mktemp -d)
trap '[ -s "$scratch/pid" ] && kill "$(cat "$scratch/pid")" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "kill-durability-ends: $*"; sed 's/^/  out: /' "$scratch/out"; exit 1; }

cat >"$scratch/stand-in" <<'EOF'
#!/usr/bin/env python3
import os, socket
with open(os.environ["STAND_IN_PID"], "w") as f:
    f.write(str(os.getpid()))
data = os.path.join(os.environ["XDG_DATA_HOME"], "Lumivast")
os.makedirs(data, exist_ok=True)
with open(os.path.join(data, "state.json"), "w") as f:
    f.write("{}")
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(os.path.join(os.environ["XDG_RUNTIME_DIR"], "lumivast.socket"))
server.listen()
while True:
    client = server.accept()[0]
    try:
        if client.recv(4096):
            client.sendall(b"ok\n")
    except OSError:
        pass
    client.close()
EOF
chmod +x "$scratch/stand-in"

LUMIVAST_KILL_ITERATIONS=1 STAND_IN_PID="$scratch/pid" python3 "$script" "$scratch/stand-in" /dev/null >"$scratch/out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "the kill test ended with $status, not as a failure"
grep -q "was never saved" "$scratch/out" || fail "the kill test failed for another reason than the one arranged"
[ -s "$scratch/pid" ] || fail "the stand-in never ran"
kill -0 "$(cat "$scratch/pid")" 2>/dev/null && fail "the program the kill test started still runs after it failed"
echo "kill-durability-ends: the failed kill test left no program running"
