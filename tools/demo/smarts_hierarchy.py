"""The demo's predefined SMARTS patterns: the hierarchy files of the folder that the host's
setting "varnex/smarts_json_path" names (the query tool's structure editor shows them)."""

import glob
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, "smarts_hierarchy")
SETTING = "varnex/smarts_json_path"


def _walk(node, entries):
    properties = node.get("properties", {}) if isinstance(node, dict) else {}
    if not isinstance(properties, dict):
        return
    kind, name = properties.get("Type"), properties.get("Name", "")
    if kind == "Smart":
        entries.setdefault(name, properties.get("Smart", ""))
    elif kind == "Group":
        children = properties.get("Children", [])
        for child in children if isinstance(children, list) else []:
            _walk(child, entries)


def read_entries(folder=FOLDER):
    """Entry name -> SMARTS over the folder's files whose top node is a group; the first entry of
    a name wins."""
    entries = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        try:
            with open(path, encoding="utf-8") as stream:
                top = json.load(stream)
        except (OSError, ValueError):
            continue
        if isinstance(top, dict) and top.get("properties", {}).get("Type") == "Group":
            _walk(top, entries)
    return entries
