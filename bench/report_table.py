#!/usr/bin/env python3
"""Prints the table of a benchmark run: each case's median CPU time per
iteration and its ratio to the floor it names in its label ("ref=<case>"),
measured in the same run. Reads Google Benchmark's JSON output."""

import json
import sys


def medians(report):
    rows = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type") != "aggregate" or entry.get("aggregate_name") != "median":
            continue
        rows[entry["run_name"]] = entry
    return rows


def microseconds(entry):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[entry["time_unit"]]
    return entry["cpu_time"] * scale


def floor_of(entry):
    label = entry.get("label", "")
    return label[len("ref="):] if label.startswith("ref=") else None


def main(path):
    with open(path) as handle:
        report = json.load(handle)
    rows = medians(report)
    order = [e["run_name"] for e in report["benchmarks"] if e["run_name"] in rows]
    seen = set()
    print("| case | median (us) | x floor | floor | notes |")
    print("|---|---:|---:|---|---|")
    for name in order:
        if name in seen:
            continue
        seen.add(name)
        entry = rows[name]
        time = microseconds(entry)
        reference = floor_of(entry)
        if reference is None:
            ratio, floor = "1.00", "(floor)"
        elif reference in rows:
            ratio, floor = "%.2f" % (time / microseconds(rows[reference])), reference
        else:
            ratio, floor = "-", reference + " (not run)"
        notes = []
        if "rebuilds_per_frame" in entry:
            notes.append("rebuilds/frame %g" % entry["rebuilds_per_frame"])
        if entry.get("error_occurred"):
            notes.append("error: " + entry.get("error_message", ""))
        print("| %s | %.1f | %s | %s | %s |" % (name, time, ratio, floor, ", ".join(notes)))
    skipped = [e["name"] for e in report["benchmarks"] if e.get("error_occurred")]
    for name in sorted(set(skipped)):
        print("skipped %s: %s" % (name, next(e["error_message"] for e in report["benchmarks"]
                                             if e["name"] == name)), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1])
