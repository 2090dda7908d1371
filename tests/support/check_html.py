#!/usr/bin/env python3
"""Reads krel-log html's page with Python's html.parser and compares it with
krel-log export's JSON of the same run.

  check_html.py page PAGE JSON   the figures in the page's tables and charts
                                 equal the JSON's, and the page refers to
                                 nothing outside itself
  check_html.py dom DOM JSON     what a browser made of the page (its
                                 --dump-dom): the seven series of the chart,
                                 one time-line strip per node, the sort
                                 buttons that the page's script adds, and
                                 the sizes and counts that a reader sees

Prints each difference and exits 1 when there is one. The page's figures
are texts of exact values (no 32-bit wrapping, nothing negative): times in
the report's format, sizes, counts and shares by the page's own rules; the
rules and the sums of the example template are worked out here once more,
apart from the code (sizes and shares in exact decimals).
"""
import base64
import decimal
import hashlib
import json
import re
import sys
from html.parser import HTMLParser

SERIES = ["answer", "dial", "terminal", "bbs", "external", "incoming", "outgoing"]
NAMES = {"answer": "Answer", "dial": "Dial", "terminal": "Terminal", "bbs": "BBS",
         "external": "External", "incoming": "Incoming", "outgoing": "Outgoing"}
# The legend's order, the top of a bar first (the report's stacking order
# read downwards).
LEGEND = ["outgoing", "incoming", "dial", "answer", "bbs", "terminal", "external"]
VOID = {"meta", "col", "br", "img", "input", "link", "hr", "wbr", "source", "area", "base"}
# Elements whose start closes an open element of the same table level.
TABLE_LEVEL = {"td": {"td", "th"}, "th": {"td", "th"}, "tr": {"td", "th", "tr"},
               "tbody": {"td", "th", "tr", "tbody", "thead"},
               "thead": {"td", "th", "tr", "tbody", "thead"}}


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children, self.texts = [], []

    def text(self):
        return "".join(t if isinstance(t, str) else t.text() for t in self.texts)

    def classes(self):
        return self.attrs.get("class", "").split()

    def walk(self):
        stack = [self]
        while stack:
            element = stack.pop()
            yield element
            stack.extend(reversed(element.children))

    def find_all(self, tag=None, cls=None):
        return [e for e in self.walk() if (tag is None or e.tag == tag) and
                (cls is None or cls in e.classes())]

    def by_id(self, name):
        for e in self.walk():
            if e.attrs.get("id") == name:
                return e
        return None


class Tree(HTMLParser):
    """A small DOM, with the end tags that HTML lets a page leave out."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", [], None)
        self.open = self.root
        self.style_text = []
        self.script_text = []
        self.tags = []

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))
        if tag in TABLE_LEVEL:
            closing = TABLE_LEVEL[tag]
            node = self.open
            while node is not None and node.tag not in ("table",) and node.tag not in closing:
                node = node.parent
            if node is not None and node.tag in closing:
                self.open = node.parent
        element = Element(tag, attrs, self.open)
        self.open.children.append(element)
        self.open.texts.append(element)
        if tag not in VOID:
            self.open = element

    def handle_startendtag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))
        element = Element(tag, attrs, self.open)
        self.open.children.append(element)
        self.open.texts.append(element)

    def handle_endtag(self, tag):
        node = self.open
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None:
            self.open = node.parent

    def handle_data(self, data):
        self.open.texts.append(data)
        if self.open.tag == "style":
            self.style_text.append(data)
        # A data block (type="application/json") is not run.
        if self.open.tag == "script" and self.open.attrs.get("type") is None:
            self.script_text.append(data)


def parse(path):
    tree = Tree()
    with open(path, encoding="utf-8") as f:
        tree.feed(f.read())
    tree.close()
    return tree


def div(a, b):
    """The page's division: exact, truncating, 0 for a division by 0."""
    if b == 0:
        return 0
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def time_text(v):
    """The report's time format; hours take as many digits as they need."""
    s = v
    head = "%02d:" % (s // 3600) if s >= 3600 else "00:"
    s %= 3600
    return head + "%02d:%02d" % (s // 60, s % 60)


def count_text(v):
    """A count as the page writes it: a comma between thousands."""
    return "{:,}".format(v)


def half_up(value, quantum):
    """The Decimal `value` to a multiple of `quantum`, halves up."""
    return value.quantize(quantum, rounding=decimal.ROUND_HALF_UP)


def exact(part, whole):
    """part / whole as a Decimal, near enough that no rounding of the page
    falls on the wrong side (exact halves are exact)."""
    with decimal.localcontext() as c:
        c.prec = 60
        return decimal.Decimal(part) / decimal.Decimal(whole)


def size_text(v):
    """The page's one rule of sizes: the bytes below 1000; else the first
    unit of 1000 in which the figure rounds below 1000, to a tenth (".0"
    kept) below 100 and to a whole from 100 on, halves up."""
    if v < 1000:
        return "%d B" % v
    for power, unit in enumerate(("kB", "MB", "GB", "TB", "PB", "EB"), 1):
        x = exact(v, 1000 ** power)
        tenth = half_up(x, decimal.Decimal("0.1"))
        if tenth < 100:
            return "%s %s" % (tenth, unit)
        whole = half_up(x, decimal.Decimal(1))
        if whole < 1000 or unit == "EB":
            return "%s %s" % (whole, unit)
    raise AssertionError("no unit")


def share_text(part, whole):
    """A share in percent: a tenth from 1% on, two significant digits
    below, halves up; "0%" of nothing."""
    if part == 0 or whole == 0:
        return "0%"
    x = exact(100 * part, whole)
    if x < 1:
        digits = x.adjusted()
        x = half_up(x, decimal.Decimal(1).scaleb(digits - 1))
        if x.adjusted() != digits:  # rounded up to a power of ten
            x = half_up(x, decimal.Decimal(1).scaleb(x.adjusted() - 1))
    if x >= 1:
        x = half_up(exact(100 * part, whole), decimal.Decimal("0.1"))
    return "%s%%" % format(x, "f")


FORMATS = {"int": count_text, "time": time_text, "size": size_text, "percent": lambda v: "%d%%" % v}


def node_columns(n):
    """In, Out, Received, Sent, On line of a node or a sum, as the page shows
    them: exact sums of the exact figures."""
    return [count_text(n["ins"]), count_text(n["outs"]),
            size_text(n["recv_mail"] + n["recv_echo"] + n["recv_files"]),
            size_text(n["sent_mail"] + n["sent_echo"] + n["sent_files"]),
            time_text(n["in_elapsed"] + n["out_elapsed"])]


def strip_marks(svg, problems, where):
    """The time line that a strip draws: one mark name per slot."""
    width = int(svg.attrs["viewbox"].split()[2])
    marks = ["none"] * (width // 2)
    for path in svg.find_all("path"):
        kind = path.classes()[0]
        if kind == "x":
            # A CRASH mark: a triangle in each slot.
            for x in re.findall(r"M(\d+) 4l1-4l1 4z", path.attrs.get("d", "")):
                marks[int(x) // 2] = "crash"
            continue
        for x, _, w in re.findall(r"M(\d+) ([\d.]+)h(\d+)", path.attrs.get("d", "")):
            x, w = int(x), int(w)
            if kind == "h":
                marks[x // 2] = "first" if x % 2 == 0 else "last"
            else:
                for slot in range(x // 2, (x + w) // 2):
                    marks[slot] = {"f": "full", "x": "crash"}[kind]
    return marks


def axis_slots(win):
    """The slot of the day in each column of the page's charts: those of the
    report's graphs, grid hours from the window's first hour (24 from
    midnight for the whole day), as many slots an hour as the window has."""
    per_hour = win["slots_per_hour"]
    if win["whole_day"]:
        first, hours = 0, 24
    else:
        sh, eh, em = int(win["start"][:2]), int(win["end"][:2]), int(win["end"][3:5])
        first = sh
        hours = eh - sh
        if hours <= 0:
            hours += 24
        if em != 0:
            hours += 1
    columns = min(hours * per_hour, 58)
    return first, [(c + first * per_hour) % (24 * per_hour) for c in range(columns)]


def merge_marks(lines):
    """The merged line of several nodes, as TotalGraph merges them."""
    cells = {"none": " ", "first": "L", "last": "R", "full": "F", "crash": "X"}
    merged = [" "] * len(lines[0]) if lines else []
    for line in lines:
        for i, mark in enumerate(line):
            d, s = merged[i], cells[mark]
            if d == "F":
                continue
            if s == "X" or s == "F":
                merged[i] = "F"
            elif d == " ":
                merged[i] = s
            elif s != " " and s != d:
                merged[i] = "F"
    names = {" ": "none", "L": "first", "R": "last", "F": "full"}
    return [names[c] for c in merged]


def check_references(tree, problems):
    for tag, attrs in tree.tags:
        if tag in ("img", "iframe", "object", "embed", "link", "base", "frame", "audio",
                   "video", "source", "track", "form", "image", "use", "feImage"):
            problems.append("element <%s> may load another file" % tag)
        for name, value in attrs.items():
            value = value or ""
            if name in ("src", "srcset", "action", "formaction", "poster", "data",
                        "background", "xlink:href", "ping", "manifest"):
                problems.append("<%s %s=%r> refers outside the page" % (tag, name, value))
            if name == "href" and not value.startswith("#"):
                problems.append("<%s href=%r> refers outside the page" % (tag, value))
            if name == "http-equiv" and value.lower() == "refresh":
                problems.append("a refresh refers elsewhere")
            if re.search(r"url\((?!#)|@import|https?:|//", value) and name != "content":
                problems.append("<%s %s=%r> refers outside the page" % (tag, name, value))
    style = "".join(tree.style_text)
    for found in re.findall(r"url\((?!#)[^)]*\)|@import|https?:|@font-face", style):
        problems.append("the style sheet refers outside the page: %s" % found)
    script = "".join(tree.script_text)
    for found in re.findall(r"fetch\(|XMLHttpRequest|import\(|https?:|\.src\b|WebSocket", script):
        problems.append("the script may load something: %s" % found)
    # The policy: nothing loaded, and only the page's own style sheet and
    # script, by their hashes; no style attribute nor handler anywhere.
    policies = [a.get("content") for t, a in tree.tags
                if t == "meta" and (a.get("http-equiv") or "").lower() == "content-security-policy"]
    if len(policies) != 1:
        problems.append("%d content security policies" % len(policies))
        return
    directives = dict((d.split() + [""])[:2] for d in policies[0].split(";") if d.strip())
    def digest(text):
        return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()
    want = {"default-src": "'none'", "style-src": digest(style), "script-src": digest(script),
            "base-uri": "'none'", "form-action": "'none'", "object-src": "'none'"}
    if directives != want:
        problems.append("the policy %s, not %s" % (directives, want))
    counts = [sum(1 for t, a in tree.tags if t == name and a.get("type") is None)
              for name in ("style", "script")]
    if counts != [1, 1]:
        problems.append("%d style sheets and %d scripts, not one of each" % tuple(counts))
    for tag, attrs in tree.tags:
        for name in attrs:
            if name == "style" or name.startswith("on"):
                problems.append("<%s %s=...>: the policy would refuse it" % (tag, name))


def row_cells(row):
    return [c for c in row.children if c.tag in ("td", "th")]


def check_global_figures(doc, data, problems):
    """The global figures' cells: the exact value in data-value, and its text
    as the page writes it for a reader."""
    t = data["totals"]
    expect = {
        "Numbers dialled": [("int", t["dials"])],
        "Calls answered": [("int", t["answers"])],
        "Line busy": [("time", t["busy_seconds"])],
        "On line": [("time", t["online_seconds"])],
        "Answered share": [("percent", div(t["answers"] * 100, t["answers"] + t["dials"]))],
        "On-line share": [("percent", div(t["online_seconds"], div(t["busy_seconds"], 100)))],
        "Sessions": [("int", t["ins"]), ("int", t["outs"]), ("int", t["ins"] + t["outs"])],
        "Time on line": [("time", t["in_elapsed"]), ("time", t["out_elapsed"]),
                         ("time", t["in_elapsed"] + t["out_elapsed"])],
    }
    for label, kind in (("Mail", "mail"), ("Echo mail", "echo"), ("Files", "files")):
        r, s = t["recv_" + kind], t["sent_" + kind]
        expect[label] = [("size", r), ("size", s), ("size", r + s)]
    r = t["recv_mail"] + t["recv_echo"] + t["recv_files"]
    s = t["sent_mail"] + t["sent_echo"] + t["sent_files"]
    expect["All"] = [("size", r), ("size", s), ("size", r + s)]
    for label, figures in expect.items():
        if any(v < 0 for _, v in figures):
            problems.append("%s: a negative figure in export, %s" % (label, figures))
    figures = doc.by_id("figures")
    seen = set()
    for row in figures.find_all("tr"):
        cells = row_cells(row)
        # The label is the head's first text; a definition may follow it.
        label = next((t for t in cells[0].texts if isinstance(t, str)), "") if cells else ""
        if not cells or cells[0].tag != "th" or label not in expect:
            continue
        seen.add(label)
        got = [(c.attrs.get("data-value"), c.text()) for c in cells[1:]]
        want = [(str(v), FORMATS[f](v)) for f, v in expect[label]]
        if got != want:
            problems.append("%s: page %s, export %s" % (label, got, want))
    for label in expect:
        if label not in seen:
            problems.append("no row %r among the global figures" % label)


def check_page(page_path, data, problems):
    tree = parse(page_path)
    doc = tree.root
    check_references(tree, problems)
    check_global_figures(doc, data, problems)

    # Header: the period as export gives it.
    times = [e.attrs.get("datetime") for e in doc.find_all("header")[0].find_all("time")]
    if times[:2] != [data["period"]["start"], data["period"]["end"]]:
        problems.append("period %s, export %s" % (times[:2], data["period"]))
    facts = [e.text() for e in doc.find_all("dd")]
    if facts[1].split(" ")[0] != count_text(data["period"]["days"]):
        problems.append("days %s, export %s" % (facts[1], data["period"]["days"]))
    win = data["window"]
    want_window = "the whole day" if win["whole_day"] else "%s to %s" % (win["start"], win["end"])
    if facts[2] != "%s, %d slots an hour" % (want_window, win["slots_per_hour"]):
        problems.append("window %r, export %s" % (facts[2], win))

    # The chart's figures as text: one row per slot.
    table = doc.by_id("slot-table")
    heads = [c.attrs.get("data-series") for c in row_cells(table.find_all("tr")[0])]
    rows = table.find_all("tbody")[0].find_all("tr")
    slots = len(data["bad_answers"])
    if len(rows) != slots:
        problems.append("%d slot rows, export %d slots" % (len(rows), slots))
    for slot, row in enumerate(rows[:slots]):
        cells = [c.text() for c in row_cells(row)]
        for head, text in zip(heads[1:-1], cells[1:-1]):
            if text != str(data["series"][head][slot]):
                problems.append("slot %d %s: page %s, export %s" %
                                (slot, head, text, data["series"][head][slot]))
        if cells[-1] != count_text(data["bad_answer_counts"][slot]):
            problems.append("slot %d bad answers: page %s, export %s" %
                            (slot, cells[-1], data["bad_answer_counts"][slot]))
    if sorted(h for h in heads if h) != sorted(SERIES):
        problems.append("slot table series %s" % heads)
    # The charts, or where the period has no activity the words that say so.
    active = (any(v > 0 for k in SERIES for v in data["series"][k]) or
              any(data["bad_answer_counts"]))
    words = [p.text() for p in doc.by_id("activity").find_all("p")]
    if not active:
        if doc.by_id("series-chart") is not None or doc.find_all("svg", "bad"):
            problems.append("charts of a period without activity")
        if "No line activity in the period." not in words:
            problems.append("no words for a period without activity: %s" % words)
    else:
        groups = {e.classes()[1] for e in doc.find_all("g", "series")}
        if groups != {"s-" + s for s in SERIES}:
            problems.append("chart series %s" % sorted(groups))

        # Each bar of the series chart: its slot's time and values.
        chart = doc.by_id("series-chart")
        titles = [r.find_all("title")[0].text() for r in chart.find_all("rect")
                  if "hit" in r.parent.classes()]
        first, columns = axis_slots(win)
        per_day = 24 * win["slots_per_hour"]
        want_titles = []
        for slot in axis_slots(win)[1]:
            def at(k):
                m = (k * 60 // win["slots_per_hour"]) % 1440
                return "%02d:%02d" % (m // 60, m % 60)
            values = {k: data["series"][k][slot] for k in SERIES}
            parts = ["%s %d%%" % (NAMES[k], values[k]) for k in LEGEND if values[k] > 0]
            want_titles.append("%s-%s: %d%% in all%s" % (
                at(slot), at((slot + 1) % per_day), sum(max(v, 0) for v in values.values()),
                "; " + ", ".join(parts) if parts else ""))
        if titles != want_titles:
            problems.append("the series chart's titles %s, export %s" % (titles[:2], want_titles[:2]))

    # The days: a chart, and its figures by day as export gives them.
    busy_days = any(d["ins"] + d["outs"] + d["in_elapsed"] + d["out_elapsed"] > 0 or
                    any(d[k] for k in d if k.startswith(("recv_", "sent_"))) for d in data["days"])
    if (doc.by_id("days-chart") is None) == busy_days:
        problems.append("a #days-chart where the days have %s" % ("figures" if busy_days else "none"))
    got_days = []
    table = doc.by_id("day-table")
    for row in table.find_all("tbody")[0].find_all("tr") if table is not None else []:
        cells = row_cells(row)
        got_days.append([cells[0].find_all("time")[0].attrs.get("datetime")] +
                        [c.text() for c in cells])
    want_days = [[d["start"], d["date"], count_text(d["ins"] + d["outs"]),
                  size_text(sum(d[k] for k in ("recv_mail", "recv_echo", "recv_files",
                                                "sent_mail", "sent_echo", "sent_files"))),
                  time_text(d["in_elapsed"] + d["out_elapsed"])] for d in data["days"]]
    if got_days != want_days:
        problems.append("days: page %s, export %s" % (got_days[:2], want_days[:2]))
    check_day_bars(doc, data, problems)

    if active:
        # The charts' hours: from the window's first hour.
        first, columns = axis_slots(win)
        hours = [t.text() for t in doc.find_all("svg", "busy")[0].find_all("text")
                 if "hours" in t.parent.classes()]
        per_hour = win["slots_per_hour"]
        want_hours = [str((first + h) % 24) for h in range(len(columns) // per_hour)]
        if hours != want_hours:
            problems.append("the chart's hours %s, the window's %s" % (hours, want_hours))
        # The bad-answer strip's scale: its levels' counts by quarters of the
        # busiest slot's on the chart.
        most = max(data["bad_answer_counts"][slot] for slot in columns)
        scale = [p.text() for p in doc.by_id("activity").find_all("p", "scale")]
        want_scale = ["Bad answers in a slot over the period%s:" % (
            ", by quarters of the busiest slot's " + count_text(most) if most else "")]
        levels = [li.text() for li in doc.by_id("activity").find_all("ul", "legend")[-1]
                  .find_all("li")]
        want_levels = ["none"] if not most else []
        for level in range(1, 5 if most else 1):
            low, high = (level - 1) * most // 4 + 1, level * most // 4
            if low <= high:
                want_levels.append(count_text(low) + (" to " + count_text(high)
                                                      if high > low else ""))
        if scale != want_scale or levels != want_levels:
            problems.append("the bad answers' scale %s %s, export %s %s" %
                            (scale, levels, want_scale, want_levels))

    # Nodes: every row of the node list in report order; no list without.
    nodes = data["nodes"]
    node_list = doc.by_id("node-list")
    if not nodes and node_list is None and doc.by_id("total-table") is None:
        return check_messages(doc, data, problems)
    node_rows = [r for b in node_list.find_all("tbody") for r in b.find_all("tr")]
    if len(node_rows) != len(nodes):
        problems.append("%d node rows, export %d nodes" % (len(node_rows), len(nodes)))
    for row, node in zip(node_rows, nodes):
        cells = row_cells(row)
        got = [c.text() for c in cells[:6]]
        want = [node["address"]] + node_columns(node)
        if got != want:
            problems.append("node %s: page %s, export %s" % (node["address"], got, want))
        marks = strip_marks(cells[6].find_all("svg")[0], problems, node["address"])
        if marks != [node["timeline"][slot] for slot in columns]:
            problems.append("node %s time line: page %s, export %s" %
                            (node["address"], marks, node["timeline"]))
        if len(problems) > 20:
            return

    check_top_nodes(doc, nodes, problems)

    # Totals: points, each zone in order, all nodes.
    groups = []
    points = [n for n in nodes if n["point"] != 0]
    if points:
        groups.append(("Points", points))
    for zone in sorted({n["zone"] for n in nodes}):
        groups.append(("Zone %d" % zone, [n for n in nodes if n["zone"] == zone]))
    if nodes:
        groups.append(("All nodes", nodes))
    total_rows = doc.by_id("total-table").find_all("tbody")[0].find_all("tr")
    got = []
    for row in total_rows:
        cells = row_cells(row)
        got.append([c.text() for c in cells[:7]] +
                   [strip_marks(cells[7].find_all("svg")[0], problems, "total")])
    want = []
    for label, members in groups:
        summed = {k: sum(n[k] for n in members) for k in
                  ("ins", "outs", "recv_mail", "recv_echo", "recv_files", "sent_mail",
                   "sent_echo", "sent_files", "in_elapsed", "out_elapsed")}
        merged = merge_marks([n["timeline"] for n in members])
        want.append([label, count_text(len(members))] + node_columns(summed) +
                    [[merged[slot] for slot in columns]])
    if got != want:
        problems.append("totals: page %s, export %s" % (got, want))
    check_messages(doc, data, problems)


def day_traffic(d):
    return sum(d[k] for k in ("recv_mail", "recv_echo", "recv_files",
                              "sent_mail", "sent_echo", "sent_files"))


def check_day_bars(doc, data, problems):
    """The chart of days' bars: each one's <title> (which the readout shows
    on focus and tap) and each row's highest day, as export's figures."""
    chart = doc.by_id("days-chart")
    if chart is None:
        return
    measures = [(lambda d: d["ins"] + d["outs"], count_text, "sessions"),
                (day_traffic, size_text, "of traffic"),
                (lambda d: d["in_elapsed"] + d["out_elapsed"], time_text, "on line")]
    tops = [t.text() for t in chart.find_all("tspan") if t.text().startswith("top ")]
    want_tops = ["top " + text(max(value(d) for d in data["days"]))
                 for value, text, _ in measures]
    if tops != want_tops:
        problems.append("the chart of days' tops %s, export %s" % (tops, want_tops))
    for m, (value, text, words) in enumerate(measures):
        bars = chart.find_all("g", "d%d" % m)
        got = [t.text() for g in bars for t in g.find_all("title")]
        want = ["%s: %s %s" % (d["date"], text(value(d)), words) for d in data["days"]]
        if got != want:
            problems.append("the chart of days' %s: page %s, export %s" % (words, got[:2], want[:2]))


def check_top_nodes(doc, nodes, problems):
    """The busiest nodes: at most 50, by traffic from the most, equal traffic
    in report order; each links to its row of the list of all nodes."""
    def traffic(n):
        return sum(n[k] for k in ("recv_mail", "recv_echo", "recv_files",
                                   "sent_mail", "sent_echo", "sent_files"))
    order = sorted(range(len(nodes)), key=lambda i: (-traffic(nodes[i]), i))[:50]
    everything = sum(traffic(n) for n in nodes)
    want, got = [], []
    for i in order:
        n = nodes[i]
        want.append(["#node-%d-%d-%d-%d" % (n["zone"], n["net"], n["node"], n["point"]),
                     n["address"], size_text(traffic(n)),
                     share_text(traffic(n), everything), count_text(n["ins"] + n["outs"]),
                     time_text(n["in_elapsed"] + n["out_elapsed"]),
                     count_text(n["timeline"].count("crash"))])
    table = doc.by_id("top-nodes")
    for row in table.find_all("tbody")[0].find_all("tr") if table.find_all("tbody") else []:
        cells = row_cells(row)
        link = cells[0].find_all("a")[0]
        got.append([link.attrs.get("href")] + [c.text().strip() for c in cells])
        target = doc.by_id(link.attrs.get("href", "#")[1:])
        if target is None or row_cells(target)[0].text() != cells[0].text():
            problems.append("busiest node %s: no row %s of that address in the list" %
                            (cells[0].text(), link.attrs.get("href")))
    if got != want:
        problems.append("busiest nodes: page %s, export %s" % (got[:3], want[:3]))
    # The sections in the page's order: the summary, the busiest, the list.
    places = [e.attrs.get("id") for e in doc.walk() if e.attrs.get("id") in
              ("totals", "top-nodes", "nodes")]
    if places != ["totals", "top-nodes", "nodes"]:
        problems.append("sections in the order %s" % places)


def check_messages(doc, data, problems):
    """The run's messages in a note."""
    note = doc.by_id("messages")
    shown = [li.text() for li in note.find_all("li")] if note else []
    if shown != data["messages"]:
        problems.append("messages: page %s, export %s" % (shown[:3], data["messages"][:3]))


def check_dom(dom_path, data, problems):
    doc = parse(dom_path).root
    chart = [e for e in doc.find_all("svg", "busy")]
    if len(chart) != 1:
        problems.append("%d busy charts" % len(chart))
        return
    series = chart[0].find_all("g", "series")
    names = [e.classes()[1][2:] for e in series]
    if sorted(names) != sorted(SERIES):
        problems.append("the chart's series: %s" % names)
    for group in series:
        titles = group.find_all("title")
        if len(titles) != 1 or not titles[0].text() or len(group.find_all("path")) != 1:
            problems.append("series %s lacks its title or path" % group.classes())
    if not chart[0].find_all("title"):
        problems.append("the chart has no title")
    boxes = [r for g in chart[0].find_all("g", "hit") for r in g.find_all("rect")]
    if not boxes or any(not re.match(r"^\d\d:\d\d-\d\d:\d\d: \d+% in all",
                                     "".join(t.text() for t in r.find_all("title")))
                        for r in boxes):
        problems.append("a bar of #series-chart lacks its time and value")
    strips = doc.by_id("node-list").find_all("svg", "tl")
    if len(strips) != len(data["nodes"]):
        problems.append("%d time-line strips, export %d nodes" % (len(strips), len(data["nodes"])))
    if doc.by_id("days-chart") is None and data["days"]:
        problems.append("no #days-chart")
    if len(doc.find_all("svg", "bad")) != 1:
        problems.append("no bad-answer strip")
    heads = doc.by_id("node-list").find_all("thead")[0].find_all("th")
    buttons = [h for h in heads if h.find_all("button")]
    if len(buttons) != 6:
        problems.append("the script gave %d of the 6 sortable heads a button" % len(buttons))
    # What a reader sees once the script has run: every size and count as
    # export's exact figure rounded by the page's one rule.
    check_global_figures(doc, data, problems)
    check_day_bars(doc, data, problems)
    check_top_nodes(doc, data["nodes"], problems)
    rows = [r for b in doc.by_id("node-list").find_all("tbody") for r in b.find_all("tr")]
    for row, node in zip(rows, data["nodes"]):
        got = [c.text() for c in row_cells(row)[:6]]
        want = [node["address"]] + node_columns(node)
        if got != want:
            problems.append("node %s after the script: page %s, export %s" %
                            (node["address"], got, want))
            break


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("page", "dom"):
        print(__doc__)
        return 2
    with open(sys.argv[3], encoding="utf-8") as f:
        data = json.load(f)
    problems = []
    (check_page if sys.argv[1] == "page" else check_dom)(sys.argv[2], data, problems)
    for p in problems[:40]:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
