#!/usr/bin/python3
"""Runs bench/scaling_bench and prints, as a Markdown table, how far the machine and
`ravost batch` scale from one core to all.

    bench/scaling_report.py build/bench/scaling_bench [repetitions, default 5]

Share of linear: the time on one core over (cores x the time on all), for the same total
work (a kernel's T threads do T times the work of one, so there it is the time of one
thread over that of T). "cpu growth": the cpu seconds on all cores over those on one, for
the same work. "others": the cores that the rest of the machine kept busy meanwhile (its
cpu seconds over the wall time); "of the free cores": the share of linear scaling over the
cores the others left. "steal": the vCPUs' worth of time the host did not run them. The
figures are medians over the repetitions, which run interleaved in random order.
"""
import json
import os
import statistics
import subprocess
import sys


def main():
    program = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    out = subprocess.run(
        [program, f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    data = json.loads(out)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"].split("/iterations")[0]
        runs.setdefault(name, []).append(b)
    cores = max(int(n.split("/")[1]) for n in runs if n.startswith("BM_Throughput/"))

    def med(name, key):
        return statistics.median(r[key] / 1000.0 if key == "real_time" else r[key] for r in runs[name])

    def rng(name, key):
        v = [r[key] / 1000.0 if key == "real_time" else r[key] for r in runs[name]]
        return min(v), max(v)

    def busy(name, key):  # cores busy meanwhile, median of the runs
        return statistics.median(r[key] / (r["real_time"] / 1000.0) for r in runs[name])

    loads = [r["load"] for rs in runs.values() for r in rs]
    print(f"{repetitions} repetitions, {cores} cores, load {min(loads):.1f}-{max(loads):.1f} "
          f"({data['context']['date']})\n")
    print("| What | one core: wall (min-max) | all cores: wall (min-max) | share of linear | cpu growth "
          "| others, steal (cores) | of the free cores |")
    print("|---|---|---|---|---|---|---|")
    # (label, one core, all cores, the work on all cores over that on one)
    pairs = [("memory-free throughput kernel", "BM_Throughput/1", f"BM_Throughput/{cores}", cores),
             ("the same, an equal share a thread", "BM_ThroughputFixed/1", f"BM_ThroughputFixed/{cores}", cores),
             ("latency-bound chain", "BM_Latency/1", f"BM_Latency/{cores}", cores),
             ("memory copy, 256 KiB a unit", "BM_Memory/1", f"BM_Memory/{cores}", cores),
             ("the batch's case handler alone, 1,000 lines in cache", "BM_Cases/1", f"BM_Cases/{cores}", cores),
             ("`ravost batch`, 1,000,000 cases", "BM_BatchOneCore", "BM_BatchAllCores", 1),
             (f"{cores} processes `ravost batch -j 1`, a slice each", "BM_BatchOneCore", "BM_BatchSlices", 1)]
    for label, one, many, work in pairs:
        if one not in runs or many not in runs:
            continue
        t1, tn = med(one, "real_time"), med(many, "real_time")
        (a1, b1), (an, bn) = rng(one, "real_time"), rng(many, "real_time")
        share = work * t1 / (cores * tn)
        growth = med(many, "cpu_s") / (work * med(one, "cpu_s"))
        others = busy(many, "others_s")
        free = max(1.0, cores - others)
        print(f"| {label} | {t1:.3f} s ({a1:.3f}-{b1:.3f}) | {tn:.3f} s ({an:.3f}-{bn:.3f}) | {100 * share:.0f} % "
              f"| {growth:.2f} | {others:.1f}, {busy(many, 'steal_s'):.1f} | {100 * share * cores / free:.0f} % |")
    def share(one, many, work):
        return work * med(one, "real_time") / (cores * med(many, "real_time"))
    if all(k in runs for k in ("BM_BatchOneCore", "BM_BatchAllCores", "BM_Throughput/1", "BM_Cases/1")):
        batch = share("BM_BatchOneCore", "BM_BatchAllCores", 1)
        kernel = share("BM_Throughput/1", f"BM_Throughput/{cores}", cores)
        cases = share("BM_Cases/1", f"BM_Cases/{cores}", cores)
        print(f"\nThe batch's share of linear over the throughput kernel's: {batch / kernel:.2f}; "
              f"over its own case handler's: {batch / cases:.2f}.")
    if f"BM_BatchToFile/{cores}" in runs:
        print(f"\nTo a new file (570 MB): one core {med('BM_BatchToFile/1', 'real_time'):.3f} s wall "
              f"({med('BM_BatchToFile/1', 'cpu_s'):.2f} s cpu), all cores {med(f'BM_BatchToFile/{cores}', 'real_time'):.3f} s "
              f"({rng(f'BM_BatchToFile/{cores}', 'real_time')[0]:.3f}-{rng(f'BM_BatchToFile/{cores}', 'real_time')[1]:.3f}; "
              f"{med(f'BM_BatchToFile/{cores}', 'cpu_s'):.2f} s cpu).")
    if "BM_BatchOneSlice" in runs:
        print(f"\nOne slice alone: {med('BM_BatchOneSlice', 'real_time'):.3f} s wall, "
              f"{med('BM_BatchOneSlice', 'cpu_s'):.3f} s cpu.")
    print("\nRun by run (repetition i of each, in the order the repetitions ran):\n")
    print("| rep | load | kernel 1 / all, s | batch 1 / all / slices, s | others on all cores (kernel, batch, slices) |")
    print("|---|---|---|---|---|")
    for i in range(repetitions):
        try:
            k1, kn = runs["BM_Throughput/1"][i], runs[f"BM_Throughput/{cores}"][i]
            b1, bn, bs = runs["BM_BatchOneCore"][i], runs["BM_BatchAllCores"][i], runs["BM_BatchSlices"][i]
        except (KeyError, IndexError):
            continue
        w = lambda r: r["real_time"] / 1000.0
        o = lambda r: r["others_s"] / w(r)
        print(f"| {i} | {k1['load']:.1f} | {w(k1):.3f} / {w(kn):.3f} | {w(b1):.3f} / {w(bn):.3f} / {w(bs):.3f} "
              f"| {o(kn):.1f}, {o(bn):.1f}, {o(bs):.1f} |")


if __name__ == "__main__":
    main()
