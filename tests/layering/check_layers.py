#!/usr/bin/env python3
"""Fails when a file under client/ includes a header of a folder above its own.

Order, lowest first: platform (toolkit, smiles), chemistry, query, smarts, molfiles, utilsqt,
querydocs, canvas, sketcher, querybuilder, querytool, host, python. utilsqt and querydocs stand
beside the chain: canvas and everything above may use them, they use only the model folders below
canvas (querydocs may use utilsqt). host stands beside python, which may use host's scripting
interface. A file may include its own folder and any folder lower in the order.

Usage: check_layers.py ROOT [--expect FILE:HEADER ...]
With --expect the run passes only when exactly the listed violations are found (to show that a
fixture tree is caught).
"""

import argparse
import re
import sys
from pathlib import Path

ORDER = [
    "platform",
    "chemistry",
    "query",
    "smarts",
    "molfiles",
    "utilsqt",
    "querydocs",
    "canvas",
    "sketcher",
    "querybuilder",
    "querytool",
    "host",
    "python",
]
RANK = {folder: rank for rank, folder in enumerate(ORDER)}
# Include prefixes that name a sub-folder of platform.
PLATFORM_PARTS = {"toolkit", "smiles"}

# Known includes that cross the order, kept until the code moves; any other crossing fails.
KNOWN_CROSSINGS = {
    ("client/queryplugins/querydocs/widgets/SourceCreationDialog.cpp",
     "host/BrisvaneResourceLocator.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def folder_of_file(relative):
    """The layer folder of a file path relative to the root, or None outside client/."""
    parts = relative.parts
    if len(parts) < 3 or parts[0] != "client":
        return None
    if parts[1] == "queryplugins":
        return parts[2] if parts[2] in RANK else None
    if parts[1] in ("platform", "host"):
        return parts[1]
    return None


def folder_of_include(header):
    first = header.split("/", 1)[0]
    if "/" not in header:
        return None
    if first in PLATFORM_PARTS:
        return "platform"
    return first if first in RANK else None


def violations(root):
    found = []
    client = root / "client"
    for path in sorted(client.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(root)
        own = folder_of_file(relative)
        if own is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for header in INCLUDE.findall(text):
            target = folder_of_include(header)
            if target is None or target == own or RANK[target] < RANK[own]:
                continue
            found.append((relative.as_posix(), header, own, target))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root", type=Path)
    parser.add_argument("--expect", nargs="*", default=None)
    args = parser.parse_args()
    root = args.root.resolve()
    if not (root / "client").is_dir():
        print(f"no client folder under {root}")
        return 2
    found = violations(root)
    if args.expect is not None:
        got = {f"{file}:{header}" for file, header, _, _ in found}
        wanted = set(args.expect)
        for item in sorted(wanted - got):
            print(f"expected violation not found: {item}")
        for item in sorted(got - wanted):
            print(f"unexpected violation: {item}")
        return 0 if got == wanted else 1
    unknown = [v for v in found if (v[0], v[1]) not in KNOWN_CROSSINGS]
    for file, header, own, target in found:
        known = " (known)" if (file, header) in KNOWN_CROSSINGS else ""
        print(f"{file}: {own} includes {header} of {target}{known}")
    if unknown:
        print(f"{len(unknown)} include(s) of a folder above their own")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
