#!/usr/bin/env python3
"""Compares krel-log export's JSON and CSV with Krel's report of the same run.

  check_export.py template OUT          writes the probe template
  check_export.py check REPORT JSON CSV [DAYS_CSV NO_TOTALS_CSV OPENMETRICS]
                                        compares; prints each difference,
                                        exits 1 when there is one
  check_export.py exports JSON CSV DAYS_CSV NO_TOTALS_CSV OPENMETRICS WINDOWS
                                        the same without a report
  check_export.py schema JSON...        validates each JSON against
                                        docs/export.schema.json

Every JSON is validated against docs/export.schema.json (Python's
jsonschema). The days (one per work window, in order) must add up to the
totals; the CSV of the days, the CSV without its totals row and the
OpenMetrics text must hold the JSON's figures.

The probe template prints every Total keyword, every Node keyword of every
node, the graphs and the period's dates in a form this script reads back;
the names of the JSON keys are written here once more, apart from the code.
The export's figures are exact: never negative, each total the sum of the
nodes' figures, and the report's value its low 32 bits as a signed number.
"""
import csv
import json
import os
import re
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


SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                      "export.schema.json")
DAY_KEYS = [key for key, _ in TOTALS if key != "links"] + ["crash_marks", "bad_answers"]


# jsonschema takes about 0.7 ms a node: of a longer node list every k-th
# node is validated (the first and the last among them), so that an export
# of 16,000 nodes takes a second rather than eleven; the checks of this
# script compare every node with the report all the same.
MOST_VALIDATED_NODES = 1000


# The tools a check needs that are not installed (their checks are left out).
MISSING = []

# The exit status of a run whose checks passed but left one out for a
# missing tool: the test counts as skipped (see export_e2e_test.cc).
SKIPPED = 77


def schema_faults(data):
    try:
        import jsonschema
    except ImportError:
        if "jsonschema" not in MISSING:
            MISSING.append("jsonschema")
        return []
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    nodes = data.get("nodes") if isinstance(data, dict) else None
    if isinstance(nodes, list) and len(nodes) > MOST_VALIDATED_NODES:
        step = -(-len(nodes) // MOST_VALIDATED_NODES)
        data = dict(data, nodes=nodes[::step] + nodes[-1:])
    return ["schema: %s at %s" % (e.message, "/".join(str(p) for p in e.absolute_path))
            for e in validator.iter_errors(data)]


def check_days(c, data):
    days = data["days"]
    c.same("days[0].start", days[0]["start"] if days else None,
           data["period"]["start"] if days else None)
    c.same("days[-1].end", days[-1]["end"] if days else None,
           data["period"]["end"] if days else None)
    for n, day in enumerate(days):
        c.same("day %d keys" % n, list(day), ["date", "start", "end"] + DAY_KEYS)
        start = datetime.fromisoformat(day["start"])
        end = datetime.fromisoformat(day["end"])
        if not start <= end:
            c.faults.append("day %d ends before it begins: %s" % (n, day))
        if n > 0:
            before = days[n - 1]
            if not (before["date"] < day["date"] and
                    datetime.fromisoformat(before["end"]) < start):
                c.faults.append("day %d is not after day %d: %s %s" % (n, n - 1, before, day))
        local = time.localtime(start.timestamp())
        if n > 0:
            c.same("day %d date" % n, day["date"], "%04d-%02d-%02d" % local[:3])
    for key in DAY_KEYS[:-2]:
        c.same("total %s, the sum of the days" % key, data["totals"][key],
               sum(day[key] for day in days))
    counts = data["bad_answer_counts"]
    c.same("bad answers of the slots, the sum of the days'", sum(counts),
           sum(day["bad_answers"] for day in days))
    c.same("bad answer shades, the counts up to four", data["bad_answers"],
           [min(count, 4) for count in counts])


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def check_days_csv(c, data, path):
    rows = read_csv(path)
    period = [data["period"]["start"], data["period"]["end"]]
    header = ["date", "start", "end"] + DAY_KEYS + ["period_start", "period_end"]
    c.same("days csv header", rows[0], header)
    c.same("days csv rows", len(rows), len(data["days"]) + 2)
    for n, day in enumerate(data["days"]):
        c.same("days csv row %d" % n, rows[1 + n], [str(day[k]) for k in header[:-2]] + period)
    sums = [str(sum(day[k] for day in data["days"])) for k in DAY_KEYS]
    c.same("days csv totals", rows[-1], ["*", "", ""] + sums + period)


METRIC = re.compile(r'^([a-z_]+)(?:\{(.*)\})? (\d+)$')


def check_openmetrics(c, data, path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    c.same("openmetrics end", lines[-2:], ["# EOF", ""])
    samples = {}
    for line in lines[:-2]:
        if line.startswith("#"):
            continue
        m = METRIC.match(line)
        if not m:
            c.faults.append("openmetrics line: %r" % line)
            continue
        labels = tuple(sorted(re.findall(r'([a-z]+)="([^"]*)"', m.group(2) or "")))
        samples[(m.group(1), labels)] = int(m.group(3))
    t = data["totals"]
    want = {("krel_dials", ()): t["dials"], ("krel_answers", ()): t["answers"],
            ("krel_busy_seconds", ()): t["busy_seconds"],
            ("krel_online_seconds", ()): t["online_seconds"], ("krel_links", ()): t["links"],
            ("krel_period_day_divisor", ()): data["period"]["days"],
            ("krel_period_start_timestamp_seconds", ()):
                int(datetime.fromisoformat(data["period"]["start"]).timestamp()),
            ("krel_period_end_timestamp_seconds", ()):
                int(datetime.fromisoformat(data["period"]["end"]).timestamp())}
    # Made by another run than the JSON: each starts its fixed clock anew,
    # and it goes on while the run reads its log.
    made = int(datetime.fromisoformat(data["generated_at"]).timestamp())
    generated = samples.pop(("krel_report_generated_timestamp_seconds", ()), None)
    if generated is None or abs(generated - made) > 120:
        c.faults.append("openmetrics generated at %s, the JSON at %d" % (generated, made))
    kinds = ["mail", "echo", "files"]

    def figures(prefix, labels, figures_of):
        for session, key in (("incoming", "in"), ("outgoing", "out")):
            sl = labels + (("session", session),)
            want[(prefix + "sessions", tuple(sorted(sl)))] = figures_of[key + "s"]
            want[(prefix + "session_elapsed_seconds", tuple(sorted(sl)))] = \
                figures_of[key + "_elapsed"]
            for kind in kinds:
                want[(prefix + "session_traffic_bytes", tuple(sorted(sl + (("kind", kind),))))] = \
                    figures_of["%s_%s" % (key, kind)]
        for direction, key in (("received", "recv"), ("sent", "sent")):
            for kind in kinds:
                dl = labels + (("direction", direction), ("kind", kind))
                want[(prefix + "traffic_bytes", tuple(sorted(dl)))] = figures_of[key + "_" + kind]

    figures("krel_", (), t)
    # The nodes' families come with --per-node alone.
    per_node = "# TYPE krel_node_sessions gauge" in lines
    for node in data["nodes"] if per_node else []:
        figures("krel_node_", tuple((k, str(node[k])) for k in ("zone", "net", "node", "point")),
                node)
    c.same("openmetrics samples", len(samples), len(want))
    for key, value in want.items():
        c.same("openmetrics %s" % (key,), samples.get(key), value)


def check_exports(json_path, csv_path, days_path, no_totals_path, metrics_path, windows):
    """The exports of one run without a report: the schema, the days (as
    many as `windows`, in order, adding up to the totals), the node CSV's
    period columns, the day CSV, the CSV without totals and the OpenMetrics
    text against the JSON."""
    with open(json_path, encoding="utf-8") as f:
        data = json.load(f)
    c = Checker()
    c.faults += schema_faults(data)
    c.same("days", len(data["days"]), windows)
    check_days(c, data)
    rows = read_csv(csv_path)
    period = [data["period"]["start"], data["period"]["end"]]
    c.same("csv rows", len(rows), len(data["nodes"]) + 2)
    c.same("csv header end", rows[0][-2:], ["period_start", "period_end"])
    for n, row in enumerate(rows[1:]):
        c.same("csv row %d period" % n, row[-2:], period)
    c.same("csv totals address", rows[-1][0], "*")
    c.same("csv without totals", read_csv(no_totals_path), rows[:-1])
    check_days_csv(c, data, days_path)
    check_openmetrics(c, data, metrics_path)
    for fault in c.faults[:40]:
        print(fault)
    return 1 if c.faults else 0


def check(report_path, json_path, csv_path, extra):
    with open(report_path, encoding="latin-1") as f:
        report = f.read().split("\n")
    with open(json_path, encoding="utf-8") as f:
        data = json.load(f)
    c = Checker()
    c.faults += schema_faults(data)
    c.same("keys", list(data), ["schema", "generator", "generated_at", "period", "window",
                                "totals", "series", "bad_answers", "bad_answer_counts", "days",
                                "nodes", "messages"])
    check_days(c, data)
    if extra:
        check_days_csv(c, data, extra[0])
        rows = read_csv(extra[1])
        c.same("csv without totals", rows, read_csv(csv_path)[:-1])
        check_openmetrics(c, data, extra[2])
    c.same("schema", data["schema"], 1)
    c.same("totals keys", list(data["totals"]), [key for key, _ in TOTALS])
    slots = 24 * data["window"]["slots_per_hour"]
    c.same("series keys", list(data["series"]), SERIES)
    for name in SERIES:
        c.same("series %s length" % name, len(data["series"][name]), slots)
    c.same("bad_answers length", len(data["bad_answers"]), slots)
    c.same("bad_answer_counts length", len(data["bad_answer_counts"]), slots)
    # The run printed no message; its notes (why it counted less) may stand
    # there, as export's standard error has them.
    c.same("messages", [m for m in data["messages"] if not m.startswith("krel: ")], [])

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
    period = [data["period"]["start"], data["period"]["end"]]
    c.same("csv header", rows[0], header + ["period_start", "period_end"])
    c.same("csv rows", len(rows), len(nodes) + 2)
    for n, node in enumerate(nodes):
        c.same("csv row %d" % n, rows[1 + n], [str(node[k]) for k in header] + period)
    total_row = ["*", "", "", "", ""] + [str(data["totals"][key]) for key, _ in NODE] + period
    c.same("csv totals", rows[-1], total_row)

    for fault in c.faults[:40]:
        print(fault)
    if len(c.faults) > 40:
        print("... %d differences in all" % len(c.faults))
    return 1 if c.faults else 0


def finish(status):
    """Exits with `status`, or SKIPPED when all passed but a tool was missing."""
    if status == 0 and MISSING:
        print("not checked: %s is not installed (Debian's python3-%s)"
              % (", ".join(MISSING), MISSING[0]), file=sys.stderr)
        status = SKIPPED
    sys.exit(status)


if __name__ == "__main__":
    if sys.argv[1] == "template":
        write_template(sys.argv[2])
        sys.exit(0)
    if sys.argv[1] == "schema":
        faults = []
        for path in sys.argv[2:]:
            with open(path, encoding="utf-8") as f:
                faults += ["%s: %s" % (path, fault) for fault in schema_faults(json.load(f))]
        for fault in faults[:40]:
            print(fault)
        finish(1 if faults else 0)
    if sys.argv[1] == "exports":
        finish(check_exports(*sys.argv[2:7], int(sys.argv[7])))
    finish(check(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]))
