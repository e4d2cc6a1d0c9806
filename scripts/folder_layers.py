#!/usr/bin/env python3
"""Fails when the folders of a source tree include each other in a circle.

   scripts/folder_layers.py [tree...]      (default: src/driver)

Each folder of the tree is one kind of code; an include of another folder's header is an edge
between them, and the edges must leave the folders in layers: no folder reaches itself again.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([A-Za-z0-9_]+)/')


def edges_of(tree):
    folders = {f for f in os.listdir(tree) if os.path.isdir(os.path.join(tree, f))}
    edges = {}
    for folder in folders:
        for root, _, files in os.walk(os.path.join(tree, folder)):
            for name in files:
                if not name.endswith(('.h', '.cpp', '.hpp', '.cc')):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding='utf-8', errors='replace') as source:
                    for line in source:
                        match = INCLUDE.match(line)
                        if match and match.group(1) in folders and match.group(1) != folder:
                            edges.setdefault(folder, {}).setdefault(match.group(1), path)
    return edges


def circle_from(start, edges):
    """A list of folders from start back to start, or None."""
    stack = [(start, [start])]
    seen = set()
    while stack:
        folder, path = stack.pop()
        for target in edges.get(folder, {}):
            if target == start:
                return path + [start]
            if target not in seen:
                seen.add(target)
                stack.append((target, path + [target]))
    return None


def main(trees):
    failed = False
    for tree in trees:
        edges = edges_of(tree)
        reported = set()
        for folder in sorted(edges):
            circle = circle_from(folder, edges)
            if circle is None or frozenset(circle) in reported:
                continue
            reported.add(frozenset(circle))
            failed = True
            print(f'layers: {tree}: the folders include each other in a circle: {" -> ".join(circle)}',
                  file=sys.stderr)
            for a, b in zip(circle, circle[1:]):
                print(f'  {a} -> {b}: {edges[a][b]}', file=sys.stderr)
    if not failed:
        print(f'layers: {", ".join(trees)}: no folder includes itself through others')
    return 1 if failed else 0


if __name__ == '__main__':
    parser = argparse.ArgumentParser(
        prog='scripts/folder_layers.py',
        description='Fails when the folders of a source tree include each other in a circle.')
    parser.add_argument('trees', nargs='*', metavar='tree',
                        help='a source tree, relative to the repository (default: src/driver)')
    arguments = parser.parse_args()
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.chdir(top)
    trees = arguments.trees or ['src/driver']
    for tree in trees:
        if not os.path.isdir(tree):
            parser.error(f'unknown argument {tree!r}: no such source tree')
    sys.exit(main(trees))
