#!/usr/bin/env python3
"""usage: scripts/reference_pages.py

Checks the reference pages under docs/ against the code they describe, so that a change of the
code that the pages do not follow fails:

  docs/calls.md       every function of src/driver/include/libkvit.h has its entry; every
                      LIBKVIT_PARAM_ name the command engine and the device read or set is
                      on the page, and every name the page gives is the header's; every data
                      type that libkvit_query_data and libkvit_fn_query_data answer has its
                      row, and the header's others are named
  docs/json_tasks.md  every task type the driver serves has its entry, each entry names every
                      field of the task its scripts read, and every field a script's checks
                      name is on the page
  docs/settings.md    every driver setting has its row with its JSON type and its default as
                      the driver's table of defaults has them, and the page names no other

Prints what does not match and ends with 1; with 0 when everything does. Builds nothing.
"""

import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read(path):
    with open(os.path.join(TOP, path), encoding="utf-8") as f:
        return f.read()


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def backticked(text):
    return set(re.findall(r"`([^`\n]+)`", text))


# --- the settings -------------------------------------------------------------------------

def settings_problems():
    header = read("src/driver/include/libkvit_settings.h")
    names = dict(re.findall(r'#define\s+(LIBKVIT_SETTING_\w+)\s+L"(\w+)"', header))
    code = without_comments(read("src/driver/dictionary/device_settings.cpp"))
    constants = {c: names[m] for c, m in re.findall(r"const QString (\w+)\s*=\s*QString::fromWCharArray\((\w+)\)", code)}
    table = re.search(r"defaults_\s*=\s*\{(.*?)\n\s*\};", code, flags=re.S)
    if table is None:
        return ["src/driver/dictionary/device_settings.cpp: the table of defaults is not where it was"]
    defaults = {}
    for constant, value in re.findall(r"\{key::(\w+),\s*(.+?)\},", table.group(1)):
        value = value.strip()
        if value in ("true", "false"):
            kind, shown = "boolean", value
        elif re.fullmatch(r"-?\d+", value):
            kind, shown = "number", value
        elif value == "QString()":
            kind, shown = "string", '""'
        else:
            literal = re.fullmatch(r'QStringLiteral\("([^"]*)"\)', value)
            if literal is None:
                return [f"device_settings.cpp: the default of {constant} ({value}) is of a form this check does not read"]
            kind, shown = "string", '"' + literal.group(1) + '"'
        defaults[constants[constant]] = (kind, shown)
    page = read("docs/settings.md")
    rows = {}
    problems = []
    for key, kind, shown in re.findall(r"^\|\s*`(\w+)`\s*\|\s*(\w+)\s*\|\s*`([^`]*)`\s*\|", page, flags=re.M):
        if key in rows:
            problems.append(f"docs/settings.md: {key} has two rows")
        rows[key] = (kind, shown)
    for key, (kind, shown) in sorted(defaults.items()):
        if key not in rows:
            problems.append(f"docs/settings.md: the setting {key} ({kind}, default {shown}) has no row")
        elif rows[key] != (kind, shown):
            problems.append(f"docs/settings.md: {key} is {rows[key][0]} with default {rows[key][1]} on the page, "
                            f"{kind} with default {shown} in the code")
    for key in sorted(set(rows) - set(defaults)):
        problems.append(f"docs/settings.md: {key} has a row but is no setting with a default")
    for key in sorted(set(names.values()) - set(defaults)):
        if f"`{key}`" not in page:
            problems.append(f"docs/settings.md: the key name {key} is not on the page")
    return problems


# --- the JSON tasks -----------------------------------------------------------------------

SCRIPTS = "src/driver/duktape/scripts"
# Shared helpers that read the task's printed items for the task given them.
DOCUMENT_ITEM_CALLS = re.compile(r"\b(validateDocumentItems|queueDocumentItems|documentTaskValidation)\(task\)")
CODE_LIST_CALLS = re.compile(r"\bvalidateCodeList\(task\)")
# A check names its field as the string after the value it checks.
CHECKED_FIELD = re.compile(
    r"\b(?:must\w*|eachOf|wholeNumber\w*|within|notInFfd|validateIndustryInfo|mustKeyOrNumberText)\("
    r"(?:[^,()']|\([^()]*\))*,\s*'([A-Za-z0-9.]+)'")


def task_types():
    code = read("src/driver/duktape/script_files.cpp")
    found = re.search(r"builtin_types\(\)\s*\{.*?=\s*\{(.*?)\};", code, flags=re.S)
    types = set(re.findall(r'"(\w+)"', found.group(1))) if found else set()
    files = {}
    for alias, name in re.findall(r'<file(?:\s+alias="json_(\w+)\.js")?>([\w.]+)</file>', read(f"{SCRIPTS}/scripts.qrc")):
        served = alias or (name[5:-3] if name.startswith("json_") else None)
        if served:
            files[served] = name
    return types, files


def fields_read(script):
    """The task's own fields that a task script and the receipt modules it requires read."""
    texts = [without_comments(read(f"{SCRIPTS}/{script}"))]
    seen = set()
    while True:
        more = [m for t in texts for m in re.findall(r"require\('(kvit10_base_\w+)'\)", t) if m not in seen]
        if not more:
            break
        for module in more:
            seen.add(module)
            texts.append(without_comments(read(f"{SCRIPTS}/{module}.js")))
    fields = set()
    for text in texts:
        fields |= set(re.findall(r"\btask\.(\w+)", text))
        if DOCUMENT_ITEM_CALLS.search(text):
            fields |= {"preItems", "postItems"}
        if CODE_LIST_CALLS.search(text):
            fields.add("params")
    return fields - {"type"}


def sections(page):
    """(names in the heading, the text under it up to the next heading of its level or above)."""
    lines = page.split("\n")
    heads = [(i, len(m.group(1)), m.group(2)) for i, line in enumerate(lines)
             for m in [re.match(r"^(#{2,6})\s+(.*)$", line)] if m]
    out = []
    for n, (at, level, title) in enumerate(heads):
        end = next((a for a, lv, _ in heads[n + 1:] if lv <= level), len(lines))
        out.append((backticked(title), "\n".join(lines[at + 1:end])))
    return out


def task_problems():
    page = read("docs/json_tasks.md")
    types, files = task_types()
    problems = []
    if not types:
        return ["src/driver/duktape/script_files.cpp: the set of task types is not where it was"]
    entries = {}
    for names, text in sections(page):
        for name in names:
            entries.setdefault(name, "")
            entries[name] += text
    headed = {n for names, _ in sections(page) for n in names if re.fullmatch(r"[a-z][A-Za-z]+", n)}
    for t in sorted(types):
        if t not in entries:
            problems.append(f"docs/json_tasks.md: the task type {t} has no entry (a heading naming it)")
            continue
        if t not in files:
            problems.append(f"{SCRIPTS}/scripts.qrc: the task type {t} has no script")
            continue
        named = backticked(entries[t])
        for field in sorted(fields_read(files[t]) - named):
            problems.append(f"docs/json_tasks.md: the entry of {t} does not name the field {field}, which "
                            f"{files[t]} reads")
    page_names = backticked(page)
    for t in sorted(headed - types):
        if t in files or os.path.exists(os.path.join(TOP, SCRIPTS, f"json_{t}.js")):
            problems.append(f"docs/json_tasks.md: {t} has an entry but the driver serves no such type")
    checked = set()
    for script in sorted(os.listdir(os.path.join(TOP, SCRIPTS))):
        if script.endswith(".js"):
            for name in CHECKED_FIELD.findall(without_comments(read(f"{SCRIPTS}/{script}"))):
                if name.split(".")[-1]:
                    checked.add((name.split(".")[-1], script))
    for name, script in sorted(checked):
        if name not in page_names:
            problems.append(f"docs/json_tasks.md: the field {name}, which {script} checks, is not on the page")
    return problems


# --- the calls ----------------------------------------------------------------------------

def header_block(header, title):
    """The constants of the header's block whose comment begins with the title."""
    at = header.find("/* " + title)
    if at < 0:
        return set()
    end = header.find("/*", at + 2)
    return set(re.findall(r"#define\s+(LIBKVIT_\w+)\s", header[at:end if end >= 0 else len(header)]))


def first_cells(page):
    """The first cell of every table row of the page."""
    return [line.split("|")[1] for line in page.split("\n") if line.startswith("|") and line.count("|") >= 3]


def calls_problems():
    raw_header = read("src/driver/include/libkvit.h")
    header = without_comments(raw_header)
    exports = set(re.findall(r"LIBKVIT_API\b[^;(]*?\b(libkvit_\w+)\s*\(", header))
    params = set(re.findall(r"#define\s+(LIBKVIT_PARAM_\w+)\s", header))
    data_types = header_block(raw_header, "Register data types of query_data") | header_block(
        raw_header, "FN data types of fn_query_data")
    page = read("docs/calls.md")
    problems = []
    if len(exports) < 100 or len(data_types) < 40:
        return ["src/driver/include/libkvit.h: its functions or data types are no longer where this check reads them"]
    cells = first_cells(page)
    entered = {n for cell in cells for n in re.findall(r"`(libkvit_\w+)", cell)}
    entered |= {n for names, _ in sections(page) for n in names}
    for name in sorted(exports - entered):
        problems.append(f"docs/calls.md: {name} has no entry (a heading or the first cell of a table row naming it)")
    for name in sorted(set(re.findall(r"`(libkvit_\w+)", page)) - exports):
        problems.append(f"docs/calls.md: {name} is no function of libkvit.h")
    used = set()
    for folder in ("src/driver/command", "src/driver/device"):
        for root, _, names in os.walk(os.path.join(TOP, folder)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    path = os.path.relpath(os.path.join(root, name), TOP)
                    used |= set(re.findall(r"\bLIBKVIT_PARAM_\w+", without_comments(read(path))))
    on_page = set(re.findall(r"\bLIBKVIT_PARAM_\w+", page))
    for name in sorted(used - on_page):
        problems.append(f"docs/calls.md: {name}, which the driver reads or sets, is not on the page")
    for name in sorted(on_page - params):
        problems.append(f"docs/calls.md: {name} is no parameter of libkvit.h")
    # A data type the queries answer has a row of its own; the others are named.
    answered = set()
    for family in ("register_data.cpp", "fn_data.cpp"):
        code = without_comments(read(f"src/driver/command/families/{family}"))
        answered |= set(re.findall(r"\bcase\s+(LIBKVIT_(?:FN)?DT_\w+)\s*:", code)) & data_types
    rows = {n for cell in cells for n in re.findall(r"`(LIBKVIT_(?:FN)?DT_\w+)`", cell)}
    for name in sorted(answered - rows):
        problems.append(f"docs/calls.md: the data type {name}, which the driver answers, has no row")
    for name in sorted(rows - answered):
        problems.append(f"docs/calls.md: the data type {name} has a row but the driver does not answer it")
    for name in sorted(data_types - set(re.findall(r"\bLIBKVIT_(?:FN)?DT_\w+", page))):
        problems.append(f"docs/calls.md: the data type {name} is not on the page")
    for name in sorted(set(re.findall(r"\bLIBKVIT_(?:FN)?DT_\w+", page)) - set(re.findall(r"#define\s+(LIBKVIT_\w+)", header))):
        problems.append(f"docs/calls.md: {name} is no constant of libkvit.h")
    return problems


def main(argv):
    for arg in argv:
        if arg in ("-h", "--help"):
            print(__doc__.strip())
            return 0
        print(f"reference_pages: unknown argument '{arg}'\n\n{__doc__.strip()}", file=sys.stderr)
        return 2
    problems = []
    for check in (calls_problems, task_problems, settings_problems):
        try:
            problems += check()
        except OSError as e:
            problems.append(f"{e.filename}: {e.strerror}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"reference_pages: {len(problems)} differences between the pages and the code")
        return 1
    print("reference_pages: the pages match the code")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
