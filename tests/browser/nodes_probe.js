// Injected into a copy of a page by html_browser_test.sh: clicks the sort
// buttons of the list of all nodes and types patterns into its filter box,
// then says on the console whether each came out right, with the times of
// its eleven sorts (the style and layout each made included) for
// bench/page_sort, which measures them, and how long a broad match took to
// lay out, as "nodes ok: sort N ms (N, ...), filter SHOWN of ALL, a broad
// match laid out in N ms" or "nodes wrong: ...".
addEventListener("load", function () {
  var list = document.getElementById("node-list");
  var heads = list.getElementsByTagName("thead")[0].rows[0].cells, wrong = [];
  function rows() {
    var v = [];
    Array.prototype.forEach.call(list.getElementsByTagName("tbody"), function (b) {
      Array.prototype.forEach.call(b.rows, function (r) { v.push(r); });
    });
    return v;
  }
  function column(c) { return rows().map(function (r) { return r.cells[c].textContent; }); }
  var units = {B: 1, kB: 1e3, MB: 1e6, GB: 1e9, TB: 1e12, PB: 1e15, EB: 1e18};
  function count(t) {
    var m = t.match(/^\d{1,3}(,\d{3})*$/);
    return m ? Number(t.replace(/,/g, "")) : NaN;
  }
  function size(t) {
    var m = t.match(/^([0-9]+\.?[0-9]?) (B|kB|MB|GB|TB|PB|EB)$/);
    return m ? m[1] * units[m[2]] : NaN;
  }
  function ordered(v, key, down) {
    for (var i = 1; i < v.length; i++) {
      var a = key(v[i - 1]), b = key(v[i]);
      if (isNaN(a) || isNaN(b) || (down ? a < b : a > b)) return false;  // NaN: not its form
    }
    return true;
  }
  // Each place of the page in order.
  var ids = ["totals", "top-nodes", "nodes"].map(function (id) { return document.getElementById(id); });
  if (ids.some(function (e) { return !e; }) ||
      !(ids[0].compareDocumentPosition(ids[1]) & 4) || !(ids[1].compareDocumentPosition(ids[2]) & 4)) {
    wrong.push("#totals, #top-nodes and #nodes are not there in that order");
  }
  // A time line names its cells' states when the pointer comes to it.
  Array.prototype.slice.call(document.querySelectorAll("svg.tl"), 0, 20).forEach(function (svg) {
    svg.dispatchEvent(new MouseEvent("mouseover", {bubbles: true}));
    var title = svg.querySelector("title"), text = title ? title.textContent : "";
    if (!/^(not on line|\d\d:\d\d-\d\d:\d\d (first part|last part|whole slot|CRASH)(, \d\d:\d\d-\d\d:\d\d (first part|last part|whole slot|CRASH))*)$/.test(text)) {
      wrong.push("a time line's states: \"" + text + "\"");
    }
  });
  // Every chart's values by keyboard and by touch: one bar of each chart
  // takes Tab, the arrows move along, and a focused or tapped bar's title
  // stands in the line under its chart.
  Array.prototype.forEach.call(document.querySelectorAll("svg.chart"), function (svg) {
    var name = svg.id || svg.getAttribute("class"), say = svg.nextElementSibling;
    var cells = svg.querySelectorAll("[tabindex]");
    var entries = svg.querySelectorAll("[tabindex='0']").length;
    if (!cells.length || entries !== 1) wrong.push(name + ": " + cells.length + " bars, " + entries + " take Tab");
    if (!say || say.hidden || !say.classList.contains("readout")) return wrong.push(name + ": no readout");
    function title(c) { return c.querySelector("title").textContent; }
    cells[0].focus();
    if (say.textContent !== title(cells[0])) wrong.push(name + " focused says \"" + say.textContent + "\"");
    cells[0].dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowRight", bubbles: true}));
    if (document.activeElement !== cells[1] || say.textContent !== title(cells[1])) {
      wrong.push(name + ": ArrowRight did not move to the next bar");
    }
    var last = cells[cells.length - 1];
    last.dispatchEvent(new MouseEvent("click", {bubbles: true}));
    if (document.activeElement !== last || say.textContent !== title(last)) {
      wrong.push(name + ": a tap does not show the bar's value");
    }
  });
  var strip = document.querySelectorAll("svg.bad .hit rect"), busy = document.querySelectorAll("#series-chart .hit rect");
  if (strip.length !== busy.length || Array.prototype.some.call(strip, function (r) {
        return !/^\d\d:\d\d-\d\d:\d\d: \d+ bad answers?$/.test(r.querySelector("title").textContent);
      })) {
    wrong.push("the bad-answer strip's " + strip.length + " cells lack their counts");
  }
  var top = document.querySelectorAll("#top-nodes tbody tr").length;
  if (top < 1 || top > 50) wrong.push(top + " busiest nodes");
  var original = column(0).join(), steps = [], times = [];
  function timed(head, check) {
    steps.push(function (next) {
      var started = performance.now();
      heads[head].firstChild.click();
      void list.getBoundingClientRect().height;  // the style and layout it made
      times.push(Math.round(performance.now() - started));
      check();
      next();
    });
  }
  timed(1, function () { if (!ordered(column(1), count, false)) wrong.push("In ascending"); });
  timed(1, function () {
    if (!ordered(column(1), count, true)) wrong.push("In descending");
    if (heads[1].getAttribute("aria-sort") !== "descending") wrong.push("aria-sort");
  });
  timed(3, function () {});
  timed(3, function () { if (!ordered(column(3), size, true)) wrong.push("Received descending"); });
  timed(0, function () { if (column(0).join() !== original) wrong.push("Address ascending"); });
  for (var more = 0; more < 5; more++) timed(more % 2 ? 2 : 1, function () {});
  timed(0, function () { if (column(0).join() !== original) wrong.push("Address ascending"); });
  var filtered = "";
  steps.push(function (next) {
    var input = document.getElementById("node-filter"), all = rows();
    if (!input || document.getElementById("node-filter-box").hidden) {
      wrong.push("no filter box");
      return next();
    }
    function type(text) {
      input.value = text;
      input.dispatchEvent(new Event("input"));
      return all.filter(function (r) { return !r.hidden; });
    }
    var first = all[0].cells[0].textContent.match(/^(-?\d+):(-?\d+)\//);
    var pattern = first[1] + ":" + first[2] + "/*.*";
    var shown = type(pattern);
    if (!shown.length || shown.some(function (r) {
          return r.cells[0].textContent.indexOf(first[1] + ":" + first[2] + "/") !== 0;
        })) {
      wrong.push(pattern + " shows " + shown.length + " rows, not only its own");
    }
    if (all.length > 1 && shown.length === all.length) wrong.push(pattern + " narrows nothing");
    filtered = shown.length + " of " + all.length;
    var others = type("!" + first[1] + ":*/*.*").length;
    if (others + all.filter(function (r) { return r.cells[0].textContent.indexOf(first[1] + ":") === 0; }).length !== all.length) {
      wrong.push("a pattern with ! shows " + others + " rows");
    }
    // Patterns as an operator types them: the parts not typed yet are any.
    var zoneNet = first[1] + ":" + first[2], want = shown.length;
    [zoneNet, zoneNet + "/", zoneNet + "/*", zoneNet + "/*."].forEach(function (typed) {
      var got = type(typed).length;
      if (got !== want) wrong.push(typed + " shows " + got + " rows, " + pattern + " " + want);
    });
    // A lone number: a net or a node; other text: a part of the address.
    var nets = type(first[2]).length, number = +first[2];
    var wantNets = all.filter(function (r) {
      var a = r.cells[0].textContent.match(/^-?\d+:(-?\d+)\/(-?\d+)\./);
      return +a[1] === number || +a[2] === number;
    }).length;
    if (nets !== wantNets) wrong.push(first[2] + " shows " + nets + " rows, not " + wantNets);
    var part = all[all.length - 1].cells[0].textContent.slice(-4);
    var holding = type(part).length, wantHolding = all.filter(function (r) {
      return r.cells[0].textContent.indexOf(part) >= 0;
    }).length;
    if (holding !== wantHolding || !holding) wrong.push(part + " shows " + holding + " rows, not " + wantHolding);
    if (type("no such node").length !== 0) wrong.push("a text in no address shows rows");
    if (document.getElementById("node-filter-count").textContent !==
        "0 of " + all.length + " nodes whose address holds \u201cno such node\u201d") {
      wrong.push("the count says \"" + document.getElementById("node-filter-count").textContent + "\"");
    }
    if (type("").length !== all.length) wrong.push("an empty box hides rows");
    next();
  });
  // A broad match laid out: from typing it to the style and layout it
  // made, the fastest of five; measured, not judged (timings belong in
  // bench/).
  var drawn = [];
  steps.push(function (next) {
    var input = document.getElementById("node-filter"), text = list.querySelector("tbody td").textContent;
    for (var round = 0; round < 5; round++) {
      input.value = "";
      input.dispatchEvent(new Event("input"));
      void list.getBoundingClientRect().height;
      var started = performance.now();
      input.value = text.slice(0, text.indexOf(":") + 1) + "*";
      input.dispatchEvent(new Event("input"));
      void list.getBoundingClientRect().height;
      drawn.push(Math.round(performance.now() - started));
    }
    next();
  });
  (function run(i) {
    if (i < steps.length) return steps[i](function () { run(i + 1); });
    // The times are reported, never judged: the fastest, then all.
    var fastest = Math.min.apply(null, times);
    console.log(wrong.length ? "nodes wrong: " + wrong.join(", ")
                             : "nodes ok: sort " + fastest + " ms (" + times.join(", ") +
                               "), filter " + filtered + ", a broad match laid out in " +
                               Math.min.apply(null, drawn) + " ms (" + drawn.join(", ") + ")");
  })(0);
});
