#!/usr/bin/env python3
"""usage: scripts/readme_commands.py [--list] [README]

Runs the command blocks of README.md as written, each in a shell of its own from the top of
the repository, in a network namespace that holds only loopback, and fails naming the command
that failed.

A command block is a Markdown block indented by four spaces; the set-up commands scripts/run.sh
and scripts/test.sh are left out (the test command runs this check). The text of a file, such
as an INI, goes in a fenced block, which is not run; a fenced block marked as shell commands is
refused, so that no command escapes the check. An HTML comment on the line before a block says
how to check it:

  <!-- readme-check: window -->    a program that runs until it is closed: it runs on a
                                    virtual screen and passes when it still runs after 5 s
  <!-- readme-check: with "A" as "B" -->
                                    the block runs with the text A replaced by B (a long run
                                    made short)
  <!-- readme-check: alongside -->  a block that shares no build tree with the others runs
                                    beside them instead of after them

Several of these, separated by commas, may stand in one note. Before a fenced block,

  <!-- readme-check: part of FILE -->
                                    the fenced text must stand, line for line, in the file
                                    FILE of the repository (a program's source that a command
                                    block builds), so that what the README shows is what runs

Every other block must end with 0 within 120 s. Each block gets a fresh HOME and
XDG_CONFIG_HOME, so that nothing it writes lands in the user's own folders.

--list prints the blocks and how each is checked, and runs nothing.
"""

import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SETUP_COMMANDS = ("scripts/run.sh", "scripts/test.sh")
BLOCK_LIMIT_S = 120
WINDOW_STAYS_S = 5
SHELL_FENCES = ("sh", "bash", "shell", "console")
NETNS_MARK = "TS_README_CHECK_IN_NETNS"


NOTE_PART = re.compile(r'\s*(window|alongside|with "([^"]*)" as "([^"]*)")\s*(,|$)')
EXCERPT_NOTE = re.compile(r"^<!--\s*readme-check:\s*part of\s+(\S+)\s*-->$")


def excerpt_problem(line, text, path):
    """None when the fenced text stands line for line in the file, else why not."""
    try:
        with open(os.path.join(TOP, path), encoding="utf-8") as f:
            whole = f.read().split("\n")
    except OSError as e:
        return f"line {line}: the fenced text is to be part of {path}, which cannot be read ({e.strerror})"
    lines = text.split("\n")
    for at in range(len(whole) - len(lines) + 1):
        if whole[at:at + len(lines)] == lines:
            return None
    return f"line {line}: the fenced text is not part of {path} as it stands"


class Block:
    def __init__(self, line, commands, note):
        self.line = line  # the README line of its first command
        self.commands = commands
        self.window = False
        self.alongside = False
        self.replacements = []
        at = 0
        while note is not None and at < len(note.rstrip()):
            part = NOTE_PART.match(note, at)
            if part is None:
                raise ValueError(f"line {line}: a readme-check note holds window, alongside or "
                                 f"with \"A\" as \"B\", separated by commas: {note.strip()}")
            if part.group(1) == "window":
                self.window = True
            elif part.group(1) == "alongside":
                self.alongside = True
            else:
                self.replacements.append((part.group(2), part.group(3)))
            at = part.end()

    def script(self):
        text = "\n".join(self.commands)
        for old, new in self.replacements:
            if old not in text:
                raise ValueError(f"line {self.line}: the note replaces \"{old}\", which the block does not hold")
            text = text.replace(old, new)
        return text

    def how(self):
        parts = ["window" if self.window else "runs to its end"]
        parts += [f'with "{a}" as "{b}"' for a, b in self.replacements]
        if self.alongside:
            parts.append("alongside")
        return ", ".join(parts)


def blocks_of(readme):
    """The command blocks of the README, or a ValueError naming a line it cannot take."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    blocks = []
    fence = None
    i = 0
    previous = ""  # the last line before the blank lines that lead to this one
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if fence is not None:
            if stripped.startswith(fence):
                fence = None
            i += 1
            continue
        opened = re.match(r"^\s{0,3}(```+|~~~+)\s*(\S*)", line)
        if opened:
            if opened.group(2).lower() in SHELL_FENCES:
                raise ValueError(f"line {i + 1}: commands go in an indented block, where they are checked")
            excerpt = EXCERPT_NOTE.match(previous.strip())
            if excerpt:
                end = next((j for j in range(i + 1, len(lines)) if lines[j].strip().startswith(opened.group(1))),
                           len(lines))
                problem = excerpt_problem(i + 1, "\n".join(lines[i + 1:end]), excerpt.group(1))
                if problem:
                    raise ValueError(problem)
            fence = opened.group(1)
            previous = ""
            i += 1
            continue
        starts_block = line.startswith("    ") and stripped and (i == 0 or not lines[i - 1].strip())
        if starts_block:
            first = i
            body = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                body.append(lines[i][4:])
                i += 1
            while body and not body[-1].strip():
                body.pop()
            note = re.match(r"^<!--\s*readme-check:(.*)-->$", previous.strip())
            commands = [c for c in body if c.split("#")[0].strip() not in SETUP_COMMANDS]
            if any(c.strip() for c in commands):
                blocks.append(Block(first + 1, commands, note.group(1) if note else None))
            previous = ""
            continue
        if stripped:
            previous = line
        i += 1
    return blocks


def stop(process):
    """Ends the block's shell and everything it started (its own process group)."""
    for sig, wait_s in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=wait_s)
        except subprocess.TimeoutExpired:
            continue
        # Children the shell left running go with the group.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return


def run(block, scratch):
    """None when the block passes, else why it failed."""
    home = tempfile.mkdtemp(dir=scratch)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    failed_line = os.path.join(home, "failed-command")
    # The command that failed is written down before the shell ends.
    script = ("set -eo pipefail\n"
              f"trap 'printf \"%s\\n\" \"$BASH_COMMAND\" > {shlex.quote(failed_line)}' ERR\n" + block.script())
    command = ["bash", "-c", script]
    if block.window:
        command = ["xvfb-run", "-a", "-s", "-screen 0 1400x900x24"] + command
    output_path = os.path.join(home, "output")
    with open(output_path, "wb") as output:
        process = subprocess.Popen(command, cwd=TOP, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        limit = WINDOW_STAYS_S if block.window else BLOCK_LIMIT_S
        try:
            code = process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            code = None
        stop(process)
    text = open(output_path, "rb").read().decode("utf-8", "replace")
    if block.window:
        if code is None:
            return None
        why = f"ended with {code} instead of staying open"
    elif code is None:
        why = f"did not end within {BLOCK_LIMIT_S} s"
    elif code == 0:
        return None
    else:
        why = f"ended with {code}"
    if os.path.exists(failed_line):
        why += ": " + open(failed_line, encoding="utf-8", errors="replace").read().strip()
    tail = "\n".join(text.rstrip().split("\n")[-40:])
    return why + "\n" + tail


def main(argv):
    readme = os.path.join(TOP, "README.md")
    listing = False
    for arg in argv:
        if arg in ("-h", "--help"):
            print(__doc__.strip())
            return 0
        if arg == "--list":
            listing = True
        elif arg.startswith("-"):
            print(f"readme_commands: unknown argument '{arg}'\n\n{__doc__.strip()}", file=sys.stderr)
            return 2
        else:
            readme = os.path.abspath(arg)
    try:
        blocks = blocks_of(readme)
        scripts = [b.script() for b in blocks]
    except (OSError, ValueError) as e:
        print(f"readme-check: {readme}: {e}", file=sys.stderr)
        return 1
    if listing:
        for block, script in zip(blocks, scripts):
            print(f"== line {block.line} ({block.how()})\n{script}")
        return 0
    if os.environ.get(NETNS_MARK) != "1":
        # Every block connects only inside a namespace of its own, like the tests.
        env = dict(os.environ, **{NETNS_MARK: "1"})
        return subprocess.call([os.path.join(TOP, "scripts", "netns.sh"), sys.executable, os.path.abspath(__file__)]
                               + argv, env=env)
    started = time.monotonic()
    results = {}
    lock = threading.Lock()

    def check(block, scratch):
        began = time.monotonic()
        why = run(block, scratch)
        took = time.monotonic() - began
        first = block.commands[0].strip()
        with lock:
            results[block.line] = why
            if why is None:
                print(f"readme-check: ok {took:5.1f} s  line {block.line}: {first}", flush=True)
            else:
                print(f"readme-check: FAILED line {block.line}: {first}\n  {why}", flush=True)

    with tempfile.TemporaryDirectory(prefix="tessel-readme.") as scratch:
        # A block marked alongside shares nothing with the others (its own build tree), so it
        # runs beside them; the others run one after another.
        beside = [threading.Thread(target=check, args=(b, scratch)) for b in blocks if b.alongside]
        for thread in beside:
            thread.start()
        for block in blocks:
            if not block.alongside:
                check(block, scratch)
        for thread in beside:
            thread.join()
    failures = sum(1 for why in results.values() if why is not None)
    print(f"readme-check: {len(blocks)} blocks, {failures} failed, {time.monotonic() - started:.0f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
