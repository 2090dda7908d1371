#!/usr/bin/env bash
# krel-log html's page in a real browser. Headless Chromium loads the page
# of the week fixture, of a night window, of a synthetic log of 16,000
# nodes and of a period without events under the longest title, and the
# layout of periods of 30 and 90 days; each load
# writes a screenshot to OUT_DIR and the browser's DOM, which
# tests/support/check_html.py checks against krel-log export's JSON of the
# same run (the seven series of the chart, one time-line strip per node,
# the sort buttons the page's script adds, and every size and count that a
# reader sees, in the tables, the chart of days' bars and the busiest
# nodes, as export's exact figure by the page's one rule of rounding). Probes in copies of the pages
# (tests/browser/*.js) check the layout at phone and desktop widths, the
# sort and the filter of the node list, the charts' values by keyboard and
# touch, the content security policy against injected markup, and
# axe-core; the large page is
# printed to PDF. Any message on the browser's console from the pages
# themselves fails the test.
#
# A station's history, stored by krel-log history and drawn by
# html --history, is checked against export --history of the same database.
#
# Arguments: KREL_LOG SOURCE_DIR OUT_DIR. The browser is $KREL_CHROMIUM, or
# chromium (or chromium-browser) on PATH, installed with apt-get when
# missing; the test is skipped (exit 77) only where that fails.
set -euo pipefail
krel_log=$1
source_dir=$2
out_dir=$3
checker="$source_dir/tests/support/check_html.py"
fail() { echo "FAIL: $*"; exit 1; }

find_chromium() {
  if [ -n "${KREL_CHROMIUM:-}" ]; then
    [ -x "$KREL_CHROMIUM" ] && echo "$KREL_CHROMIUM"
    return
  fi
  command -v chromium || command -v chromium-browser || true
}
browser=$(find_chromium)
if [ -z "$browser" ] && [ -z "${KREL_CHROMIUM:-}" ]; then
  # shellcheck source=/dev/null
  source "$source_dir/scripts/needs.sh"
  needs chromium >/dev/null 2>&1 || true
  browser=$(find_chromium)
fi
if [ -z "$browser" ]; then
  echo "SKIP: no Chromium: ${KREL_CHROMIUM:-chromium} is not there and apt-get could not install it"
  exit 77
fi
command -v faketime >/dev/null || fail "faketime is not installed (scripts/test installs it)"
# The pages are made under a fixed clock, which faketime cannot give the
# programs of some targets (CMakeLists.txt says which).
if [ -n "${KREL_TEST_NO_FIXED_CLOCK:-}" ]; then
  echo "SKIP: faketime cannot fix the clock of this target's programs"
  exit 77
fi
source "$source_dir/tests/support/fixed_clock.sh"
# faketime preloads its library ahead of a sanitizer build's runtime.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1

mkdir -p "$out_dir"
work=$(mktemp -d "${TMPDIR:-/tmp}/krel-browser-XXXXXX")
trap 'rm -rf "$work"' EXIT

# browse NAME ARGS...: Chromium on a fresh profile; its log in $work/NAME.log.
browse() {
  local name=$1
  shift
  local flags=(--headless --disable-gpu --disable-quic --no-first-run
               --disable-background-networking --disable-component-update --disable-sync
               --user-data-dir="$work/profile-$name" --enable-logging=stderr --v=0
               --hide-scrollbars)
  # Chromium's sandbox refuses to start as root.
  if [ "$(id -u)" = 0 ]; then flags+=(--no-sandbox); fi
  timeout 120 "$browser" "${flags[@]}" "$@" 2>"$work/$name.log" ||
    fail "$browser failed on $name: $(tail -5 "$work/$name.log")"
}

# no_console_messages NAME: the console of that load stayed silent.
no_console_messages() {
  if grep -q ':CONSOLE' "$work/$1.log"; then
    fail "the browser's console on $1:"$'\n'"$(grep ':CONSOLE' "$work/$1.log")"
  fi
}

# The console check sees an error: a page that makes one must be caught.
printf '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>x</title></head><body><script>console.error("krel-probe")</script></body></html>\n' \
  >"$work/probe.html"
browse probe --dump-dom "file://$work/probe.html" >/dev/null
grep -q ':CONSOLE.*krel-probe' "$work/probe.log" ||
  fail "this browser does not report console messages with --enable-logging; the check would pass anything"

# check_page NAME HEIGHT: screenshot and DOM of $work/NAME.html, checked.
check_page() {
  local name=$1 height=$2
  local started ended
  started=$(date +%s%N)
  browse "$name-dom" --dump-dom "file://$work/$name.html" >"$work/$name.dom.html"
  ended=$(date +%s%N)
  no_console_messages "$name-dom"
  python3 "$checker" dom "$work/$name.dom.html" "$work/$name.json" ||
    fail "the browser's DOM of $name does not hold its charts and figures"
  browse "$name-shot" --window-size="1024,$height" --screenshot="$out_dir/$name.png" \
    "file://$work/$name.html" >/dev/null
  no_console_messages "$name-shot"
  [ -s "$out_dir/$name.png" ] || fail "no screenshot of $name"
  echo "$name: $(stat -c %s "$work/$name.html") bytes, loaded and dumped in" \
    "$(( (ended - started) / 1000000 )) ms (browser start included); screenshot $out_dir/$name.png"
}

# inject PAGE COPY [PREFIX] SCRIPT...: a copy of the page with the scripts
# (tests/browser/*.js and others), after the text PREFIX, as one script
# before its end, whose hash the copy's content security policy allows
# beside the page's own script.
inject() {
  python3 - "$@" <<'INJECT'
import base64, hashlib, sys
page = open(sys.argv[1], encoding="utf-8").read()
code = sys.argv[3] + "\n".join(open(f, encoding="utf-8").read() for f in sys.argv[4:])
code = code.replace("</script", "<\\/script")
digest = base64.b64encode(hashlib.sha256(code.encode("utf-8")).digest()).decode()
allowed = page.replace("; script-src '", "; script-src 'sha256-%s' '" % digest, 1)
assert allowed != page, "the page has no script-src"
open(sys.argv[2], "w", encoding="utf-8").write(allowed.replace("</body>", "<script>" + code + "</script></body>"))
INJECT
}

# with_probe PAGE PROBE COPY [PREFIX]: a copy of the page with a probe.
with_probe() {
  inject "$1" "$3" "${4:-}" "$source_dir/tests/browser/$2"
}

# check_layout NAME WIDTH [FRAGMENT]: in a frame of that width (a headless
# window is at least 500 px wide) the page of $work/NAME.html, opened at
# FRAGMENT (a node's anchor opens its view), has no sideways scroll and its
# charts' text is drawn at least 9 px high.
check_layout() {
  local name=$1 width=$2 fragment=${3:-} shown=$1
  [ -z "$fragment" ] || shown="$name#$fragment"
  with_probe "$work/$name.html" layout_probe.js "$work/$name-$width.html"
  printf '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>frame</title><style>body{margin:0}iframe{border:0}</style></head><body><iframe title="page" src="%s" width="%d" height="900"></iframe></body></html>\n' \
    "$name-$width.html${fragment:+#$fragment}" "$width" >"$work/$name-$width-frame.html"
  browse "$name-$width" --window-size="1500,900" --allow-file-access-from-files \
    --dump-dom "file://$work/$name-$width-frame.html" >/dev/null
  grep -q ':CONSOLE.*"layout ok' "$work/$name-$width.log" ||
    fail "$shown at $width px: $(grep ':CONSOLE' "$work/$name-$width.log" || echo 'no answer from the probe')"
  echo "$shown at $width px: $(grep -o '"layout ok[^"]*"' "$work/$name-$width.log")"
}

# check_print NAME MOST: the page printed to PDF takes at most MOST pages.
check_print() {
  local name=$1 most=$2 pages
  browse "$name-print" --no-pdf-header-footer --print-to-pdf="$out_dir/$name.pdf" \
    "file://$work/$name.html" >/dev/null
  pages=$(python3 -c 'import re,sys; print(len(re.findall(rb"/Type\s*/Page\b", open(sys.argv[1], "rb").read())))' \
    "$out_dir/$name.pdf")
  [ "$pages" -ge 1 ] && [ "$pages" -le "$most" ] || fail "$name prints on $pages pages, more than $most"
  echo "$name: printed on $pages pages"
}

# axe-core, from npm into the build folder once ($KREL_AXE names another
# axe.min.js); without it (no npm, no network) the check says it skipped.
axe=${KREL_AXE:-$out_dir/axe/node_modules/axe-core/axe.min.js}
if [ ! -s "$axe" ] && [ -z "${KREL_AXE:-}" ] && command -v npm >/dev/null; then
  timeout 180 npm install --prefix "$out_dir/axe" --no-audit --no-fund --silent axe-core@4 \
    >"$work/npm.log" 2>&1 || true
fi

# check_axe NAME [dark]: axe-core finds no violation on the page, in the
# dark scheme with "dark".
check_axe() {
  local name=$1 scheme=${2:-light} flags=()
  if [ "$scheme" = dark ]; then flags=(--force-dark-mode); fi
  if [ ! -s "$axe" ]; then
    echo "$name: axe-core not checked: $axe is not there (npm install axe-core failed)"
    return
  fi
  inject "$work/$name.html" "$work/$name-axe.html" "" "$axe" "$source_dir/tests/browser/axe_probe.js"
  browse "$name-axe-$scheme" --window-size=1400,900 --virtual-time-budget=30000 "${flags[@]}" \
    --dump-dom "file://$work/$name-axe.html" >/dev/null
  grep -q ':CONSOLE.*"axe ok' "$work/$name-axe-$scheme.log" ||
    fail "axe-core on $name ($scheme): $(grep ':CONSOLE' "$work/$name-axe-$scheme.log" | cut -c1-2000 || echo 'no answer from the probe')"
  echo "$name ($scheme): $(grep -o '"axe ok[^"]*"' "$work/$name-axe-$scheme.log")"
}

# html_and_export NAME CONFIG [HTML OPTIONS]: the page and the JSON of one run.
html_and_export() {
  local name=$1 config=$2
  shift 2
  TZ=Europe/Berlin faketime -f "2026-12-22 12:00:00" "$krel_log" html "$@" \
    --output "$work/$name.html" "$config" || fail "krel-log html failed on $name"
  TZ=Europe/Berlin faketime -f "2026-12-22 12:00:00" "$krel_log" export \
    --output "$work/$name.json" "$config" || fail "krel-log export failed on $name"
}

# The week fixture, as the golden report's test runs it.
TZ=Europe/Berlin "$krel_log" compose "$source_dir/tests/fixtures/week.log.txt" "$work/week.log"
sed "s|@SOURCE@|$source_dir|" "$source_dir/tests/fixtures/week.cfg" >"$work/week.cfg"
printf 'LOGFILE %s\nSTATFILE %s\n' "$work/week.log" "$work/week.txt" >>"$work/week.cfg"
html_and_export week "$work/week.cfg"
check_page week 2100
for width in 320 390 1400; do check_layout week "$width"; done
check_axe week
check_axe week dark

# A station's history stored by krel-log history (430 days of 60 nodes, so
# the day chart keeps its last 400) and the page of its last week with
# --history: the DOM's #history holds what export --history gives of the
# same database, the week beside the week before it, every month and
# the last 400 days; the layout holds at phone widths, axe-core finds no
# violation.
"$krel_log" synth --records 100000 --nodes 60 --days 430 --end 1797933600 --seed 3 \
  "$work/station.log"
printf 'LOGFILE %s\nSTATFILE %s\nTEMPLATE %s\nSTARTDAY 431\nENDDAY 1\nWORKTIME CM\nCRASH 300\n' \
  "$work/station.log" "$work/station.txt" "$source_dir/examples/report.tpl" >"$work/station.cfg"
TZ=Europe/Berlin faketime -f "2026-12-22 12:00:00" "$krel_log" history --db "$work/history.db" \
  "$work/station.cfg" || fail "krel-log history failed"
sed 's/^STARTDAY 431$/STARTDAY 8/' "$work/station.cfg" >"$work/history.cfg"
html_and_export history "$work/history.cfg" --history "$work/history.db"
check_page history 5200
# export_history OUT [OPTIONS]: export --history's JSON of the database.
export_history() {
  local out=$1
  shift
  TZ=Europe/Berlin faketime -f "2026-12-22 12:00:00" "$krel_log" export --history \
    "$work/history.db" "$@" --output "$out" || fail "krel-log export --history $* failed"
}
export_history "$work/history-all.json"
export_history "$work/history-current.json" --from 2026-12-15 --to 2026-12-21
export_history "$work/history-previous.json" --from 2026-12-08 --to 2026-12-14
for month in $(python3 -c 'import json,sys; print(" ".join(sorted({d["date"][:7] for d in json.load(open(sys.argv[1]))["days"]})))' "$work/history-all.json"); do
  export_history "$work/history-$month.json" --from "$month-01" --to "$month-31"
done
python3 - "$work" <<'HISTORY' || fail "the browser's DOM of history does not hold the database's figures"
import json, re, sys
work = sys.argv[1]
def load(name):
    return json.load(open("%s/history-%s.json" % (work, name), encoding="utf-8"))
dom = open(work + "/history.dom.html", encoding="utf-8").read()
section = dom[dom.index('<section id="history">'):]
section = section[:section.index("</section>")]
def part(start, end="</table>"):
    text = section[section.index(start):]
    return text[:text.index(end)]
def rows(table_id, pattern=r'<td data-value="(\d+)"'):
    body = part('id="%s"' % table_id)
    body = body[body.index("<tbody>"):]
    return [[int(v) for v in re.findall(pattern, row)] for row in re.findall(r"<tr>(.*?)</tr>", body)]
def received(f): return f["recv_mail"] + f["recv_echo"] + f["recv_files"]
def sent(f): return f["sent_mail"] + f["sent_echo"] + f["sent_files"]
def figures(export):
    days = export["days"]
    return [len(days), sum(d["ins"] for d in days), sum(d["outs"] for d in days),
            sum(received(d) for d in days), sum(sent(d) for d in days),
            sum(d["online_seconds"] for d in days), sum(d["dials"] for d in days),
            len(export["nodes"])]
wrong = []
def same(what, got, want):
    if got != want:
        wrong.append("%s: %s, not %s" % (what, got, want))
every = load("all")["days"]
same("stored days", len(every), 430)
current, previous = figures(load("current")), figures(load("previous"))
same("#history-change", rows("history-change"), [list(p) for p in zip(current, previous)])
same("the change's column", len(re.findall(r"<td>(?:[+-]?[0-9.]+%|new|\u2014)</td></tr>", part('id="history-change"'))), 8)
months = sorted({d["date"][:7] for d in every})
same("#history-months", rows("history-months"),
     [[f[0], f[1], f[2], f[3], f[4], f[5], f[7]] for f in (figures(load(m)) for m in months)])
last = every[-400:]
same("sessions of #history-day-table",
     rows("history-day-table", r"<td>(\d+)</td><td>"), [[d["ins"] + d["outs"]] for d in last])
same("days of #history-day-table", re.findall(r'<tr><th scope="row"><time datetime="([0-9-]+)"', part('id="history-day-table"')),
     [d["date"] for d in last])
same("bars of #history-chart", part('<svg id="history-chart"', "</svg>").count("<rect "), 1200)
nodes = {n["address"]: n for n in load("current")["nodes"]}
busiest = re.findall(r'<tr><th scope="row">([^<]+)</th>((?:<td data-value="\d+">.*?</td>){4})',
                     part('id="history-nodes"'))
same("rows of #history-nodes", len(busiest), min(50, len(nodes)))
for address, cells in busiest:
    n = nodes[address]
    same(address, [int(v) for v in re.findall(r'data-value="(\d+)"', cells)],
         [n["ins"] + n["outs"], received(n), sent(n), n["in_elapsed"] + n["out_elapsed"]])
same("the nav's link", dom.count('<a href="#history">History</a>'), 1)
print("\n".join(wrong))
sys.exit(1 if wrong else 0)
HISTORY
for width in 320 390 1400; do check_layout history "$width"; done
check_axe history
check_axe history dark

# check_policy NAME: in a copy of the page with markup injected as an
# attacker would (tests/browser/policy_probe.js says what), the page's
# content security policy refuses each piece and the page still works.
check_policy() {
  local name=$1
  python3 - "$work/$name.html" "$source_dir/tests/browser/policy_probe.js" "$work/$name-policy.html" <<'INJECT'
import base64, hashlib, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
probe = open(sys.argv[2], encoding="utf-8").read()
digest = base64.b64encode(hashlib.sha256(probe.encode("utf-8")).digest()).decode()
page = page.replace("; script-src '", "; script-src 'sha256-%s' '" % digest, 1)
policy = re.search(r'<meta http-equiv="Content-Security-Policy"[^>]*>', page).group(0)
page = page.replace(policy, policy + "<script>" + probe + "</script>"
                    '<base href="https://example.invalid/">', 1)
page = page.replace("</body>",
    '<script>window.injected = "script";</script>'
    '<img src="data:," alt="" onerror="window.injected = \'handler\'">'
    '<style>#probe-style{color:rgb(1,2,3)}</style>'
    '<p id="probe-style" style="background-color:rgb(4,5,6)">probe</p>'
    '<form id="probe-form" action="https://example.invalid/" method="get"><input name="q" aria-label="q"></form>'
    "</body>", 1)
open(sys.argv[3], "w", encoding="utf-8").write(page)
INJECT
  browse "$name-policy" --window-size=1400,900 --virtual-time-budget=5000 --dump-dom "file://$work/$name-policy.html" >/dev/null
  grep -q ':CONSOLE.*"policy ok' "$work/$name-policy.log" ||
    fail "$name's policy: $(grep ':CONSOLE' "$work/$name-policy.log" | grep "policy \(ok\|wrong\)" | cut -c1-2000 || echo 'no answer from the probe')"
  echo "$name: $(grep -o '"policy ok[^"]*"' "$work/$name-policy.log")"
}
check_policy week

# check_nodes NAME: the sort buttons and the filter box of the list of all
# nodes, a probe clicking and typing in a copy of the page. How long a
# sort takes is bench/page_sort's to measure, on a machine at rest.
check_nodes() {
  local name=$1
  with_probe "$work/$name.html" nodes_probe.js "$work/$name-nodes.html"
  browse "$name-nodes" --window-size=1400,900 --dump-dom "file://$work/$name-nodes.html" >/dev/null
  grep -q ':CONSOLE.*"nodes ok' "$work/$name-nodes.log" ||
    fail "$name's list of nodes: $(grep ':CONSOLE' "$work/$name-nodes.log" || echo 'no answer from the probe')"
  echo "$name: $(grep -o '"nodes ok[^"]*"' "$work/$name-nodes.log")"
}
check_nodes week

# check_view NAME: a node's own view and the downloads (view_probe.js), in
# a copy of the page that holds export's JSON and CSV of the same run.
check_view() {
  local name=$1
  TZ=Europe/Berlin faketime -f "2026-12-22 12:00:00" "$krel_log" export --csv \
    --output "$work/$name.csv" "$work/$name.cfg" || fail "krel-log export --csv failed on $name"
  local expected
  expected=$(python3 -c 'import json,sys; print("var krelExpected=" + json.dumps({"json": open(sys.argv[1], encoding="utf-8").read(), "csv": open(sys.argv[2], encoding="utf-8", newline="").read()}) + ";")' \
    "$work/$name.json" "$work/$name.csv")
  with_probe "$work/$name.html" view_probe.js "$work/$name-view.html" "$expected"$'\n'
  browse "$name-view" --window-size=1400,900 --virtual-time-budget=5000 --dump-dom "file://$work/$name-view.html" >/dev/null
  grep -q ':CONSOLE.*"view ok' "$work/$name-view.log" ||
    fail "$name's node view or downloads: $(grep ':CONSOLE' "$work/$name-view.log" | cut -c1-2000 || echo 'no answer from the probe')"
  echo "$name: $(grep -o '"view ok[^"]*"' "$work/$name-view.log")"
}
check_view week
# The view of the busiest node on a phone.
busiest=$(python3 -c 'import json,sys; n=max(json.load(open(sys.argv[1]))["nodes"], key=lambda n: n["ins"]+n["outs"]); print("node-%d-%d-%d-%d" % (n["zone"], n["net"], n["node"], n["point"]))' "$work/week.json")
for width in 320 390; do check_layout week "$width" "$busiest"; done

# A night window over midnight, on a phone: its charts begin at 22.
"$krel_log" synth --records 20000 --nodes 10 --days 7 --end 1797933600 --seed 7 "$work/night.log"
printf 'LOGFILE %s\nSTATFILE %s\nTEMPLATE %s\nSTARTDAY 8\nENDDAY 0\nWORKTIME 22:00-06:00\nCRASH 300\n' \
  "$work/night.log" "$work/night.txt" "$source_dir/examples/report.tpl" >"$work/night.cfg"
html_and_export night "$work/night.cfg"
check_page night 1600
for width in 320 390; do check_layout night "$width"; done
check_axe night
grep -q 'class="label hours"><text x="[0-9.]*" y="[0-9]*">22</text>' "$work/night.html" ||
  fail "the night window's chart does not begin at 22"

# Periods of 30 and 90 days, on a phone: the chart of days writes a date
# only where it has room, clear of the next, of the measures' names and
# of the chart's edge.
for days in 30 90; do
  "$krel_log" synth --records 20000 --nodes 10 --days "$days" --end 1797933600 --seed 11 \
    "$work/days$days.log"
  printf 'LOGFILE %s\nSTATFILE %s\nTEMPLATE %s\nSTARTDAY %d\nENDDAY 0\nWORKTIME CM\nCRASH 300\n' \
    "$work/days$days.log" "$work/days$days.txt" "$source_dir/examples/report.tpl" "$days" \
    >"$work/days$days.cfg"
  html_and_export "days$days" "$work/days$days.cfg"
  for width in 320 390; do check_layout "days$days" "$width"; done
  check_axe "days$days"
done

# 16,000 nodes over a week, a work window with a half hour.
"$krel_log" synth --records 400000 --nodes 16000 --days 8 --end 1797933600 --seed 5 \
  "$work/large.log"
printf 'LOGFILE %s\nSTATFILE %s\nTEMPLATE %s\nSTARTDAY 8\nENDDAY 0\nWORKTIME 07:30-22:00\nCRASH 300\n' \
  "$work/large.log" "$work/large.txt" "$source_dir/examples/report.tpl" >"$work/large.cfg"
html_and_export large "$work/large.cfg" --title "Station 2:5020/10 & <friends>"
check_page large 1200
for width in 320 390; do check_layout large "$width"; done
check_nodes large
check_print large 6
# A period that no event falls in, under a title of 200 characters without
# a space (as long as the page takes one): words in place of the charts,
# and the title wraps on a phone.
printf '2026-12-10 09:00:00 +0000 Dial 30\n' >"$work/empty.log.txt"
TZ=UTC "$krel_log" compose "$work/empty.log.txt" "$work/empty.log"
printf 'LOGFILE %s\nSTATFILE %s\nTEMPLATE %s\nSTARTDAY 1\nENDDAY 0\nWORKTIME 08:00-17:00\n' \
  "$work/empty.log" "$work/empty.txt" "$source_dir/examples/report.tpl" >"$work/empty.cfg"
html_and_export empty "$work/empty.cfg" --title "$(printf 'Station%.0s' $(seq 1 29))Station"
grep -q '<p class="note">No line activity in the period.</p>' "$work/empty.html" ||
  fail "the empty period's page does not say it in words"
for width in 320 390; do check_layout empty "$width"; done
check_axe empty
check_axe empty dark
echo "headless Chromium loaded the pages without a console message"
