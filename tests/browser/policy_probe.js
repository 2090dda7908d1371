// Injected first into the head of a copy of a page by html_browser_test.sh,
// ahead of markup an attacker might slip in: an inline script, a handler,
// a <base>, a form, a <style> and a style attribute. Says on the console
// whether the page's policy refused each (the browser's own report, and no
// effect seen) while the page's own style sheet and script still work, as
// "policy ok: refused DIRECTIVES" or "policy wrong: ...".
var refused = [];
addEventListener("securitypolicyviolation", function (e) {
  if (refused.indexOf(e.effectiveDirective) < 0) refused.push(e.effectiveDirective);
});
addEventListener("load", function () {
  var wrong = [];
  if (window.injected) wrong.push("the injected " + window.injected + " ran");
  if (document.baseURI.indexOf("file:") !== 0) wrong.push("<base> moved the links to " + document.baseURI);
  var probe = document.getElementById("probe-style"), looks = getComputedStyle(probe);
  if (looks.color === "rgb(1, 2, 3)") wrong.push("the injected <style> applied");
  if (looks.backgroundColor === "rgb(4, 5, 6)") wrong.push("the injected style attribute applied");
  // The page's own: its style sheet, and its script's buttons and box.
  if (getComputedStyle(document.querySelector("svg.defs")).position !== "absolute") {
    wrong.push("the page's style sheet did not apply");
  }
  var list = document.getElementById("node-list");
  if (!list || !list.querySelector("thead button") || document.getElementById("node-filter-box").hidden) {
    wrong.push("the page's script did not run");
  }
  document.getElementById("probe-form").submit();
  setTimeout(function () {
    ["script-src-elem", "script-src-attr", "base-uri", "form-action", "style-src-elem",
     "style-src-attr"].forEach(function (d) {
      if (refused.indexOf(d) < 0) wrong.push("no refusal by " + d);
    });
    console.log(wrong.length ? "policy wrong: " + wrong.join(", ")
                             : "policy ok: refused " + refused.sort().join(" "));
  }, 500);
});
