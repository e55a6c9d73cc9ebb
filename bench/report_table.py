#!/usr/bin/env python3
"""Prints the table of a benchmark run from Google Benchmark's JSON output:
each case's median CPU time per iteration, the spread of its repetitions, and
its ratio to the floor its label names ("ref=<case>"), measured in the same
run. Cases are listed in the order the program registers them."""

import json
import sys

SCALE_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def aggregates(report, kind):
    return {e["run_name"]: e for e in report["benchmarks"]
            if e.get("run_type") == "aggregate" and e.get("aggregate_name") == kind}


def microseconds(entry):
    return entry["cpu_time"] * SCALE_TO_US[entry["time_unit"]]


def floor_of(entry):
    label = entry.get("label", "")
    return label[len("ref="):] if label.startswith("ref=") else None


def main(path):
    with open(path) as handle:
        report = json.load(handle)
    medians = aggregates(report, "median")
    spreads = aggregates(report, "cv")
    context = report["context"]
    print("%d CPUs at %d MHz, load average %s" % (
        context["num_cpus"], context["mhz_per_cpu"],
        " ".join("%.1f" % load for load in context.get("load_avg", []))))
    print()
    print("| case | median (us) | cv | x floor | floor | notes |")
    print("|---|---:|---:|---:|---|---|")
    order = sorted(medians.values(),
                   key=lambda e: (e["family_index"], e["per_family_instance_index"]))
    for entry in order:
        name = entry["run_name"]
        time = microseconds(entry)
        reference = floor_of(entry)
        if reference is None:
            ratio, floor = "1.00", "(floor)"
        elif reference in medians:
            ratio = time / microseconds(medians[reference])
            ratio, floor = ("%.2f" if ratio >= 0.1 else "%.4f") % ratio, reference
        else:
            ratio, floor = "-", reference + " (not run)"
        spread = spreads.get(name)
        cv = "%.0f%%" % (100 * spread["cpu_time"]) if spread else "-"
        notes = []
        if "rebuilds_per_frame" in entry:
            notes.append("rebuilds/frame %g" % entry["rebuilds_per_frame"])
        print("| %s | %.1f | %s | %s | %s | %s |" % (name, time, cv, ratio, floor,
                                                     ", ".join(notes)))
    failed = {e["run_name"]: e.get("error_message", "") for e in report["benchmarks"]
              if e.get("error_occurred")}
    for name, message in sorted(failed.items()):
        print("| %s | - | - | - | - | skipped: %s |" % (name, message))


if __name__ == "__main__":
    main(sys.argv[1])
