#!/usr/bin/env python3
"""Reads the guest's console and QEMU's port trace after a kernel test run.

The guest checked each case's output and exit status itself (PASS/FAIL
lines). What only the host can check is the port traffic: for each traced
case, the accesses QEMU's port model saw between the case's two marks must
be the program's own --trace, apart from what the kernel itself does:

- the kernel's claim writes control bytes before the program's first access
  (parport_pc restores the port's saved control byte, ppdev turns on the
  interrupt enable, the program's PPDATADIR sets the direction) and ppdev's
  open reads the control register once through /dev/port: all of them
  control-register accesses before the program's traffic;
- under ppdev every control byte has bit 4 (interrupt enable) set, which the
  claim turns on and PPWCONTROL cannot clear; bit 4 is no connector line.

Usage: check_results.py CONSOLE PORT_TRACE; exit status 0 when all passed.
"""
import re
import sys

REGISTERS = {0: "D", 1: "S", 2: "C"}


def qemu_accesses(path):
    """QEMU's port trace as (kind, register, value), marks as ("M", n)."""
    out = []
    pattern = re.compile(r"parallel_ioport_(read|write) \w+ \[\w+\] addr (0x[0-9a-f]+) val (0x[0-9a-f]+)")
    with open(path, errors="replace") as f:
        for line in f:
            m = pattern.search(line)
            if not m:
                continue
            kind = "R" if m.group(1) == "read" else "W"
            reg = REGISTERS.get(int(m.group(2), 16), m.group(2))
            out.append((kind, reg, int(m.group(3), 16)))
    # A mark is the data writes A5 n 5A (port_helper mark n).
    marked = []
    i = 0
    while i < len(out):
        if (i + 2 < len(out) and out[i] == ("W", "D", 0xA5) and out[i + 1][:2] == ("W", "D")
                and out[i + 2] == ("W", "D", 0x5A)):
            marked.append(("M", out[i + 1][2]))
            i += 3
        else:
            marked.append(out[i])
            i += 1
    return marked


def region(accesses, begin, end):
    """The accesses between mark `begin` and mark `end`."""
    try:
        start = accesses.index(("M", begin)) + 1
        stop = accesses.index(("M", end), start)
    except ValueError:
        return None
    return accesses[start:stop]


def text(access):
    return "%s %s %02X" % access


def compare(name, kind, program, seen):
    """None when QEMU saw the program's traffic as the rules allow, else why."""
    if seen is None:
        return "its marks are missing from QEMU's trace"
    if not program:
        return "the program wrote no trace"
    if len(seen) < len(program):
        return "QEMU saw %d accesses, the program traced %d" % (len(seen), len(program))
    kernel, own = seen[:len(seen) - len(program)], seen[len(seen) - len(program):]
    for access in kernel:
        if access[1] != "C":
            return "an access before the program's that is not the kernel's: " + text(access)
    for n, (p, q) in enumerate(zip(program, own)):
        q_value = q[2]
        if kind == "ppdev" and q[1] == "C":
            if q[0] == "W" and not q_value & 0x10:
                return "access %d: a control write under ppdev without bit 4: %s" % (n + 1, text(q))
            q_value &= ~0x10
            p = (p[0], p[1], p[2] & ~0x10)
        if (p[0], p[1], p[2]) != (q[0], q[1], q_value):
            return "access %d: the program traced %s, QEMU saw %s" % (n + 1, text(p), text(q))
    print("  %s: QEMU saw the program's %d accesses, after %d of the kernel's own (%s)"
          % (name, len(program), len(kernel), ", ".join(text(a) for a in kernel) or "none"))
    return None


def main():
    console, port_trace = sys.argv[1], sys.argv[2]
    lines = open(console, errors="replace").read().splitlines()
    failures = [l for l in lines if l.startswith("FAIL ")]
    passes = [l for l in lines if l.startswith("PASS ")]
    done = any(l.startswith("GUEST DONE") for l in lines)

    # Show each failing case with its output.
    current = []
    for l in lines:
        if l.startswith("CASE "):
            current = [l]
        elif l.startswith("OUT ") or l.startswith("WINDOW "):
            current.append(l)
        elif l.startswith("FAIL "):
            print("\n".join(current + [l]))
            current = []

    marks = {}
    traces = {}
    for l in lines:
        m = re.match(r"MARK (\d+) (BEGIN|END) (\S+)(?: (\S+))?$", l)
        if m:
            entry = marks.setdefault(m.group(3), {})
            entry[m.group(2)] = int(m.group(1))
            if m.group(4):
                entry["kind"] = m.group(4)
        m = re.match(r"TRACE (\S+) ([WR]) ([DSC]) ([0-9A-Fa-f]{2})$", l)
        if m:
            traces.setdefault(m.group(1), []).append((m.group(2), m.group(3), int(m.group(4), 16)))

    accesses = qemu_accesses(port_trace)
    traced_failures = 0
    for name, entry in marks.items():
        if "BEGIN" not in entry or "END" not in entry:
            print("FAIL %s: begun but not ended" % name)
            traced_failures += 1
            continue
        why = compare(name, entry.get("kind"), traces.get(name, []),
                      region(accesses, entry["BEGIN"] & 0xFF, entry["END"] & 0xFF))
        if why:
            print("FAIL %s (port trace): %s" % (name, why))
            traced_failures += 1
        else:
            passes.append("PASS %s (port trace)" % name)

    if not done:
        print("FAIL: the guest did not finish its case list; its console ends:")
        print("\n".join(lines[-30:]))
    total_failed = len(failures) + traced_failures
    print("kernel tests: %d passed, %d failed%s" % (len(passes), total_failed,
                                                     "" if done else ", guest unfinished"))
    return 0 if done and total_failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
