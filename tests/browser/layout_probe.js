// Injected into a copy of a page by html_browser_test.sh: says on the
// console whether the page fits the window's width without a sideways
// scroll, whether the charts' labels stand inside their charts and clear
// of each other, whether a size stays with its unit, and how large the
// charts' text is drawn (with a node's view open where the page is
// opened at the node's anchor), as
// "layout ok WIDTH min-text PX" or "layout wrong: ...".
addEventListener("load", function () {
  var wrong = [], root = document.documentElement;
  if (root.scrollWidth > root.clientWidth) {
    var wide = [];
    Array.prototype.forEach.call(document.body.querySelectorAll("*"), function (e) {
      if (wide.length < 3 && e.getBoundingClientRect().right > root.clientWidth + 1 &&
          e.parentElement.getBoundingClientRect().right <= root.clientWidth + 1) {
        wide.push(e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") +
                  (e.className && e.className.baseVal === undefined ? "." + e.className : ""));
      }
    });
    wrong.push("the page scrolls sideways: " + root.scrollWidth + " > " + root.clientWidth +
               " (" + wide.join(", ") + ")");
  }
  var least = Infinity;
  Array.prototype.forEach.call(document.querySelectorAll("svg.chart"), function (svg) {
    var box = svg.viewBox.baseVal, drawn = svg.getBoundingClientRect().width;
    if (!box || !box.width || !drawn) return;
    Array.prototype.forEach.call(svg.querySelectorAll("text"), function (t) {
      var style = getComputedStyle(t);
      if (style.display === "none") return;
      least = Math.min(least, parseFloat(style.fontSize) * drawn / box.width);
    });
  });
  if (least < 9) wrong.push("chart text drawn " + least.toFixed(1) + " px high");
  // Each chart's labels inside its box and clear of one another.
  Array.prototype.forEach.call(document.querySelectorAll("svg.chart"), function (svg) {
    var box = svg.viewBox.baseVal, name = svg.id || svg.getAttribute("class"), boxes = [];
    Array.prototype.forEach.call(svg.querySelectorAll("text"), function (t) {
      if (getComputedStyle(t).display === "none") return;
      var b = t.getBBox();
      if (b.x < box.x - 0.5 || b.y < box.y - 0.5 || b.x + b.width > box.x + box.width + 0.5 ||
          b.y + b.height > box.y + box.height + 0.5) {
        wrong.push(name + ": \"" + t.textContent + "\" cut by the chart's edge (" + [b.x, b.y, b.width, b.height].map(Math.round) + " in " + [box.width, box.height] + ")");
      }
      boxes.forEach(function (o) {
        if (b.x < o.b.x + o.b.width && o.b.x < b.x + b.width && b.y < o.b.y + o.b.height &&
            o.b.y < b.y + b.height) {
          wrong.push(name + ": \"" + t.textContent + "\" overlaps \"" + o.text + "\"");
        }
      });
      boxes.push({b: b, text: t.textContent});
    });
  });
  // A size stays on one line with its unit.
  Array.prototype.forEach.call(document.querySelectorAll("td"), function (td) {
    if (!/\d [kMGTPE]?B$/.test(td.textContent)) return;
    var range = document.createRange();
    range.selectNodeContents(td);
    var tops = {};
    Array.prototype.forEach.call(range.getClientRects(), function (r) { if (r.width) tops[Math.round(r.top)] = 1; });
    if (Object.keys(tops).length > 1) wrong.push("\"" + td.textContent + "\" breaks over lines");
    if (td.scrollWidth > td.clientWidth + 1) wrong.push("\"" + td.textContent + "\" overflows its cell");
  });
  // Opened at a node's anchor, the page shows that node's view.
  var view = document.getElementById("node-view");
  if (location.hash && view && view.hidden) wrong.push("the view of " + location.hash + " is not open");
  console.log(wrong.length ? "layout wrong: " + wrong.join(", ")
                           : "layout ok " + root.clientWidth + " min-text " + least.toFixed(1));
});
