#!/usr/bin/env python3
"""Writes a crowded desktop for the app's speed benchmarks: the starter
desktop's nine apps (Notes, Mail, Music, Chat, Calendar, the clipboard helper
that can't be hidden, and the three browsers with their windows and tabs)
and as many more ordinary apps as it takes to reach APPS apps with five
windows each on average, cascaded over the same two displays with the same
picture. `crowded.json` beside this script is its output for 60 apps and 300
windows; scripts/measure.sh writes other sizes into the build folder to see
what each further app costs.

    Benchmarks/Scenarios/crowded.py [APPS] [--pictures FOLDER] > FILE

APPS is at least 9 (default 60). FOLDER is where the displays' picture is
found, as the scenario names it (relative to the scenario's own folder or
absolute; default the starter's, as seen from this folder).
"""

import argparse
import json
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
STARTER = HERE / ".." / ".." / "Sources" / "TarnhollowApp" / "Scenarios" / "starter.json"
WINDOWS_PER_APP = 5
DISPLAY_WIDTH, DISPLAY_HEIGHT, DISPLAYS = 1920, 1080, 2

# Names for the extra apps, each used once before a number is added.
NAMES = ["Atlas", "Beacon", "Cinder", "Drift", "Ember", "Fathom", "Gale", "Harbor", "Inkwell", "Juniper",
         "Kestrel", "Lantern", "Meadow", "Nimbus", "Orchard", "Pebble", "Quill", "Ripple", "Sable", "Thistle",
         "Umber", "Vale", "Willow", "Yarrow", "Zephyr"]


def extra_name(index):
    base = NAMES[index % len(NAMES)]
    return base if index < len(NAMES) else f"{base} {index // len(NAMES) + 1}"


def window(index):
    """The index-th of the extra windows, cascaded over both displays in
    sizes that vary, so that most of them lie under others, as on a full
    desktop."""
    display = index % DISPLAYS
    step = index // DISPLAYS
    width = 620 + (index * 37) % 480
    height = 420 + (index * 53) % 360
    x = display * DISPLAY_WIDTH + 30 + (step * 47) % (DISPLAY_WIDTH - width - 40)
    y = 40 + (step * 29) % (DISPLAY_HEIGHT - height - 50)
    return {"bounds": {"x": x, "y": y, "width": width, "height": height}}


def crowded(apps, pictures):
    scenario = json.loads(STARTER.read_text())
    for display in scenario["displays"]:
        display["picture"] = str(Path(pictures) / display["picture"])
    starter_windows = sum(len(app.get("windows", [])) for app in scenario["installed"])
    starter_windows += sum(len(entry.get("browser", {}).get("windows", [])) for entry in scenario["running"])
    extra_apps = apps - len(scenario["installed"])
    extra_windows = WINDOWS_PER_APP * apps - starter_windows
    if extra_apps < 0:
        raise SystemExit(f"crowded.py: at least {len(scenario['installed'])} apps")
    installed, running = [], []
    placed = 0
    for i in range(extra_apps):
        # The windows shared out evenly: the first apps take one more.
        count = extra_windows // extra_apps + (1 if i < extra_windows % extra_apps else 0) if extra_apps else 0
        name = extra_name(i)
        bundle = "com.example.crowd." + name.lower().replace(" ", "")
        windows = []
        for w in range(count):
            windows.append({**window(placed), "title": f"{name} {w + 1}"})
            placed += 1
        installed.append({"bundleID": bundle, "name": name, "bundlePath": f"/Applications/{name}.app",
                          "windows": windows})
        running.append({"bundleID": bundle})
    scenario["installed"] += installed
    # The extra apps start first, so that the starter's apps (Notes last)
    # are in front, as on the starter desktop.
    scenario["running"] = running + scenario["running"]
    return scenario


def write(scenario, out):
    # One entry a line: a fault the scenario check finds is named by its line.
    out.write("{\n")
    keys = list(scenario)
    for k, key in enumerate(keys):
        value = scenario[key]
        if isinstance(value, list):
            out.write(f'  "{key}": [\n')
            for i, entry in enumerate(value):
                comma = "," if i + 1 < len(value) else ""
                out.write(f"    {json.dumps(entry, ensure_ascii=False)}{comma}\n")
            out.write("  ]")
        else:
            out.write(f'  "{key}": {json.dumps(value, ensure_ascii=False)}')
        out.write(",\n" if k + 1 < len(keys) else "\n")
    out.write("}\n")


def main():
    parser = argparse.ArgumentParser(description="A crowded desktop scenario.")
    parser.add_argument("apps", nargs="?", type=int, default=60)
    parser.add_argument("--pictures", default="../../Sources/TarnhollowApp/Scenarios")
    options = parser.parse_args()
    write(crowded(options.apps, options.pictures), sys.stdout)


if __name__ == "__main__":
    main()
