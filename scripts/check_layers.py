#!/usr/bin/env python3
"""Checks the layering of the libraries; exits 1 and names each breach.

- The link graph (the DEPS of each phone_library) has no cycle.
- The include graph between library folders has no cycle.
- Nothing outside phone/ includes a header of phone/ (tests aside).
- webserver/ includes no header of gui/.
- The GUI's components link and include only downward, in the layers of
  GUI_LAYERS.

Usage: check_layers.py [SOURCE_ROOT]
"""

import os
import re
import sys

# The GUI's component libraries, bottom up. A component may link or
# include a component of a lower layer only, never one of its own layer.
# Where one component of a group uses another, the group is split:
# - the screen states (gui_state) lie below what the components share
#   (gui_base);
# - the text entry (gui_edit) lies above the display it draws on;
# - the keys (gui_keys) lie above the minibrowser they hand document keys
#   to, and the call features and the key actions above the keys they
#   read and run on.
GUI_LAYERS = [
    ["gui_state"],
    ["gui_base"],
    ["gui_display", "gui_identities", "gui_audio", "gui_fetch", "gui_lists"],
    ["gui_edit"],
    ["gui_calls"],
    ["gui_dialing", "gui_phonebook", "minibrowser", "gui_web_push", "gui_action_urls"],
    ["gui_keys"],
    ["gui_call_features", "gui_fkey_actions"],
    ["gui_screens"],
]

# Folders whose files belong to no library and may include anything.
UNCHECKED_TOP = {"tests", "bench", "cmake", "scripts", "html", ".git", ".ci"}

LIBRARY_CALL = re.compile(r"phone_library\s*\(([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_libraries(root):
    """Maps each phone_library's name to (folder, [deps])."""
    libraries = {}
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        if top in UNCHECKED_TOP or top.startswith("build"):
            dirs[:] = []
            continue
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for call in LIBRARY_CALL.finditer(text):
            words = call.group(1).split()
            deps = []
            section = None
            for word in words[1:]:
                if word in ("DEPS", "EXCLUDE"):
                    section = word
                elif section == "DEPS":
                    deps.append(word)
            libraries[words[0]] = ("" if rel == "." else rel.replace(os.sep, "/"), deps)
    return libraries


def find_cycle(graph):
    """One cycle of a graph {node: [nodes]} as a list of nodes, or None."""
    state = {}
    path = []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def owner(path, folders):
    """The library folder holding a file (the longest folder prefix), or None."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def read_includes(root, folders):
    """(file, included path) for every quoted include of the library folders."""
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        top = rel.split("/")[0]
        if top in UNCHECKED_TOP or top.startswith("build"):
            dirs[:] = []
            continue
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            path = name if rel == "." else rel + "/" + name
            if owner(path, folders) is None:
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for included in INCLUDE.findall(f.read()):
                    yield path, included


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    libraries = read_libraries(root)
    folder_of = {name: folder for name, (folder, _) in libraries.items()}
    library_at = {folder: name for name, folder in folder_of.items()}
    folders = [f for f in library_at if f]
    breaches = []

    link = {name: [d for d in deps if d in libraries] for name, (_, deps) in libraries.items()}
    cycle = find_cycle(link)
    if cycle:
        breaches.append("link cycle: " + " -> ".join(cycle))

    include_edges = {}  # (from library, to library) -> first file that makes it
    for path, included in read_includes(root, folders):
        source = library_at[owner(path, folders)]
        if not os.path.exists(os.path.join(root, included)):
            continue  # a system, generated or same-folder header
        target_folder = owner(included, folders)
        if target_folder is None:
            continue
        target = library_at[target_folder]
        if target_folder == "phone" and source != "phone":
            breaches.append(f"{path} includes {included}: only phone/ includes phone/ headers")
        if source == "webserver" and included.startswith("gui/"):
            breaches.append(f"{path} includes {included}: webserver/ includes no gui/ header")
        if source != target:
            include_edges.setdefault((source, target), f"{path} includes {included}")
    include_graph = {}
    for source, target in include_edges:
        include_graph.setdefault(source, []).append(target)
    cycle = find_cycle(include_graph)
    if cycle:
        steps = [include_edges[(a, b)] for a, b in zip(cycle, cycle[1:])]
        breaches.append("include cycle between folders: " + " -> ".join(cycle) + " (" + "; ".join(steps) + ")")

    layer = {name: k for k, names in enumerate(GUI_LAYERS) for name in names}
    for name in layer:
        if name not in libraries:
            breaches.append(f"GUI component {name} is no library")
    edges = [(a, b, f"{a} links {b}") for a in link for b in link[a]]
    edges += [(a, b, why) for (a, b), why in include_edges.items()]
    for source, target, why in edges:
        if source in layer and target in layer and layer[target] >= layer[source]:
            breaches.append(f"{why}: layer {layer[source] + 1} reaches layer {layer[target] + 1}")

    for breach in breaches:
        print(breach)
    print(f"{len(libraries)} libraries, {len(include_edges)} include edges between folders: "
          + ("layering holds" if not breaches else f"{len(breaches)} breaches"))
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
