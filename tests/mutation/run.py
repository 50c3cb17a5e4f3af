#!/usr/bin/env python3
"""Puts each fault of mutants.txt into the code, builds the targets it names, runs the
tests it names, and reports which faults the tests caught (killed) and which they did not
(survived), with the kill rate. Run by hand, not by ./test:

    tests/mutation/run.py [--build-dir build-test] [--only ID,...] [--jobs 6]

The build directory must be configured (./test does that). Every file is put back as it
was after each fault, also when the run is interrupted.
"""
import argparse
import os
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def read_mutants(path):
    mutants, block = [], {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n") + [""]:
            if line.startswith("#"):
                continue
            if not line.strip():
                if block:
                    mutants.append(block)
                    block = {}
                continue
            key, _, value = line.partition(":")
            value = value[1:] if value.startswith(" ") else value
            block[key.strip()] = value.replace("<NL>", "\n")
    return mutants


def run(command, log):
    with open(log, "a", encoding="utf-8") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        return subprocess.call(command, cwd=TOP, stdout=out, stderr=subprocess.STDOUT)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build-test")
    parser.add_argument("--mutants", default=os.path.join(TOP, "tests/mutation/mutants.txt"))
    parser.add_argument("--only", default="")
    parser.add_argument("--jobs", default="6")
    parser.add_argument("--log", default="/tmp/cantaro-mutation.log")
    args = parser.parse_args()
    build = os.path.join(TOP, args.build_dir)
    mutants = read_mutants(args.mutants)
    if args.only:
        wanted = set(args.only.split(","))
        mutants = [m for m in mutants if m["id"] in wanted]
    open(args.log, "w").close()
    results = []
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               LSAN_OPTIONS="suppressions=" + os.path.join(TOP, "tests/lsan.supp"))
    for m in mutants:
        path = os.path.join(TOP, m["file"])
        with open(path, encoding="utf-8") as f:
            original = f.read()
        if original.count(m["find"]) != 1:
            results.append((m["id"], "not applied (the text is not there once)"))
            print(f"{m['id']}: not applied", flush=True)
            continue
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original.replace(m["find"], m["replace"]))
            targets = m["build"].split()
            if run(["cmake", "--build", build, "-j", args.jobs, "--target", *targets], args.log) != 0:
                verdict = "does not build"
            else:
                with open(args.log, "a", encoding="utf-8") as out:
                    code = subprocess.call(
                        ["ctest", "--test-dir", build, "-j", args.jobs, "--timeout", "300",
                         "-R", m["tests"], "-LE", "powerloss_long", "--no-tests=error"],
                        cwd=TOP, stdout=out, stderr=subprocess.STDOUT, env=env)
                verdict = "killed" if code != 0 else "SURVIVED"
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
        results.append((m["id"], verdict))
        print(f"{m['id']}: {verdict}", flush=True)
    # Put the build back as the code stands.
    built = sorted({t for m in mutants for t in m["build"].split()})
    if built:
        run(["cmake", "--build", build, "-j", args.jobs, "--target", *built], args.log)
    counted = [r for r in results if r[1] in ("killed", "SURVIVED")]
    killed = sum(1 for r in counted if r[1] == "killed")
    print()
    for name, verdict in results:
        print(f"  {verdict:40} {name}")
    if counted:
        print(f"\n{killed} of {len(counted)} mutants killed ({100 * killed // len(counted)} %); "
              f"log in {args.log}")
    return 0 if killed == len(counted) else 1


if __name__ == "__main__":
    sys.exit(main())
