#!/usr/bin/env python3
"""Fails when a library's source includes a header of a library it does not
depend on.

Every library target shares the framework's include root, so the compiler
finds any header; this check holds each target to the targets on its DEPS
line and theirs. It reads the list CMake writes at configure time
(KinetraSubsystems.txt in the build folder: "target|folder|deps|include
folders", lists separated by ';'), scans every source and header under each
target's folder, resolves each include as the compiler would (beside the
including file for quoted names, then the include folders) and names the
target owning the header by the deepest folder that holds it.

One rule goes beyond the DEPS lines: the application (the targets under
app/) reaches the hardware only through its abstract interfaces
(HardwareInterfaces), never through the classes that implement them
(Hardware, Interfaces, Transports), even where a dependency would let it.
The one exception is app/Startup (KinetraStartup), the place that makes the
hardware manager and registers the concrete kinds.

    check_includes.py <build>/KinetraSubsystems.txt
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inc', '.y', '.l')


# The hardware's concrete classes, which the application does not include.
CONCRETE_HARDWARE = ('Hardware', 'Interfaces', 'Transports')
# The application's targets that may: the start-up, which composes them.
COMPOSITION_TARGETS = ('KinetraStartup',)
APP_FOLDER = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), 'app')


def read_manifest(path):
    targets = {}
    with open(path, encoding='utf-8') as manifest:
        for line in manifest:
            line = line.rstrip('\n')
            if not line:
                continue
            name, folder, deps, roots = (line.split('|') + ['', '', ''])[:4]
            targets[name] = {
                'folder': os.path.realpath(folder),
                'deps': [d for d in deps.split(';') if d],
                'roots': [os.path.realpath(r) for r in roots.split(';') if r and '$<' not in r],
            }
    return targets


def reachable(targets, name):
    """The target itself and every library target it depends on, directly or
    through others."""
    seen = set()
    stack = [name]
    while stack:
        current = stack.pop()
        if current in seen or current not in targets:
            continue
        seen.add(current)
        stack.extend(targets[current]['deps'])
    return seen


def owner_of(targets, path):
    best, best_len = None, -1
    for name, info in targets.items():
        folder = info['folder']
        if (path == folder or path.startswith(folder + os.sep)) and len(folder) > best_len:
            best, best_len = name, len(folder)
    return best


def resolve(include, quoted, including_dir, roots):
    candidates = ([including_dir] if quoted else []) + roots
    for base in candidates:
        candidate = os.path.realpath(os.path.join(base, include))
        if os.path.isfile(candidate):
            return candidate
    return None


def sources_of(targets, name):
    folder = targets[name]['folder']
    for top, dirs, files in os.walk(folder):
        dirs.sort()
        for file_name in sorted(files):
            if file_name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(top, file_name)
                # A folder nested in this one may belong to a target of its own.
                if owner_of(targets, os.path.realpath(path)) == name:
                    yield path


def refused(targets, name, allowed, owner, app_folder):
    """Why the target (reaching the allowed targets) may not include a header
    of the owner, or None."""
    if owner not in allowed:
        return 'which is not among its DEPS'
    folder = targets[name]['folder']
    in_app = folder == app_folder or folder.startswith(app_folder + os.sep)
    if in_app and owner in CONCRETE_HARDWARE and name not in COMPOSITION_TARGETS:
        return 'a concrete hardware class: the application reaches the hardware through HardwareInterfaces'
    return None


def check(targets, app_folder=APP_FOLDER):
    roots = []
    for info in targets.values():
        for root in info['roots']:
            if root not in roots:
                roots.append(root)
    faults = []
    for name in sorted(targets):
        allowed = reachable(targets, name)
        for path in sources_of(targets, name):
            with open(path, encoding='utf-8', errors='replace') as source:
                text = source.read()
            for match in INCLUDE.finditer(text):
                quoted = match.group(1) == '"'
                include = match.group(2)
                header = resolve(include, quoted, os.path.dirname(path), roots)
                if header is None:
                    continue
                owner = owner_of(targets, header)
                reason = None if owner is None else refused(targets, name, allowed, owner, app_folder)
                if reason:
                    line = text.count('\n', 0, match.start()) + 1
                    faults.append('%s:%d: target %s includes "%s" of target %s, %s'
                                  % (path, line, name, include, owner, reason))
    return faults


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: check_includes.py <build>/KinetraSubsystems.txt\n')
        return 2
    targets = read_manifest(argv[1])
    if not targets:
        sys.stderr.write('no targets listed in %s\n' % argv[1])
        return 2
    faults = check(targets)
    for fault in faults:
        print(fault)
    print('%d target(s) checked, %d include(s) outside their dependencies' % (len(targets), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
