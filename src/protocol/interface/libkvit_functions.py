#!/usr/bin/env python3
"""Writes libkvit_functions.h: the functions of the exported interface as X-macro lists, read from
the declarations of libkvit.h, so that the binder, the loader's forwarders and the fake core name
every function in one place.

    libkvit_functions.py HEADER OUTPUT --context NAME --queries NAME[,NAME...]

--context names the function that carries the platform context: the loader answers it itself and
no binder binds it. --queries names the integer functions of the handle alone that the interface
wrapper maps with their own conversions, so they stay out of its list of plain operations.
"""
import argparse
import re
import sys

DECLARATION = re.compile(r"LIBKVIT_API\s+([^;{}()]*?)\s*\b(libkvit_\w+)\s*\(([^)]*)\)\s*;")


def parse(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    functions = []
    for m in DECLARATION.finditer(text):
        result = " ".join(m.group(1).split())
        name = m.group(2)
        params = " ".join(m.group(3).split())
        if params in ("", "void"):
            parameters = []
        else:
            parameters = []
            for p in params.split(","):
                p = p.strip()
                pm = re.match(r"^(.*?)(\w+)$", p)
                if not pm or not pm.group(1).strip():
                    sys.exit(f"libkvit_functions: unnamed parameter '{p}' of {name}")
                parameters.append((" ".join(pm.group(1).split()).replace(" *", "*"), pm.group(2)))
        functions.append((result.replace(" *", "*"), name, parameters))
    return functions


def camel(name):
    words = name[len("libkvit_"):].split("_")
    return words[0] + "".join(w[:1].upper() + w[1:] for w in words[1:])


def entry(result, name, parameters):
    params = ", ".join(f"{t} {n}" for t, n in parameters)
    args = ", ".join(n for _, n in parameters)
    return f"  X({result}, {name}, ({params}), ({args}))"


def macro(name, lines):
    if not lines:
        return f"#define {name}(X)\n"
    return f"#define {name}(X) \\\n" + " \\\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("header")
    parser.add_argument("output")
    parser.add_argument("--context", required=True)
    parser.add_argument("--queries", required=True)
    opts = parser.parse_args()

    with open(opts.header, encoding="utf-8") as f:
        functions = parse(f.read())
    names = [n for _, n, _ in functions]
    if len(set(names)) != len(names):
        sys.exit("libkvit_functions: a function is declared twice")
    queries = [q for q in opts.queries.split(",") if q]
    for wanted in [opts.context] + queries:
        if wanted not in names:
            sys.exit(f"libkvit_functions: {wanted} is not declared in {opts.header}")

    bound = [entry(*f) for f in functions if f[1] != opts.context]
    context = [entry(*f) for f in functions if f[1] == opts.context]
    operations = [
        f"  X({n}, {camel(n)})"
        for r, n, p in functions
        if r == "int" and [t for t, _ in p] == ["libkvit_handle"] and n not in queries
    ]

    out = [
        "// Generated from libkvit.h by src/protocol/interface/libkvit_functions.py: do not edit.",
        "#pragma once",
        "",
        '#include "libkvit.h"',
        "",
        "// X(result, name, (parameters), (arguments)) for every function that a binder binds, in the",
        "// order of the header.",
        macro("LIBKVIT_FOR_EACH_BOUND_FUNCTION", bound),
        "// The function that carries the platform context: answered by the loader itself, bound by none.",
        macro("LIBKVIT_FOR_EACH_CONTEXT_FUNCTION", context),
        "// X(name, method) for every plain operation: an int function of the handle alone, its wrapper",
        "// method named in camel case.",
        macro("LIBKVIT_FOR_EACH_OPERATION", operations),
    ]
    text = "\n".join(out)
    try:
        with open(opts.output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(opts.output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
