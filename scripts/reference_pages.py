#!/usr/bin/env python3
"""usage: scripts/reference_pages.py

Checks the reference pages under docs/ against the code they describe, so that a change of the
code that the pages do not follow fails:

  docs/calls.md       every function of src/driver/include/libkvit.h has its entry; every
                      LIBKVIT_PARAM_ name the command engine and the device read or set is
                      on the page, and every name the page gives is the header's; every data
                      type that libkvit_query_data and libkvit_fn_query_data answer has its
                      row, and the header's others are named; the tags a call's row names
                      are those its command writes (the predicates and tag lists each
                      registry row takes its tags by), the outputs a data type's row
                      names are those its result sets (followed through the helpers), and a
                      call's row names every output its result function sets
  docs/json_tasks.md  every task type the driver serves has its entry, each entry names every
                      field of the task its scripts read, and every field a script's checks
                      name is on the page; a field a check refuses for a value says so in its
                      row and in the list of refusals, and a warning named is one a script
                      answers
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
    return problems + task_row_problems(page)


# A value check of a field: the field refused for that value whatever else the task holds.
REFUSED_VALUE = re.compile(r"\bif\s*\(\s*task\.(\w+)\s*===\s*[^)]*\)\s*throw new v\.InvalidJsonValueError\('(\w+)'")


def task_row_problems(page):
    """A field the page's tables call optional that the checks refuse, a refused field the list
    of refusals leaves out, and a warning named that no task answers."""
    problems = []
    texts = {s: without_comments(read(f"{SCRIPTS}/{s}")) for s in sorted(os.listdir(os.path.join(TOP, SCRIPTS)))
             if s.endswith(".js")}
    refused = {}
    for script, text in texts.items():
        for field, named in REFUSED_VALUE.findall(text):
            if field == named:
                refused.setdefault(field, script)
    at = page.find("## What the validation refuses")
    refusals = page[at:page.find("\n## ", at + 1)] if at >= 0 else ""
    for field, script in sorted(refused.items()):
        for line in page.split("\n"):
            cells = line.split("|")[1:-1] if line.startswith("|") else []
            if len(cells) >= 3 and f"`{field}`" in cells[0] and "refused" not in line:
                problems.append(f"docs/json_tasks.md: the row of {field} does not say what of it is refused, which "
                                f"{script} refuses")
        if f"`{field}`" not in refusals:
            problems.append(f"docs/json_tasks.md: the field {field}, a value of which {script} refuses, is not in "
                            f"\"What the validation refuses\"")
    answered = set()
    for text in texts.values():
        for block in re.findall(r"\bwarnings\s*(?:=|:)\s*\{([^}]*)\}", text):
            answered |= set(re.findall(r"(\w+)\s*:", block))
        answered |= set(re.findall(r"\bwarnings\.(\w+)\s*=", text))
    named = set(re.findall(r'"warnings":\s*\{\s*"(\w+)"', page))
    named |= set(re.findall(r"`(\w+)`[^.`]*?among the warnings", page))
    for name in sorted(named - answered):
        problems.append(f"docs/json_tasks.md: the warning {name} is named, but no task's script answers it")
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
    return problems + call_tag_problems(page) + call_output_problems(page)


# --- what each call takes and sets, held against the code ----------------------------------

FAMILIES = "src/driver/command/families"


def family_sources():
    code = {}
    for name in sorted(os.listdir(os.path.join(TOP, FAMILIES))):
        if name.endswith((".cpp", ".h")):
            code[name] = without_comments(read(f"{FAMILIES}/{name}"))
    return code


def balanced(text, at):
    """The text from the bracket at `at` to its closing bracket, both included."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    stack = []
    for i in range(at, len(text)):
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif stack and c == stack[-1]:
            stack.pop()
            if not stack:
                return text[at:i + 1]
    return text[at:]


def top_level_parts(inner):
    """The comma-separated parts of a bracket's contents, brackets inside kept whole."""
    parts, depth, current = [], 0, ""
    for c in inner:
        if c in "({[":
            depth += 1
        elif c in ")}]":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += c
    if current.strip():
        parts.append(current.strip())
    return parts


def tag_arrays(code):
    """The lists of tag numbers the families keep: constexpr arrays of numbers, by name."""
    arrays = {}
    for text in code.values():
        for name, values in re.findall(r"\b(\w+)(?:\[\])?\s*=\s*\{([\d,\s]+)\};", text):
            arrays[name] = {int(v) for v in re.findall(r"\d+", values)}
    return arrays


def function_body(code, name):
    for text in code.values():
        m = re.search(r"\b(?:bool|void)\s+" + name + r"\s*\([^)]*\)\s*\{", text)
        if m:
            return balanced(text, m.end() - 1)
    return None


def takes_of(code, arrays, name, seen=None):
    """The tags the predicate `name` takes: its lists, its comparisons and the predicates it asks."""
    seen = seen if seen is not None else set()
    if name in seen:
        return set()
    seen.add(name)
    body = function_body(code, name)
    if body is None:
        raise ValueError(f"the predicate {name} is not in {FAMILIES}")
    tags = {int(n) for n in re.findall(r"\btag\s*==\s*(\d+)", body)}
    for low, high in re.findall(r"\btag\s*>=\s*(\d+)\s*&&\s*tag\s*<=\s*(\d+)", body):
        tags |= set(range(int(low), int(high) + 1))
    for word in set(re.findall(r"\b(\w+)\b", body)):
        if word in arrays:
            tags |= arrays[word]
        elif word != name and re.fullmatch(r"\w+_tag", word) and function_body(code, word) is not None:
            tags |= takes_of(code, arrays, word, seen)
    return tags


def registry_entries(code):
    """Each command type the registry adds, as (the source text, the match of its entry, the
    entry's top-level parts, whether it is a full command_row rather than a plain_command)."""
    for text in code.values():
        for m in re.finditer(r"\b(command_row\s*\{|plain_command\s*\()\s*command_type::(\w+)", text):
            parts = top_level_parts(balanced(text, m.end(1) - 1)[1:-1])
            yield text, m, parts, m.group(1).startswith("command_row")


def command_rows(code):
    """For each command type the registry adds: (its queue function, its takes_tag predicate or None)."""
    rows = {}
    for text, m, parts, full in registry_entries(code):
        queue = parts[2] if full else parts[1]
        takes = parts[6] if full and len(parts) > 6 else None
        before = text[:m.start()]
        variable = re.search(r"command_row\s+(\w+)\s*=\s*$", before)
        if variable:
            given = re.search(r"\b" + variable.group(1) + r"\.takes_tag\s*=\s*(\w+)\s*;", text[m.end():])
            if given:
                takes = given.group(1)
        rows[m.group(2)] = (queue, None if takes in (None, "nullptr") else takes)
    return rows


def tags_taken(code, arrays, command):
    """The tags the command writes: a set, or None for a command that writes every tag given it."""
    queue, takes = command
    if takes is None:
        return set()
    if takes != "checks_its_own_tags":
        return takes_of(code, arrays, takes)
    body = function_body(code, queue) or ""
    asked = re.search(r"refuses_untaken_tag\s*\(", body)
    if asked is None:
        return None
    first = top_level_parts(balanced(body, asked.end() - 1)[1:-1])[0]
    tags = set()
    for word in re.findall(r"\b(\w+_tag)\b", first):
        tags |= takes_of(code, arrays, word)
    return tags


def tags_named(cell):
    """The tag numbers a row's cell names: every number of a part (between semicolons) that
    speaks of tags, "A to B" a range, and elsewhere the tag a parameter goes to, in parentheses;
    not those of a note in parentheses that says they are refused."""
    tags = set()
    # A note of what is refused names tags the call does not take.
    cell = re.sub(r"\([^()]*\brefused\b[^()]*\)", " ", cell)
    for part in cell.split(";"):
        if re.search(r"\btags?\b", part):
            for low, high in re.findall(r"\b(\d{4,5}) to (\d{4,5})\b", part):
                tags |= set(range(int(low), int(high) + 1))
            numbers = re.findall(r"(?<![\d.])(\d{4,5})(?![\d.])", re.sub(r"\b\d{4,5} to \d{4,5}\b", " ", part))
        else:
            numbers = re.findall(r"\((?:[^()]*,\s*)?(\d{4,5})\)", part)
        tags |= {int(n) for n in numbers}
    return tags


def spans(tags):
    out, ordered = [], sorted(tags)
    while ordered:
        low = high = ordered.pop(0)
        while ordered and ordered[0] == high + 1:
            high = ordered.pop(0)
        out.append(str(low) if low == high else f"{low} to {high}")
    return ", ".join(out)


def call_tag_problems(page):
    code = family_sources()
    arrays = tag_arrays(code)
    rows = command_rows(code)
    problems = []
    for line in page.split("\n"):
        if not line.startswith("|") or line.count("|") < 4:
            continue
        cells = line.split("|")[1:-1]
        for call in re.findall(r"`(libkvit_\w+)", cells[0]):
            command = call[len("libkvit_"):].upper()
            if command not in rows:
                continue
            try:
                taken = tags_taken(code, arrays, rows[command])
            except ValueError as e:
                problems.append(f"docs/calls.md: {call}: {e}")
                continue
            if taken is None:
                continue
            named = tags_named(cells[1])
            if named - taken:
                problems.append(f"docs/calls.md: {call} names tags {spans(named - taken)}, which its command "
                                f"does not write (it refuses them with 148)")
            if taken - named:
                problems.append(f"docs/calls.md: {call} does not name tags {spans(taken - named)}, which its "
                                f"command writes")
    return problems


INPUT_CALLS = re.compile(r"\b(?:input|has_input|input_true|required_input|require|input_int|byte_input|signed_input|"
                         r"input_double|refuse_missing|param_name_text)\s*\(")


def without_input_reads(body):
    """The body without the calls that read inputs: what stays names the outputs it sets."""
    out, at = "", 0
    for m in INPUT_CALLS.finditer(body):
        if m.start() < at:
            continue
        out += body[at:m.start()]
        at = m.start() + len(balanced(body, m.end() - 1)) + (m.end() - 1 - m.start())
    return out + body[at:]


def with_flags(code, name, arguments):
    """The body of `name` called with `arguments`: a branch on a bool parameter the call gives as
    a literal is kept or dropped as the literal says, and a parameter left to its default of a
    LIBKVIT_PARAM_ name stands for that name."""
    for text in code.values():
        m = re.search(r"\b(?:bool|void|std::optional<[^>]*>)\s+" + name + r"\s*\(", text)
        if m is None:
            continue
        signature = balanced(text, m.end() - 1)
        opening = m.end() - 1 + len(signature)
        if re.match(r"\s*\{", text[opening:]):
            break
    else:
        return None
    body = balanced(text, text.index("{", opening))
    parameters = top_level_parts(signature[1:-1])
    for parameter, argument in zip(parameters, arguments):
        flag = re.fullmatch(r"bool\s+(\w+)", parameter)
        if flag is None or argument not in ("true", "false"):
            continue
        dropped = flag.group(1) if argument == "false" else "!" + flag.group(1)
        body = re.sub(r"\bif\s*\(\s*" + re.escape(dropped) + r"\s*\)[^;{]*;", " ", body)
    for parameter in parameters[len(arguments):]:
        default = re.search(r"=\s*(LIBKVIT_PARAM_\w+)", parameter)
        if default:
            body += " " + default.group(1)
    return body


def for_label(text, label):
    """A case block shared by labels, as one label runs it: a branch on a local flag that names
    another label is dropped."""
    for flag, named in re.findall(r"\bconst bool (\w+) = \w+->to_int\(\) == (LIBKVIT_\w+);", text):
        if named != label:
            at = re.search(r"\bif\s*\(\s*" + flag + r"\s*\)\s*\{", text)
            while at:
                text = text[:at.start()] + text[at.end() - 1 + len(balanced(text, at.end() - 1)):]
                at = re.search(r"\bif\s*\(\s*" + flag + r"\s*\)\s*\{", text)
    return text


def outputs_of(code, body, seen):
    """The LIBKVIT_PARAM_ names the code sets: named in the body outside input reads, and in the
    helpers it calls, followed with the literal flags it gives them."""
    body = without_input_reads(body)
    names = set(re.findall(r"\bLIBKVIT_PARAM_\w+", body))
    # A helper of the families' own: a call of another namespace's or a member is none.
    for m in re.finditer(r"(?<![:.>\w])([a-z]\w*)\s*\(", body):
        helper = m.group(1)
        arguments = tuple(top_level_parts(balanced(body, m.end() - 1)[1:-1]))
        key = (helper, arguments if any(a in ("true", "false") for a in arguments) else ())
        if key in seen:
            continue
        seen.add(key)
        inner = with_flags(code, helper, arguments)
        if inner is not None:
            names |= outputs_of(code, inner, seen)
    return names


def data_type_outputs(code, result):
    """For each data type a query's result function answers (its case labels): the outputs it sets."""
    body = with_flags(code, result, ())
    switch = re.search(r"\bswitch\s*\(", body)
    condition = balanced(body, switch.end() - 1)
    block = balanced(body, body.index("{", switch.end() - 1 + len(condition)))[1:-1]
    answers, labels, text, depth, i = {}, [], "", 0, 0
    while i < len(block):
        c = block[i]
        label = re.match(r"case\s+(LIBKVIT_(?:FN)?DT_\w+)\s*:|default\s*:", block[i:]) if depth == 0 else None
        if label and (i == 0 or not (block[i - 1].isalnum() or block[i - 1] == "_")):
            if text.strip() and labels:
                for name in labels:
                    answers[name] = outputs_of(code, for_label(text, name), set())
                labels = []
            text = ""
            if label.group(0).startswith("case"):
                labels.append(label.group(1))
            i += len(label.group(0))
            continue
        depth += c in "{("
        depth -= c in "})"
        text += c
        i += 1
    for name in labels:
        answers[name] = outputs_of(code, for_label(text, name), set())
    return answers


def call_output_problems(page):
    code = family_sources()
    for name in sorted(os.listdir(os.path.join(TOP, "src/driver/fiscal"))):
        if name.endswith(".cpp"):
            code["fiscal/" + name] = without_comments(read(f"src/driver/fiscal/{name}"))
    rows = command_rows(code)
    problems = []
    answered = {}
    for command in ("QUERY_DATA", "FN_QUERY_DATA"):
        queue, _ = rows[command]
        result = command_results(code)[command]
        answered.update(data_type_outputs(code, result))
    results = command_results(code)
    for line in page.split("\n"):
        if not line.startswith("|") or line.count("|") < 4:
            continue
        cells = line.split("|")[1:-1]
        # A call's result function: what it sets is on the call's row (what the row names
        # besides may come from the command's steps, which this does not follow).
        for call in re.findall(r"`(libkvit_\w+)", cells[0]):
            command = call[len("libkvit_"):].upper()
            if command in ("QUERY_DATA", "FN_QUERY_DATA") or results.get(command) is None:
                continue
            body = with_flags(code, results[command], ())
            if body is None:
                continue
            named = set(re.findall(r"\bLIBKVIT_PARAM_\w+", cells[-1]))
            for name in sorted(outputs_of(code, body, set()) - named):
                problems.append(f"docs/calls.md: the row of {call} does not name {name}, which the driver sets "
                                f"for it")
        types = re.findall(r"`(LIBKVIT_(?:FN)?DT_\w+)`", cells[0])
        for data_type in types:
            if data_type not in answered:
                continue
            named = set(re.findall(r"\bLIBKVIT_PARAM_\w+", cells[-1]))
            set_by_code = answered[data_type]
            for name in sorted(named - set_by_code):
                problems.append(f"docs/calls.md: the row of {data_type} names {name}, which the driver does not set "
                                f"for it")
            for name in sorted(set_by_code - named):
                problems.append(f"docs/calls.md: the row of {data_type} does not name {name}, which the driver "
                                f"sets for it")
    return problems


def command_results(code):
    """For each command type the registry adds: its result function, or None."""
    results = {}
    for _, m, parts, full in registry_entries(code):
        index = 3 if full else 2
        result = parts[index] if len(parts) > index else None
        results[m.group(2)] = None if result in (None, "nullptr") else result
    return results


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
