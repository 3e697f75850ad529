#!/usr/bin/python3
"""What each terminal of an --ask run answered, and the environment it gave its program.

    answers.py SETDIR    (a directory RUN/SETTINGS-SIZE of terminal-matrix.sh --ask)
        Prints a Markdown table: each question's answer as the bytes came (ESC as \\e,
        BEL as \\a), "none" when only the cursor report came back, and the variables the
        terminal set that the run's own environment lacked.
    answers.py for-record TERMDIR ANSWERS ENV
        From one terminal's --ask run, what record.py needs to play that terminal: its
        answers (ANSWERS, lines "question<TAB>answer") and its environment (ENV, lines
        NAME=VALUE: TERM, COLORTERM and the variables it added).
"""

import os
import re
import sys

QUESTIONS = ["XTVERSION", "DA2", "DA1", "OSC 12 ?", "OSC 12 set, ?", "OSC 112, ?", "XTVERSION 0, DA2 0"]
# What the driver itself puts in the environment, and what every shell adds.
BASE = {"HOME", "DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
        "XDG_RUNTIME_DIR", "SCREENDIR", "LANG", "LC_ALL", "PATH", "PWD", "OLDPWD", "SHLVL",
        "_", "VARMOTIS_MATRIX_TAG", "DBUS_SESSION_BUS_ADDRESS", "LIBGL_ALWAYS_SOFTWARE",
        "TERM", "COLORTERM",
        "SHELL", "USER", "LOGNAME", "MAIL"}
CPR = re.compile(rb"\x1b\[\d+;\d+R")


def shown(data):
    out = []
    for b in data:
        if b == 0x1b:
            out.append("\\e")
        elif b == 0x07:
            out.append("\\a")
        elif b < 0x20 or b == 0x7f:
            out.append("\\x%02x" % b)
        elif b == ord("|"):
            out.append("\\|")
        else:
            out.append(chr(b))
    return "".join(out)


def answers(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n")
    result = []
    for part in parts[:len(QUESTIONS)]:
        fence = CPR.search(part)
        answer = part[:fence.start()] if fence else part
        result.append(("`%s`" % shown(answer) if answer else "none") + ("" if fence else " (no cursor report)"))
    return result


def environment(path):
    added = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition("=")
            if name and name not in BASE and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
                added.append("%s=%s" % (name, value[:40]))
    return added


def escaped(data):
    return data.replace(b"\x1b", b"\\e").replace(b"\x07", b"\\a").decode("utf-8", "replace")


def for_record(d, answers_out, env_out):
    with open(os.path.join(d, "answers.raw"), "rb") as f:
        parts = f.read().split(b"\n")
    questions = [b"\x1b[>q", b"\x1b[>c", b"\x1b[c", b"\x1b]12;?\x07"]
    with open(answers_out, "w", encoding="utf-8") as out:
        for question, part in zip(questions, parts):
            fence = CPR.search(part)
            answer = part[:fence.start()] if fence else b""
            if answer:
                out.write("%s\t%s\n" % (escaped(question), escaped(answer)))
    with open(os.path.join(d, "environment"), encoding="utf-8", errors="replace") as f, \
            open(env_out, "w", encoding="utf-8") as out:
        for line in f:
            name, _, value = line.rstrip("\n").partition("=")
            if name in ("TERM", "COLORTERM") or (name not in BASE and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name)):
                out.write("%s=%s\n" % (name, value))


def main():
    if sys.argv[1] == "for-record":
        for_record(*sys.argv[2:5])
        return
    setdir = sys.argv[1]
    print("| Terminal | TERM | " + " | ".join(QUESTIONS) + " | Environment added |")
    print("|---" * (len(QUESTIONS) + 3) + "|")
    for name in sorted(os.listdir(setdir)):
        d = os.path.join(setdir, name)
        if not os.path.exists(os.path.join(d, "answers.raw")):
            continue
        term = ""
        with open(os.path.join(d, "environment"), encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("TERM="):
                    term = line.strip()[5:]
        print("| %s | %s | %s | %s |" % (name, term, " | ".join(answers(os.path.join(d, "answers.raw"))),
                                         ", ".join(environment(os.path.join(d, "environment"))) or "–"))


if __name__ == "__main__":
    main()
