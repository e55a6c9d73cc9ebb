#!/usr/bin/env python3
"""Prints the table of a benchmark run from Google Benchmark's JSON output:
each case's median CPU time per iteration, the spread of its repetitions, the
way of composing it times and checked ("way=<word>" in its label), the runtime
calls of one of its frames, and its ratio to the floor its label names
("ref=<case>"), measured in the same run. A case whose time is the software
device's work rather than the plug-in's ("figure=calls") has no floor: its
calls are the figure. Cases are listed in the order the program registers them; the
targets follow the table."""

import json
import statistics
import sys

SCALE_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def aggregates(report, kind):
    return {e["run_name"]: e for e in report["benchmarks"]
            if e.get("run_type") == "aggregate" and e.get("aggregate_name") == kind}


def microseconds(entry):
    return entry["cpu_time"] * SCALE_TO_US[entry["time_unit"]]


def label_fields(entry):
    """The label's "key=value" words: "way=in-place ref=memcpy/1920x1080"."""
    return dict(word.split("=", 1) for word in entry.get("label", "").split() if "=" in word)


def ratio_text(ratio):
    return ("%.2f" if ratio >= 0.1 else "%.4f") % ratio


def print_table(medians, spreads, order):
    print("| case | way | median (us) | cv | x floor | floor | calls/frame | notes |")
    print("|---|---|---:|---:|---:|---|---:|---|")
    for entry in order:
        name = entry["run_name"]
        fields = label_fields(entry)
        time = microseconds(entry)
        way = fields.get("way", "-")
        reference = fields.get("ref")
        if fields.get("figure") == "calls":
            ratio, floor = "-", "none: the software device's time"
        elif reference is None and way != "-":
            ratio, floor = "-", "-"
        elif reference is None:
            ratio, floor = "1.00", "(floor)"
        elif reference in medians:
            ratio, floor = ratio_text(time / microseconds(medians[reference])), reference
        else:
            ratio, floor = "-", reference + " (not run)"
        spread = spreads.get(name)
        cv = "%.0f%%" % (100 * spread["cpu_time"]) if spread else "-"
        calls = "%g" % entry["calls_per_frame"] if "calls_per_frame" in entry else ""
        notes = []
        if "rebuilds_per_frame" in entry:
            notes.append("rebuilds/frame %g" % entry["rebuilds_per_frame"])
        print("| %s | %s | %.1f | %s | %s | %s | %s | %s |" % (
            name, way, time, cv, ratio, floor, calls, ", ".join(notes)))


def x_memcpy(medians, name, size):
    floor = medians.get("memcpy/" + size)
    entry = medians.get(name)
    if floor is None or entry is None:
        return None
    return microseconds(entry) / microseconds(floor)


def print_targets(medians, failed):
    """The targets the software host's figures are held to."""
    verdict = {True: "met", False: "MISSED"}
    # The processor's way at 3840 x 2160: the median of its cases (both
    # kinds of surface, every band set) at most memcpy, ahead of both peers.
    size = "3840x2160"
    prefix = "compose_refused/%s/under_lock/" % size
    ratios = [x_memcpy(medians, name, size) for name in medians if name.startswith(prefix)]
    ratios = [r for r in ratios if r is not None]
    if ratios:
        middle = statistics.median(ratios)
        peers = {peer: x_memcpy(medians, "peer_%s/%s" % (peer, size), size)
                 for peer in ("ffmpeg", "libyuv")}
        ok = middle <= 1.0 and all(r is None or middle < r for r in peers.values())
        print("target under-lock %s: median of %d cases %.2f x memcpy (at most 1.00), "
              "FFmpeg %s x, libyuv %s x (ahead of both): %s" % (
                  size, len(ratios), middle,
                  *("%.2f" % r if r is not None else "not run" for r in peers.values()),
                  verdict[ok]))
    # In place at 1920 x 1080, with and without bands: each at most 1.15 x.
    size = "1920x1080"
    prefix = "compose/%s/" % size
    for name in sorted(n for n in medians if n.startswith(prefix)):
        ratio = x_memcpy(medians, name, size)
        if ratio is not None:
            print("target %s: %.2f x memcpy (at most 1.15): %s" % (name, ratio,
                                                                 verdict[ratio <= 1.15]))
    wrong = [name for name, message in failed.items() if "took the way" in message]
    print("target no case whose way differs from its name: %s" % (
        verdict[not wrong] + ("" if not wrong else " (" + ", ".join(sorted(wrong)) + ")")))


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
    order = sorted(medians.values(),
                   key=lambda e: (e["family_index"], e["per_family_instance_index"]))
    print_table(medians, spreads, order)
    failed = {e["run_name"]: e.get("error_message", "") for e in report["benchmarks"]
              if e.get("error_occurred")}
    for name, message in sorted(failed.items()):
        print("| %s | - | - | - | - | - | - | skipped: %s |" % (name, message))
    print()
    print_targets(medians, failed)


if __name__ == "__main__":
    main(sys.argv[1])
