#!/usr/bin/env python3
"""Fails when a file under src/ or tools/ includes a header from a layer above its own.

Usage: check-layer-includes.py [source root]   (default: the folder above scripts/)
Prints every upward include as file:line and exits 1; exits 0 when there is none.
"""

import pathlib
import re
import sys

# Each layer with the layers below it that it builds on directly; what these build on is allowed
# too. osc and corelink are siblings: neither may include the other.
LAYERS = {
    "common": [],
    "model": ["common"],
    "snapshots": ["model"],
    "osc": ["snapshots"],
    "corelink": ["model"],
    "show": ["snapshots", "osc", "corelink"],
    "bridge": ["show"],
    "webhost": ["bridge"],
    "app": ["webhost"],
}

# Programs in tools/, with the highest layer each one links. A tool not named here is a program
# on top of everything and may include any layer.
TOOLS = {
    "coresim": "corelink",
    "examplegen": "show",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".ipp", ".inl"}


def below(layer):
    """The layer itself and every layer it builds on, directly or not."""
    seen = set()
    todo = [layer]
    while todo:
        current = todo.pop()
        if current not in seen:
            seen.add(current)
            todo.extend(LAYERS[current])
    return seen


def allowed_for(kind, name):
    """What a file in src/<name> or tools/<name> may include: a set of layer and tool names."""
    if kind == "src":
        return below(name) if name in LAYERS else set(LAYERS)
    if name in TOOLS:
        return below(TOOLS[name]) | {name}
    return set(LAYERS) | {name}


def target_of(included):
    """The layer or tool a quoted include names by its first folder, or None."""
    first = included.split("/", 1)[0]
    if "/" not in included:
        return None
    if first in LAYERS or first in TOOLS:
        return first
    return None


def check(root):
    faults = []
    for kind in ("src", "tools"):
        base = root / kind
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            owner = path.relative_to(base).parts[0]
            allowed = allowed_for(kind, owner)
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = target_of(match.group(1))
                if target is not None and target not in allowed:
                    faults.append(f"{path.relative_to(root)}:{number}: {owner} includes {match.group(1)} "
                                  f"from {target}, which is not below it")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root.resolve())
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) from a higher layer")
        return 1
    print("every include points to the same layer or one below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
