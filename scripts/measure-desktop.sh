#!/usr/bin/env bash
# Measures what the simulated desktop and its live viewer cost a person who
# watches the app: the app on a desktop of its own (the starter desktop) with
# the viewer open on it under Xvfb, as `scripts/run.sh` opens them, a
# returning user's home (the launch opens the main window), driven from
# outside through the desktop's socket as Benchmarks/AppSpeedBenchmark drives
# it (its steps: the main window's close button, the menu-bar item, Notes
# picked by the sheet's search, "Start focus").
#
# Processor time over SECONDS (default 60) from /proc/PID/stat, as a share of
# one core, of the desktop server, the viewer and the app, in three states:
#   - main window open, its sparkle running;
#   - nothing on screen changes (the main window closed, only the menu-bar
#     item);
#   - a session with the standard (glass) backdrop.
# Aims: desktop + viewer under 5 %, under 0.5 %, and within the app's own
# share (at most 25 %).
#
#   scripts/measure-desktop.sh [SECONDS]
#
# DESKTOP_BUILD=DIR measures the desktop tool of another build folder
# (DIR/Tarnhollow.app/bin/tarnhollow-desktop, another checkout's
# build/release) and builds nothing, for a side-by-side run; APP=FILE runs
# another app executable. SHOTS=DIR writes a picture of the first display
# at the end of each state there. CPUS picks the cores the measured processes run on
# (taskset list, default 12-13); TARNHOLLOW_PRESET another build preset than
# `release`; CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs (default 3).
set -euo pipefail
usage() {
  cat <<'EOF'
usage: scripts/measure-desktop.sh [SECONDS]
  Measures the processor time of the simulated desktop, its live viewer (under Xvfb)
  and the app over SECONDS (default 60) in three states: the main window open,
  nothing changing on screen, a session. DESKTOP_BUILD, APP, SHOTS, CPUS,
  TARNHOLLOW_PRESET and CMAKE_BUILD_PARALLEL_LEVEL set the run (the script's header says how).
EOF
}
source "$(dirname "$0")/words.sh"
take_words 1 "$@"
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "${0##*/}: SECONDS is a whole number, not \"$seconds\" (--help says more)" >&2; exit 2; }
preset="${TARNHOLLOW_PRESET:-release}"
cpus="${CPUS:-12-13}"
build="$root/build/$preset"
app="${APP:-$build/Tarnhollow.app/bin/tarnhollow}"
desktop="${DESKTOP_BUILD:-$build}/Tarnhollow.app/bin/tarnhollow-desktop"
if [ -z "${DESKTOP_BUILD:-}" ]; then
  cmake --preset "$preset" >/dev/null
  targets=(tarnhollow-desktop)
  [ -n "${APP:-}" ] || targets+=(tarnhollow-bundle)
  cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target "${targets[@]}" >/dev/null
fi
for tool in Xvfb python3 taskset; do
  command -v "$tool" >/dev/null || { echo "measure-desktop: needs $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
started=()
cleanup() {
  [ -n "${socket:-}" ] && [ -S "$socket" ] && "$desktop" ctl --socket "$socket" end >/dev/null 2>&1 || true
  sleep 1
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1680x1050x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
started+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

# A returning user: the tour seen, the usage-count question answered, sessions
# ended with one click, the standard backdrop.
home="$work/home"
mkdir -p "$home/.config/Tarnhollow" && chmod 700 "$home"
cat >"$home/.config/Tarnhollow/preferences.json" <<'JSON'
{"tourSeen": true, "hasFinishedASession": true, "telemetry": {"on": false, "asked": true},
 "exitMode": "easy", "backdrop": "liquid"}
JSON
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home"
export TARNHOLLOW_DESKTOP_TOOL="$desktop"
unset TARNHOLLOW_DESKTOP WAYLAND_DISPLAY

taskset -c "$cpus" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
started+=("$app_pid")
socket="$home/desktop-$app_pid/desktop.sock"
for _ in $(seq 600); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || { echo "measure-desktop: the app's desktop didn't start" >&2; cat "$work/app.log" >&2; exit 1; }
taskset -c "$cpus" "$desktop" view --socket "$socket" >"$work/viewer.log" 2>&1 &
viewer_pid=$!
started+=("$viewer_pid")

echo "desktop tool: $desktop"
echo "load: $(cut -d ' ' -f 1-3 /proc/loadavg), cores $cpus"
python3 - "$socket" "$app_pid" "$viewer_pid" "$seconds" "${SHOTS:-}" <<'PYTHON'
import json, os, socket, sys, time

path, app, viewer, seconds, shots = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
tick = os.sysconf("SC_CLK_TCK")

class Desktop:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer, self.next = b"", 1

    def ask(self, op, **fields):
        fields.update(op=op, id=self.next)
        self.next += 1
        self.sock.sendall((json.dumps(fields) + "\n").encode())
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise SystemExit("measure-desktop: the desktop went away")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        answer = json.loads(line)
        if not answer.get("ok"):
            raise RuntimeError(answer.get("error", "refused"))
        return answer.get("result")

desk = Desktop(path)
# The server is the socket's peer.
server = int.from_bytes(desk.sock.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12)[:4], "little")

def showing_trees():
    try:
        trees = desk.ask("readAccessibility", pid=app)
    except RuntimeError:
        return []
    if isinstance(trees, str):
        trees = json.loads(trees)
    # Rows of number, pid, level, frame (four), alpha, on screen, title.
    shown = {w[0] for w in desk.ask("windowList", onScreenOnly=True, excludeDesktopElements=False)
             if w[1] == app and w[8] and w[7] > 0}
    return [w for w in trees.get("windows", []) if w.get("window") in shown and isinstance(w.get("tree"), dict)]

def find(node, ident, text=""):
    def texts(n):
        return n.get("label", "") + "|" + n.get("value", "") + "|" + "".join(texts(c) for c in n.get("children", []))
    own = node.get("identifier", "")
    if (own == ident or (ident.endswith("*") and own.startswith(ident[:-1]))) and text in texts(node):
        return node
    for child in node.get("children", []):
        found = find(child, ident, text)
        if found:
            return found
    return None

def element(ident, text=""):
    for entry in showing_trees():
        node = find(entry["tree"], ident, text)
        if node:
            f, w = node.get("frame", [0, 0, 0, 0]), entry["frame"]
            wx, wy = (w["x"], w["y"]) if isinstance(w, dict) else (w[0], w[1])
            return node, (wx + f[0] + f[2] / 2, wy + f[1] + f[3] / 2)
    return None

def wait(condition, limit=30):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()

def click(at):
    desk.ask("input", input={"kind": "click", "at": {"x": at[0], "y": at[1]}})

def press(ident, done, text=""):
    for _ in range(3):
        if done():
            return True
        found = None
        wait(lambda: element(ident, text) is not None, 10)
        found = element(ident, text)
        if not found:
            break
        time.sleep(0.5)  # where it settles after its animation
        found = element(ident, text) or found
        click(found[1])
        if wait(done, 8):
            return True
    if not done():
        raise SystemExit(f"measure-desktop: pressing {ident} did nothing")
    return True

def cpu(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def measure(state):
    time.sleep(5)  # whatever the last step started settles
    pids = {"desktop": server, "viewer": viewer, "app": app}
    first, start = {k: cpu(p) for k, p in pids.items()}, time.monotonic()
    time.sleep(seconds)
    last, spent = {k: cpu(p) for k, p in pids.items()}, time.monotonic() - start
    share = {k: 100 * (last[k] - first[k]) / spent for k in pids}
    print(f"{state:<40} desktop {share['desktop']:6.2f} %  viewer {share['viewer']:6.2f} %  "
          f"together {share['desktop'] + share['viewer']:6.2f} %  app {share['app']:6.2f} %  ({spent:.0f} s)",
          flush=True)
    if shots:
        os.makedirs(shots, exist_ok=True)
        desk.ask("screenshot", path=os.path.abspath(os.path.join(shots, state.split(",")[0].replace(" ", "-") + ".png")),
                 scale=1)

shows = lambda ident, text="": element(ident, text) is not None
if not wait(lambda: shows("window-close"), 90):
    raise SystemExit("measure-desktop: the main window didn't open")
measure("main window open, its sparkle running")

press("window-close", lambda: not shows("window-close"))
measure("nothing on screen changes")

press("tarnhollow-status-item", lambda: shows("start-sheet"))
if not shows("pick-a:com.example.notes"):
    search = element("app-search")
    if not search:
        raise SystemExit("measure-desktop: no search field in the sheet")
    click(search[1])
    desk.ask("input", input={"kind": "type", "text": "notes"})
    wait(lambda: shows("target-a:com.example.notes", "Notes"), 10)
    desk.ask("input", input={"kind": "key", "keyCode": 36})
    if not wait(lambda: shows("pick-a:com.example.notes"), 5):
        press("target-a:com.example.notes", lambda: shows("pick-a:com.example.notes"), "Notes")
if not wait(lambda: (e := element("start", "Start focus")) is not None and e[0].get("enabled", True), 30):
    raise SystemExit("measure-desktop: Start focus stayed disabled")
time.sleep(0.5)
click(element("start", "Start focus")[1])
if not wait(lambda: not shows("start-sheet"), 15):
    raise SystemExit("measure-desktop: the session didn't start")
measure("a session with the glass backdrop")
PYTHON
