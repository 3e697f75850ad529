#!/usr/bin/python3
"""Records the program's exact output, stage by stage, on a pseudo-terminal.

    record.py OUTDIR COLS ROWS [--answers FILE] [--env NAME=VALUE]... [--env-file FILE]
              [--without-override] -- PROGRAM [ARG...]

Takes the program through the choreography (choreography beside this file), answering
its questions to the terminal as the terminal in FILE does (lines "query<TAB>answer",
both with \\e escapes; the cursor report is always answered from the screen), and at
each shot writes what it sent since the last one to OUTDIR/NN-STAGE.bin and the screen
the bytes leave (pyte's model: each cell's text and colours, and the cursor) to
OUTDIR/NN-STAGE.json. A wait ends once the output has been quiet for a second
(the last once the program has exited). --env-file sets the environment from FILE's
NAME=VALUE lines (after a clean one: PATH, HOME, LANG); --without-override writes the
bytes less every LEFT-TO-RIGHT OVERRIDE, to see a terminal without it.
"""

import json
import os
import re
import pty
import select
import struct
import sys
import termios
import time
import fcntl
import unicodedata

import pyte
from wcwidth import wcwidth

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = {"space": b" ", "Return": b"\r", "Escape": b"\x1b"}


def choreography():
    steps = []
    with open(os.path.join(HERE, "choreography"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                verb, _, arg = line.partition(" ")
                steps.append((verb, arg.strip()))
    return steps


def unescape(text):
    return text.replace("\\e", "\x1b").replace("\\a", "\x07").encode("utf-8")


class Screen(pyte.Screen):
    """pyte's screen as xterm has it: a character of no width that does not combine (the
    LEFT-TO-RIGHT OVERRIDE) changes no cell (pyte would drop the rest of the run), the
    region scrolls by SU and SD, the lines that come in erased in the current colours, and
    the cursor moved up or down stops at the region's edge only from inside it (pyte stops
    it there from outside too, and puts a cursor below the region back into it)."""

    def cursor_down(self, count=None):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        limit = bottom if self.cursor.y <= bottom else self.lines - 1
        self.cursor.y = min(self.cursor.y + (count or 1), limit)

    def cursor_up(self, count=None):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        limit = top if self.cursor.y >= top else 0
        self.cursor.y = max(self.cursor.y - (count or 1), limit)

    def draw(self, data):
        super().draw("".join(c for c in data if wcwidth(c) != 0 or unicodedata.combining(c)))

    def scroll_up(self, count=None, **_):
        self._scroll(count or 1, 1)

    def scroll_down(self, count=None, **_):
        self._scroll(count or 1, -1)

    def _scroll(self, count, step):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        span = list(range(top, bottom + 1))
        lines = [self.buffer[y].copy() for y in span]
        blank = self.cursor.attrs._replace(data=" ")
        for i, y in enumerate(span):
            j = i + count * step
            self.buffer[y].clear()
            if 0 <= j < len(lines):
                self.buffer[y].update(lines[j])
            else:
                self.buffer[y].update({x: blank for x in range(self.columns)})
        self.dirty.update(span)


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, S="scroll_up", T="scroll_down")


# Sequences pyte does not parse and would partly draw as text: those with an intermediate
# (CSI 1 SP k, DECRQM) and the questions with ">" (XTVERSION, secondary DA).
UNPARSED = re.compile(rb"\x1b\[[0-9;?]*[ $][@-~]|\x1b\[>[0-9;]*[@-~]")


def model(screen):
    rows = []
    for y in range(screen.lines):
        line = screen.buffer[y]
        rows.append([[line[x].data, line[x].fg, line[x].bg, line[x].reverse]
                     for x in range(screen.columns)])
    return {"columns": screen.columns, "lines": screen.lines,
            "cursor": [screen.cursor.y, screen.cursor.x], "cursor_hidden": screen.cursor.hidden,
            "cells": rows}


def main():
    args = sys.argv[1:]
    out, cols, rows = args[0], int(args[1]), int(args[2])
    args = args[3:]
    answers = []
    env = dict(os.environ)
    strip = False
    while args and args[0] != "--":
        if args[0] == "--answers":
            with open(args[1], encoding="utf-8") as f:
                for line in f:
                    if "\t" in line:
                        q, a = line.rstrip("\n").split("\t", 1)
                        answers.append((unescape(q), unescape(a)))
            args = args[2:]
        elif args[0] == "--env-file":
            env = {k: os.environ[k] for k in ("PATH", "HOME") if k in os.environ}
            env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
            with open(args[1], encoding="utf-8") as f:
                for line in f:
                    name, _, value = line.rstrip("\n").partition("=")
                    if name:
                        env[name] = value
            args = args[2:]
        elif args[0] == "--without-override":
            strip = True
            args = args[1:]
        elif args[0] == "--env":
            name, _, value = args[1].partition("=")
            if value:
                env[name] = value
            else:
                env.pop(name, None)
            args = args[2:]
        else:
            sys.exit("record.py: unknown option " + args[0])
    command = args[1:]
    os.makedirs(out, exist_ok=True)

    pid, master = pty.fork()
    if pid == 0:
        os.execvpe(command[0], command, env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    screen = Screen(cols, rows)
    stream = Stream(screen)
    replies = []
    screen.write_process_input = lambda text: replies.append(text.encode("utf-8"))
    pending = b""  # bytes not yet fed to the model: a question may be cut in two
    stage = bytearray()
    last_output = time.monotonic()
    exited = False

    def feed(data):
        nonlocal pending
        pending += data
        while True:
            hits = [(pending.find(q), q, a) for q, a in answers if q in pending]
            hits += [(pending.find(b"\x1b[6n"), b"\x1b[6n", None)] if b"\x1b[6n" in pending else []
            if not hits:
                break
            at, q, a = min(hits)
            stream.feed(UNPARSED.sub(b"", pending[:at]))
            if a is None:  # the cursor report, from the model's cursor
                os.write(master, b"\x1b[%d;%dR" % (screen.cursor.y + 1, screen.cursor.x + 1))
            else:
                os.write(master, a)
            pending = pending[at + len(q):]
        # Keep a tail that may be the start of a question.
        cut = pending.rfind(b"\x1b")
        keep = pending[cut:] if cut >= 0 and len(pending) - cut < 8 else b""
        stream.feed(UNPARSED.sub(b"", pending[:len(pending) - len(keep)]))
        pending = keep
        replies.clear()  # pyte's own answers (device attributes) are not the terminal's

    def pump(seconds):
        nonlocal last_output, exited
        until = time.monotonic() + seconds
        while not exited:
            left = until - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([master], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                exited = True
                return
            stage.extend(data)
            last_output = time.monotonic()
            feed(data)

    def wait_quiet(limit=20.0):
        start = time.monotonic()
        while not exited and time.monotonic() - start < limit:
            pump(0.1)
            if time.monotonic() - last_output >= 1.0 and time.monotonic() - start >= 1.0:
                return

    number = 0
    for verb, arg in choreography():
        if verb == "wait":
            wait_quiet()
        elif verb == "key":
            os.write(master, KEYS.get(arg, arg.encode()))
        elif verb == "type":
            for ch in arg:
                os.write(master, ch.encode())
                pump(0.12)
        elif verb == "shot":
            stream.feed(UNPARSED.sub(b"", pending))
            pending = b""
            name = "%02d-%s" % (number, arg)
            with open(os.path.join(out, name + ".bin"), "wb") as f:
                f.write(bytes(stage).replace(b"\xe2\x80\xad", b"") if strip else stage)
            with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
                json.dump(model(screen), f)
            stage.clear()
            number += 1
    pump(2.0)
    _, status = os.waitpid(pid, 0)
    print("exit %d, %d stages" % (os.waitstatus_to_exitcode(status), number))


if __name__ == "__main__":
    main()
