// Injected into a copy of a page by html_browser_test.sh after axe-core's
// own script: runs axe-core on the page and says on the console
// "axe ok N rules" or "axe wrong: RULE (N nodes: SELECTOR), ...".
addEventListener("load", function () {
  axe.run(document, {resultTypes: ["violations"]}).then(function (result) {
    var wrong = result.violations.map(function (v) {
      return v.id + " (" + v.nodes.length + " nodes: " + v.nodes[0].target.join(" ") + ")";
    });
    console.log(wrong.length ? "axe wrong: " + wrong.join(", ")
                             : "axe ok " + result.passes.length + " rules");
  }, function (error) { console.log("axe wrong: " + error); });
});
