// Injected into a copy of a page by html_browser_test.sh: says on the
// console whether the page fits the window's width without a sideways
// scroll and how large the charts' text is drawn, as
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
  console.log(wrong.length ? "layout wrong: " + wrong.join(", ")
                           : "layout ok " + root.clientWidth + " min-text " + least.toFixed(1));
});
