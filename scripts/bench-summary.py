#!/usr/bin/env python3
"""Folds the tables of several runs of one benchmark program into one table.

Usage: bench-summary.py RUN_OUTPUT...     (each file: one run's tables, as the program prints them)

The runs print the same lines with other numbers. Each figure of the result is the median of the
runs' figures and, in parentheses, the least and the greatest of them: a cell "m (a–b)" of a run
(the median of its repetitions with their spread) counts with its median m, a plain number with
itself. A figure that is the same in every run (a count, a label) is kept as it is. A line whose
words differ between the runs (a contender timed in one run and not in another) is shown from
the first run, marked.
"""
import re
import statistics
import sys

# "12.34 (12.00–13.10)" or a lone number; the spread's dash is an en dash.
FIGURE = re.compile(r"(-?\d+(?:\.\d+)?(?:e[-+]\d+)?)(?: \((-?\d+(?:\.\d+)?)–(-?\d+(?:\.\d+)?)\))?")


def decimals(number):
    return len(number.split(".")[1]) if "." in number and "e" not in number else 0


def fold(figures):
    """One figure from the runs' (text, median) pairs."""
    texts = [text for text, _ in figures]
    if all(text == texts[0] for text in texts) and " (" not in texts[0]:
        return texts[0]
    values = [value for _, value in figures]
    places = decimals(texts[0].split(" ")[0])
    median = statistics.median(values)
    return f"{median:.{places}f} ({min(values):.{places}f}–{max(values):.{places}f})"


def fold_line(lines):
    skeletons = [FIGURE.sub("#", line) for line in lines]
    if any(skeleton != skeletons[0] for skeleton in skeletons):
        return lines[0] + "  *(this line differs between the runs; the first run's)*"
    matches = [list(FIGURE.finditer(line)) for line in lines]
    pieces, position = [], 0
    for index, first in enumerate(matches[0]):
        pieces.append(lines[0][position:first.start()])
        figures = [(m[index].group(0), float(m[index].group(1))) for m in matches]
        # Exponent-form figures (errors) and counts come out of arithmetic, not timing: the same
        # in every run, or the first run's.
        if "e" in first.group(1):
            pieces.append(first.group(0))
        else:
            pieces.append(fold(figures))
        position = first.end()
    pieces.append(lines[0][position:])
    return "".join(pieces)


def main(paths):
    runs = [open(path, encoding="utf-8").read().splitlines() for path in paths]
    if any(len(run) != len(runs[0]) for run in runs):
        sys.exit("bench-summary: the runs printed different numbers of lines")
    count = len(runs)
    for lines in zip(*runs):
        line = lines[0]
        if line.startswith("###"):
            line = re.sub(r"median \(min–max\) of \d+ (repetitions|interleaved starts)",
                          f"median (min–max) of {count} runs, each the median of its \\1", line)
            print(line)
            continue
        print(fold_line(list(lines)))


if __name__ == "__main__":
    main(sys.argv[1:])
