#!/usr/bin/env python3
"""usage: scripts/runs_32bit_code.py [--natively | --emulate]
  tells whether this machine runs 32-bit x86 programs (the 32-bit wine and the Windows
  programs of build/win32 are such programs): exit 0 when it does, 1 when it does not, and a
  line saying how on standard output
  --natively  exit 0 only when its processor runs them itself
  --emulate   where it does not, register qemu-i386-static for them with the kernel's
              binfmt_misc (root), then tell as above

Some virtual machines (those of a paravirtualised kind among them) run no 32-bit code at all:
the kernel refuses such a program with "Exec format error". The user-mode emulator runs it
there, at a fraction of the speed.
"""
import os
import stat
import struct
import subprocess
import sys
import tempfile

BINFMT = "/proc/sys/fs/binfmt_misc"
ENTRY = os.path.join(BINFMT, "qemu-i386")
EMULATOR = "/usr/bin/qemu-i386-static"
# An i386 ELF executable of the usual layout, as qemu-user-static registers it for other hosts.
REGISTRATION = (":qemu-i386:M::"
                "\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:"
                "\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:"
                + EMULATOR + ":F")


def probe_program():
    """The smallest 32-bit x86 program: exit(0) through int 0x80."""
    base = 0x08048000
    code = b"\xb8\x01\x00\x00\x00" + b"\x31\xdb" + b"\xcd\x80"
    size = 52 + 32 + len(code)
    ident = b"\x7fELF" + bytes([1, 1, 1, 0]) + bytes(8)
    header = struct.pack("<16sHHIIIIIHHHHHH", ident, 2, 3, 1, base + 84, 52, 0, 0, 52, 32, 1, 40, 0, 0)
    segment = struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000)
    return header + segment + code


def runs():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "probe32")
        with open(path, "wb") as out:
            out.write(probe_program())
        os.chmod(path, stat.S_IRWXU)
        try:
            return subprocess.run([path], timeout=60).returncode == 0
        except OSError:
            return False


def emulated():
    try:
        with open(ENTRY) as entry:
            return entry.readline().strip() == "enabled"
    except OSError:
        return False


def runs_natively():
    if not emulated():
        return runs()
    # The emulator's entry comes before the kernel's own loader: it is put aside for the probe.
    try:
        with open(ENTRY, "w") as entry:
            entry.write("0")
    except OSError:
        return False
    try:
        return runs()
    finally:
        with open(ENTRY, "w") as entry:
            entry.write("1")


def register_emulator():
    if not os.path.exists(EMULATOR):
        return "no " + EMULATOR + " (scripts/install.sh windows installs it)"
    if not os.path.exists(os.path.join(BINFMT, "register")):
        subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", BINFMT], stderr=subprocess.DEVNULL)
    try:
        if os.path.exists(ENTRY):
            with open(ENTRY, "w") as entry:
                entry.write("1")
        else:
            with open(os.path.join(BINFMT, "register"), "w") as register:
                register.write(REGISTRATION)
    except OSError as e:
        return "cannot register the emulator with binfmt_misc: " + str(e)
    return None


def main(argv):
    mode = None
    for arg in argv:
        if arg in ("-h", "--help"):
            print(__doc__.strip())
            return 0
        if arg in ("--natively", "--emulate") and mode is None:
            mode = arg
        else:
            print(f"runs_32bit_code: unknown argument '{arg}'\n{__doc__.strip()}", file=sys.stderr)
            return 2
    if runs_natively():
        print("32-bit programs run natively")
        return 0
    if mode == "--natively":
        print("32-bit programs do not run natively")
        return 1
    if mode == "--emulate" and not emulated():
        why = register_emulator()
        if why:
            print("32-bit programs do not run here: " + why)
            return 1
    if emulated() and runs():
        print("32-bit programs run under emulation")
        return 0
    print("32-bit programs do not run here")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
