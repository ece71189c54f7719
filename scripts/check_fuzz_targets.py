#!/usr/bin/env python3
"""Checks that every fuzz target under fuzz/ can be run and is replayed.

Each fuzz/<Folder>/<Name>.cpp is one libFuzzer target. The fuzz build is made
with clang on request only, so the test build is what proves that a target
still compiles and links: every target must be replayed over its seeds there
(kinetra_add_seed_replay). Each also needs what a fuzzing run starts from: an
entry in fuzz/CMakeLists.txt, a folder of seeds and a dictionary.

Usage: check_fuzz_targets.py <source folder> [<file of replayed targets>]
With the second argument (written by the test build's configuration, one name
a line) the replays are checked too. Prints every fault; exits 1 when there
is one.
"""

import re
import sys
from pathlib import Path

# A dictionary line: a comment, a blank line, or an optionally named entry
# with its value in double quotes (escapes \\, \" and \xNN inside).
DICT_LINE = re.compile(r'^\s*(#.*)?$|^\s*[A-Za-z0-9_]*\s*=?\s*"((?:[^"\\]|\\\\|\\"|\\x[0-9A-Fa-f]{2})*)"\s*$')


def fuzz_targets(top):
    """The name and relative path of every target's source."""
    targets = {}
    for source in sorted((top / "fuzz").glob("*/*.cpp")):
        if source.parent.name in ("support", "corpus", "dict"):
            continue
        targets[source.stem] = source.relative_to(top / "fuzz").as_posix()
    return targets


def dictionary_faults(path):
    """What keeps libFuzzer from reading a dictionary, line by line."""
    faults = []
    entries = 0
    for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
        match = DICT_LINE.match(line)
        if not match:
            faults.append(f"{path.name}:{number}: not a dictionary entry: {line[:60]}")
        elif match.group(2) is not None:
            entries += 1
    if entries == 0 and not faults:
        faults.append(f"{path.name}: no entries")
    return faults


def check(top, replayed=None):
    faults = []
    targets = fuzz_targets(top)
    listing = (top / "fuzz" / "CMakeLists.txt").read_text()
    for name, relative in targets.items():
        if not re.search(r"(^|\s)" + re.escape(relative) + r"(\s|$)", listing):
            faults.append(f"{name}: {relative} is not built by fuzz/CMakeLists.txt")
        seeds = top / "fuzz" / "corpus" / name
        if not seeds.is_dir() or not any(p.is_file() for p in seeds.iterdir()):
            faults.append(f"{name}: no seeds in fuzz/corpus/{name}/")
        dictionary = top / "fuzz" / "dict" / f"{name}.dict"
        if not dictionary.is_file():
            faults.append(f"{name}: no dictionary fuzz/dict/{name}.dict")
        else:
            faults.extend(f"{name}: {fault}" for fault in dictionary_faults(dictionary))
        if replayed is not None and name not in replayed:
            faults.append(f"{name}: not replayed over its seeds (kinetra_add_seed_replay)")
    if replayed is not None:
        for name in sorted(replayed - targets.keys()):
            faults.append(f"{name}: replayed, but fuzz/ has no such target")
    return faults


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__)
        return 2
    top = Path(argv[1])
    replayed = None
    if len(argv) == 3:
        replayed = {line.strip() for line in Path(argv[2]).read_text().splitlines() if line.strip()}
    faults = check(top, replayed)
    for fault in faults:
        print(fault)
    targets = len(fuzz_targets(top))
    print(f"{targets} fuzz targets, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
