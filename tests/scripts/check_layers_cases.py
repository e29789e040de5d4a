#!/usr/bin/env python3
"""scripts/check_layers.py on small trees: each breach fails it, and a
tree that keeps the layers passes.

Usage: check_layers_cases.py CHECK_LAYERS_SCRIPT
"""

import os
import subprocess
import sys
import tempfile

GUI = {
    "gui_state": "gui/state", "gui_base": "gui/base", "gui_display": "gui/display", "gui_edit": "gui/edit",
    "gui_identities": "gui/identities", "gui_audio": "gui/audio", "gui_fetch": "gui/fetch", "gui_lists": "gui/lists", "gui_calls": "gui/calls",
    "gui_dialing": "gui/dialing", "gui_call_features": "gui/call_features", "gui_keys": "gui/keys",
    "gui_fkey_actions": "gui/fkey_actions", "gui_phonebook": "gui/phonebook", "minibrowser": "gui/minibrowser",
    "gui_web_push": "gui/web_push", "gui_action_urls": "gui/action_urls", "gui_screens": "gui/screens",
}

# A tree that keeps the layers: core below everything, the GUI's layers
# linked downward, phone/ on top.
BASE = {
    "core": ("core", []),
    "webserver": ("webserver", ["core"]),
    "phone": ("phone", ["webserver", "gui_screens"]),
    **{name: (folder, ["core"]) for name, folder in GUI.items()},
}
BASE["gui_calls"] = ("gui/calls", ["gui_audio", "core"])
BASE["gui_screens"] = ("gui/screens", ["gui_calls", "core"])

# name, extra links {library: [deps]}, extra includes {file: included}, expected word in the output
CASES = [
    ("layers kept", {}, {"gui/screens/a.cpp": "gui/calls/a.h", "phone/a.cpp": "webserver/a.h"}, None),
    ("link cycle", {"core": ["webserver"]}, {}, "link cycle"),
    ("include cycle", {}, {"core/a.cpp": "webserver/a.h", "webserver/a.cpp": "core/a.h"}, "include cycle"),
    ("phone header outside phone", {}, {"webserver/a.cpp": "phone/a.h"}, "only phone/"),
    ("gui header in webserver", {}, {"webserver/a.cpp": "gui/calls/a.h"}, "no gui/ header"),
    ("GUI link upward", {"gui_calls": ["gui_screens"]}, {}, "gui_calls links gui_screens"),
    ("GUI include upward", {}, {"gui/audio/a.cpp": "gui/calls/a.h"}, "gui/audio/a.cpp includes gui/calls/a.h"),
    ("GUI link sideways", {"gui_dialing": ["gui_phonebook"]}, {}, "gui_dialing links gui_phonebook"),
    ("GUI link to a lower sub-layer", {"gui_keys": ["minibrowser"]}, {}, None),
    ("GUI include to a higher sub-layer", {}, {"gui/minibrowser/a.cpp": "gui/keys/a.h"},
     "gui/minibrowser/a.cpp includes gui/keys/a.h"),
]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def build_tree(root, links, includes):
    for name, (folder, deps) in BASE.items():
        deps = deps + links.get(name, [])
        write(os.path.join(root, folder, "CMakeLists.txt"), f"phone_library({name} DEPS {' '.join(deps)})\n")
        write(os.path.join(root, folder, "a.h"), "#pragma once\n")
        write(os.path.join(root, folder, "a.cpp"), f'#include "{folder}/a.h"\n')
    for path, included in includes.items():
        with open(os.path.join(root, path), "a", encoding="utf-8") as f:
            f.write(f'#include "{included}"\n')


def main():
    script = sys.argv[1]
    failed = 0
    for name, links, includes, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            build_tree(root, links, includes)
            run = subprocess.run([sys.executable, script, root], capture_output=True, text=True, check=False)
        ok = run.returncode == 0 if expected is None else run.returncode == 1 and expected in run.stdout
        if not ok:
            failed += 1
            print(f"FAIL {name}: exit {run.returncode}\n{run.stdout}{run.stderr}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
