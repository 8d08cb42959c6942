"""Compares the timings of the peers on the corpus: a table for the README
(stdout) and a plot, docs/peers.png."""
import statistics
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    rows, total = {}, None
    for line in Path(path).read_text().splitlines():
        fields = line.split("\t")
        if fields[0] == "total":
            total = float(fields[1])
        else:
            rows[fields[0]] = (float(fields[1]), fields[2] == "1")
    return rows, total


def quantile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))]


def main():
    out_png, machine = sys.argv[1], sys.argv[2]
    peers = [(name, *read(path)) for name, path in
             (arg.split("=", 1) for arg in sys.argv[3:])]
    base_name, base_rows, base_total = peers[0]
    print(f"Corpus: {len(base_rows)} statements, CR LF line ends. {machine}\n")
    print("| engine | median per statement | 10th-90th percentile | whole corpus "
          "| refused | whole corpus vs GetTables |")
    print("| --- | --- | --- | --- | --- | --- |")
    for name, rows, total in peers:
        times = [t for t, _ in rows.values()]
        refused = sum(1 for _, ok in rows.values() if not ok)
        print(f"| {name} | {statistics.median(times) / 1000:.2f} µs "
              f"| {quantile(times, 0.1) / 1000:.2f}-{quantile(times, 0.9) / 1000:.2f} µs "
              f"| {total / 1e6:.3f} ms | {refused} | {total / base_total:.1f} x |")
    print()
    for name, rows, _ in peers[1:]:
        ratios = [rows[f][0] / base_rows[f][0] for f in base_rows if f in rows]
        print(f"{name} / {base_name} per statement: median {statistics.median(ratios):.1f} x, "
              f"min {min(ratios):.1f} x, max {max(ratios):.1f} x")

    order = sorted(base_rows, key=lambda f: peers[1][1].get(f, (0,))[0])
    fig, ax = plt.subplots(figsize=(9, 5))
    for name, rows, _ in peers:
        ax.plot(range(len(order)), [rows[f][0] / 1000 for f in order],
                marker=".", linestyle="none", label=name)
    ax.set_yscale("log")
    ax.set_xlabel("statement of the corpus (ordered by the PostgreSQL parser's time)")
    ax.set_ylabel("time per statement (µs, log scale)")
    ax.set_title(f"Table list of each corpus statement\n{machine}", fontsize=10)
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.14), ncol=len(peers),
              fontsize=9, frameon=False)
    fig.tight_layout()
    fig.savefig(out_png, dpi=100)


if __name__ == "__main__":
    main()
