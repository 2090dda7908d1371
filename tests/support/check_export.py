#!/usr/bin/env python3
"""Compares krel-log export's JSON and CSV with Krel's report of the same run.

  check_export.py template OUT          writes the probe template
  check_export.py check REPORT JSON CSV compares; prints each difference,
                                        exits 1 when there is one

The probe template prints every Total keyword, every Node keyword of every
node, the graphs and the period's dates in a form this script reads back;
the names of the JSON keys are written here once more, apart from the code.
The export's figures are exact: never negative, each total the sum of the
nodes' figures, and the report's value its low 32 bits as a signed number.
"""
import csv
import json
import sys
import time
from datetime import datetime

TOTALS = [
    ("dials", "TotalDials"), ("answers", "TotalAnswers"),
    ("busy_seconds", "TotalBusy"), ("online_seconds", "TotalOnline"),
    ("in_mail", "TotalInMail"), ("in_echo", "TotalInEcho"), ("in_files", "TotalInFiles"),
    ("out_mail", "TotalOutMail"), ("out_echo", "TotalOutEcho"), ("out_files", "TotalOutFiles"),
    ("sent_mail", "TotalSentMail"), ("sent_echo", "TotalSentEcho"),
    ("sent_files", "TotalSentFiles"), ("recv_mail", "TotalRecvMail"),
    ("recv_echo", "TotalRecvEcho"), ("recv_files", "TotalRecvFiles"),
    ("in_elapsed", "TotalInElapsed"), ("out_elapsed", "TotalOutElapsed"),
    ("ins", "TotalIns"), ("outs", "TotalOuts"), ("links", "TotalLinks"),
]
NODE = [
    ("ins", "NodeIns"), ("outs", "NodeOuts"),
    ("in_mail", "NodeInMail"), ("in_echo", "NodeInEcho"), ("in_files", "NodeInFiles"),
    ("out_mail", "NodeOutMail"), ("out_echo", "NodeOutEcho"), ("out_files", "NodeOutFiles"),
    ("sent_mail", "NodeSentMail"), ("sent_echo", "NodeSentEcho"), ("sent_files", "NodeSentFiles"),
    ("recv_mail", "NodeRecvMail"), ("recv_echo", "NodeRecvEcho"), ("recv_files", "NodeRecvFiles"),
    ("in_elapsed", "NodeInElapsed"), ("out_elapsed", "NodeOutElapsed"),
]
SERIES = ["answer", "dial", "terminal", "bbs", "external", "incoming", "outgoing"]
STACK = ["external", "terminal", "bbs", "answer", "dial", "incoming", "outgoing"]
BUSY_CHARS = "\xDB\xDB\xDB\xB2\xB2\xB1\xB0"
MARKS = {"none": " ", "first": "\xDD", "last": "\xDE", "full": "\xDB", "crash": "X"}
SHADES = [" ", "\xB0", "\xB1", "\xB2", "\xDB"]
TICK = "\xB3"
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def write_template(path):
    lines = ["T %s #%s#" % (key, keyword) for key, keyword in TOTALS]
    lines.append("P #StartDate# #StartTime#|#EndDate# #EndTime#")
    lines.append("B#BusyGraph#")
    lines.append("D #BadGraph#|")
    lines.append("#NodeCycle,*:*/*.*#|" + "|".join("#%s#" % k for _, k in NODE) + "|#NodeGraph#|")
    lines.append("END")
    with open(path, "w", encoding="latin-1") as out:
        out.write("\n".join(lines) + "\n")


def w32(v):
    """A value as the report's 32-bit value tags read it."""
    return (v + 2**31) % 2**32 - 2**31


class Checker:
    def __init__(self):
        self.faults = []

    def same(self, what, got, expected):
        if got != expected:
            self.faults.append("%s: export %r, report %r" % (what, got, expected))


def drawn_columns(data, row):
    """Slot of each graph column, as the report draws the window."""
    per_hour = data["window"]["slots_per_hour"]
    start_hour = int(data["window"]["start"][:2])
    return [(i + start_hour * per_hour) % (24 * per_hour) for i in range(len(row))]


def slot_row(data, cells, row):
    slots = drawn_columns(data, row)
    per_hour = data["window"]["slots_per_hour"]
    out = ""
    for i, slot in enumerate(slots):
        c = cells[slot]
        out += TICK if i % per_hour == 0 and c == " " else c
    return out


def busy_rows(data, columns):
    rows = []
    for r in range(11):
        threshold = 96 - 9 * r
        row = ""
        for slot in columns:
            total, cell = 0, ("\xC4" if r == 5 else " ")
            for k, name in enumerate(STACK):
                total += data["series"][name][slot]
                if total >= threshold:
                    cell = BUSY_CHARS[k]
                    break
            row += cell
        rows.append(row)
    return rows


def check_period(c, key, text, bound):
    # The report's date and time of day, and the offset of the same zone.
    moment = datetime.fromisoformat(bound)
    local = time.localtime(moment.timestamp())
    c.same(key + " offset", int(moment.utcoffset().total_seconds()), local.tm_gmtoff)
    c.same(key, "%d %s %d %02d:%02d" % (moment.day, MONTHS[moment.month - 1], moment.year,
                                          moment.hour, moment.minute), text)


def check(report_path, json_path, csv_path):
    with open(report_path, encoding="latin-1") as f:
        report = f.read().split("\n")
    with open(json_path, encoding="utf-8") as f:
        data = json.load(f)
    c = Checker()
    c.same("keys", list(data), ["schema", "generator", "period", "window", "totals", "series",
                                "bad_answers", "nodes", "messages"])
    c.same("schema", data["schema"], 1)
    c.same("totals keys", list(data["totals"]), [key for key, _ in TOTALS])
    slots = 24 * data["window"]["slots_per_hour"]
    c.same("series keys", list(data["series"]), SERIES)
    for name in SERIES:
        c.same("series %s length" % name, len(data["series"][name]), slots)
    c.same("bad_answers length", len(data["bad_answers"]), slots)
    c.same("messages", data["messages"], [])

    line = iter(range(len(report)))
    i = next(line)
    for key, _ in TOTALS:
        c.same("total " + key, w32(data["totals"][key]), int(report[i].split(" ")[2]))
        if data["totals"][key] < 0:
            c.faults.append("total %s is negative: %d" % (key, data["totals"][key]))
        i = next(line)
    start, end = report[i][2:].split("|")
    check_period(c, "period start", start, data["period"]["start"])
    check_period(c, "period end", end, data["period"]["end"])
    i = next(line)
    graph = [report[i][1:]] + report[i + 1:i + 11]
    columns = drawn_columns(data, graph[0][16:])
    expected_rows = busy_rows(data, columns)
    for r in range(11):
        c.same("busy graph row %d" % r, expected_rows[r], graph[r][16:])
    i += 11
    bad = report[i][2:report[i].index("|")]
    c.same("bad answers", slot_row(data, [SHADES[v] for v in data["bad_answers"]], bad), bad)
    i += 1
    nodes = data["nodes"]
    for n, node in enumerate(nodes):
        cells = report[i + n].split("|")
        where = "node %d" % n
        c.same(where + " address", node["address"], cells[0].strip())
        parts = "%d:%d/%d.%d" % (node["zone"], node["net"], node["node"], node["point"])
        c.same(where + " parts", parts, cells[0].strip())
        c.same(where + " keys", list(node), ["address", "zone", "net", "node", "point"] +
               [key for key, _ in NODE] + ["timeline"])
        for k, (key, _) in enumerate(NODE):
            c.same(where + " " + key, w32(node[key]), int(cells[1 + k]))
            if node[key] < 0:
                c.faults.append("%s %s is negative: %d" % (where, key, node[key]))
        c.same(where + " timeline length", len(node["timeline"]), slots)
        drawn = cells[1 + len(NODE)]
        c.same(where + " timeline",
               slot_row(data, [MARKS[m] for m in node["timeline"]], drawn), drawn)
    c.same("end of the node lines", report[i + len(nodes)], "END")
    for key, _ in NODE:
        c.same("total %s, the sum of the nodes" % key, data["totals"][key],
               sum(node[key] for node in nodes))

    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = ["address", "zone", "net", "node", "point"] + [key for key, _ in NODE]
    c.same("csv header", rows[0], header)
    c.same("csv rows", len(rows), len(nodes) + 2)
    for n, node in enumerate(nodes):
        c.same("csv row %d" % n, rows[1 + n], [str(node[k]) for k in header])
    total_row = ["*", "", "", "", ""] + [str(data["totals"][key]) for key, _ in NODE]
    c.same("csv totals", rows[-1], total_row)

    for fault in c.faults[:40]:
        print(fault)
    if len(c.faults) > 40:
        print("... %d differences in all" % len(c.faults))
    return 1 if c.faults else 0


if __name__ == "__main__":
    if sys.argv[1] == "template":
        write_template(sys.argv[2])
        sys.exit(0)
    sys.exit(check(sys.argv[2], sys.argv[3], sys.argv[4]))
