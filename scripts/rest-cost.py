#!/usr/bin/env python3
"""What the app costs at rest, read from /proc while nobody touches it.

    scripts/rest-cost.py [--app PATH] [--seconds 60] [--runs 3] [--cases window,none,session]

Starts `tarnhollow` (by default build/release's) with a home folder of its
own, on a desktop of its own (the starter desktop the app starts), as a
person who has seen the tour. Then, for each case, it lets the app settle
and measures `--runs` intervals of `--seconds` each: the processor time of
all the app's threads (utime + stime in /proc/PID/stat) as a share of one
core, and its wake-ups (voluntary and involuntary context switches of every
thread in /proc/PID/task/*/status) a second. It prints each interval and the
median per case.

Cases, in this order:
  window   the main window open and untouched (the launch opens it)
  none     no window open, only the menu-bar item (its close button closes it)
  session  after one short session: started from the start sheet on Notes
           and ended at once from the session menu

The driver talks to the desktop's socket itself: it registers as a
background process, is trusted for Accessibility through the control tool,
presses the app's published elements and types through the desktop's input,
and does nothing while an interval is measured.
"""
import argparse
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Desktop:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.next = 1

    def ask(self, op, fields=None, **more):
        request = {"op": op, "id": self.next, **(fields or {}), **more}
        self.next += 1
        self.sock.sendall((json.dumps(request) + "\n").encode())
        while True:
            while b"\n" not in self.buffer:
                chunk = self.sock.recv(1 << 20)
                if not chunk:
                    raise RuntimeError("the desktop went away")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\n", 1)
            answer = json.loads(line)
            if answer.get("id") != request["id"]:
                continue  # a notification or an event
            if not answer.get("ok"):
                raise RuntimeError(f"{op}: {answer.get('error')}")
            return answer.get("result")


def find(node, identifier, text=None):
    if not isinstance(node, dict):
        return None
    own = node.get("identifier", "")
    matches = own.startswith(identifier[:-1]) if identifier.endswith("*") else own == identifier
    if matches and (text is None or text in json.dumps(node)):
        return node
    for child in node.get("children", []):
        found = find(child, identifier, text)
        if found:
            return found
    return None


class App:
    def __init__(self, app, tool, home):
        self.tool = tool
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(home, ".config", "Tarnhollow")
        os.makedirs(config)
        with open(os.path.join(config, "preferences.json"), "w") as out:
            json.dump({"tourSeen": True, "hasFinishedASession": True, "exitMode": "easy",
                       "telemetry": {"on": False, "asked": True}}, out)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_STATE_HOME=os.path.join(home, ".local/state"), XDG_RUNTIME_DIR=runtime,
                   TARNHOLLOW_DESKTOP_TOOL=tool)
        env.pop("TARNHOLLOW_DESKTOP", None)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.log = open(os.path.join(home, "app.log"), "w")
        self.process = subprocess.Popen([app], env=env, stdout=self.log, stderr=self.log)
        self.pid = self.process.pid
        self.socket = os.path.join(runtime, f"desktop-{self.pid}", "desktop.sock")
        self.wait(lambda: os.path.exists(self.socket), 60, "the app's desktop")
        self.desk = Desktop(self.socket)
        self.desk.ask("registerSelf", {"self": {"bundleID": "io.example.rest-cost", "name": "Rest cost",
                                                "policy": "prohibited"}})
        self.ctl("trust", str(os.getpid()), "on")

    def ctl(self, *words):
        subprocess.run([self.tool, "ctl", "--socket", self.socket, *words], check=True,
                       stdout=subprocess.DEVNULL)

    def wait(self, condition, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise RuntimeError(f"the app ended while waiting for {what}")
            try:
                if condition():
                    return
            except (RuntimeError, OSError, ValueError):
                pass
            time.sleep(0.1)
        raise RuntimeError(f"no {what} within {seconds} s")

    def trees(self):
        # Rows: number, pid, level, x, y, width, height, alpha, on screen, title.
        showing = {w[0] for w in self.desk.ask("windowList", onScreenOnly=True, excludeDesktopElements=False)
                   if w[1] == self.pid and w[7] > 0}
        read = self.desk.ask("readAccessibility", pid=self.pid)
        return [w for w in read["windows"] if w["window"] in showing]

    def element(self, identifier, text=None):
        for window in self.trees():
            node = find(window["tree"], identifier, text)
            if node:
                frame = window["frame"]
                f = node.get("frame", [0, 0, frame["width"], frame["height"]])
                return {"node": node, "x": frame["x"] + f[0] + f[2] / 2, "y": frame["y"] + f[1] + f[3] / 2}
        return None

    def shows(self, identifier, text=None):
        return self.element(identifier, text) is not None

    def press(self, identifier, done, what, seconds=15):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if done():
                return
            if self.shows(identifier):
                self.desk.ask("pressAccessibility", pid=self.pid, identifier=identifier)
            time.sleep(1)
        if not done():
            raise RuntimeError(what)

    def key(self, code, modifiers=0):
        self.desk.ask("input", input={"kind": "key", "keyCode": code, "modifiers": modifiers})

    def click(self, x, y):
        self.desk.ask("input", input={"kind": "click", "at": {"x": x, "y": y}})

    def type(self, text):
        self.desk.ask("input", input={"kind": "type", "text": text})

    def quit(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def facts(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        switches += int(line.split(":")[1])
        except FileNotFoundError:
            pass
    return cpu, switches


def measure(app, name, seconds, runs):
    time.sleep(5)  # what the last steps started settles first
    shares, wakes = [], []
    for run in range(runs):
        cpu0, sw0 = facts(app.pid)
        start = time.monotonic()
        time.sleep(seconds)
        cpu1, sw1 = facts(app.pid)
        elapsed = time.monotonic() - start
        shares.append(100 * (cpu1 - cpu0) / elapsed)
        wakes.append((sw1 - sw0) / elapsed)
        print(f"  {name}: run {run + 1}: {shares[-1]:.3f} % of a core, {wakes[-1]:.1f} wake-ups/s", flush=True)
    print(f"{name}: median {statistics.median(shares):.3f} % of a core, "
          f"{statistics.median(wakes):.1f} wake-ups/s ({runs} × {seconds:.0f} s)", flush=True)


def close_main_window(app):
    # A launch opens it a moment after the menu-bar item shows.
    try:
        app.wait(lambda: app.shows("main-window"), 10, "the main window")
    except RuntimeError:
        return
    app.press("window-close", lambda: not app.shows("main-window"), "the main window did not close")


def short_session(app):
    sheet = lambda: app.shows("start-sheet")
    item = app.element("tarnhollow-status-item")
    app.click(item["x"], item["y"])
    app.wait(sheet, 15, "the start sheet")
    app.wait(lambda: app.shows("app-search"), 15, "the sheet's search field")
    search = app.element("app-search")
    app.click(search["x"], search["y"])
    app.type("notes")
    app.wait(lambda: app.shows("target-a:com.example.notes"), 15, "Notes in the search")
    app.key(36)  # Return picks the first match
    try:
        app.wait(lambda: app.shows("pick-a:com.example.notes"), 5, "Notes picked")
    except RuntimeError:
        row = app.element("target-a:com.example.notes")
        app.click(row["x"], row["y"])
        app.wait(lambda: app.shows("pick-a:com.example.notes"), 10, "Notes picked")
    app.wait(lambda: (app.element("start") or {}).get("node", {}).get("enabled", True)
             and app.shows("start"), 15, "the start button")
    time.sleep(0.5)
    app.press("start", lambda: not sheet() and not app.shows("start"), "the session did not start")
    time.sleep(3)
    app.click(item["x"], item["y"])
    app.wait(lambda: app.shows("menu-end"), 15, "the session menu")
    app.press("menu-end", lambda: app.shows("end-now"), "no confirmation to end")
    app.press("end-now", lambda: app.shows("summary"), "no summary")
    app.press("summary-done", lambda: not app.shows("summary"), "the summary stayed")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(ROOT, "build/release/Sources/TarnhollowApp/tarnhollow"))
    parser.add_argument("--desktop-tool", default=None)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cases", default="window,none,session")
    options = parser.parse_args()
    tool = options.desktop_tool or os.path.join(os.path.dirname(os.path.dirname(options.app)),
                                                "DesktopSim", "tarnhollow-desktop")
    home = tempfile.mkdtemp(prefix="rest-cost-")
    app = App(options.app, tool, home)
    try:
        app.wait(lambda: app.shows("tarnhollow-status-item"), 60, "the menu-bar item")
        for case in options.cases.split(","):
            if case == "window":
                if not app.shows("main-window"):
                    app.ctl("open", app.desk.ask("app", pid=app.pid)["bundlePath"])
                app.wait(lambda: app.shows("main-window"), 30, "the main window")
                measure(app, "main window open", options.seconds, options.runs)
            elif case == "none":
                close_main_window(app)
                measure(app, "no window open", options.seconds, options.runs)
            elif case == "session":
                close_main_window(app)
                short_session(app)
                measure(app, "after a session", options.seconds, options.runs)
            else:
                raise RuntimeError(f"unknown case {case}")
    except RuntimeError as error:
        print(f"rest-cost: {error}", file=sys.stderr)
        with open(os.path.join(home, "app.log")) as log:
            print("".join(log.readlines()[-20:]), file=sys.stderr)
        app.quit()
        return 1
    app.quit()
    shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
