#include "html_style.h"

// Colours keep their meaning for colour-blind readers (the Okabe-Ito
// palette, grey for External); every second series in the stack is also
// hatched, and the time lines tell their cells apart by place and height.
extern const char kPageStyle[] = R"(:root{color-scheme:light dark;--fg:#1b1b1b;--bg:#fff;
--muted:#555;--rule:#ccc;--panel:#f3f3f3;--grid:#d9d9d9;--tick:#e3e3e3;--hatch:rgba(255,255,255,.55);
--answer:#e69f00;--dial:#56b4e9;--incoming:#0072b2;--outgoing:#009e73;--terminal:#f0e442;
--bbs:#cc79a7;--external:#8c8c8c;--window:#fff4c8;--bad0:#eee;--bad1:#fdd0a2;--bad2:#fd8d3c;
--bad3:#d94801;--bad4:#7f2704;--half:#6aaed6;--full:#08519c;--crash:#d55e00;--note:#fff0d6}
@media (prefers-color-scheme:dark){:root{--fg:#e8e8e8;--bg:#151515;--muted:#aaa;--rule:#444;
--panel:#222;--grid:#3a3a3a;--tick:#2c2c2c;--hatch:rgba(0,0,0,.45);--incoming:#3d9be0;
--window:#3b3520;--bad0:#2a2a2a;--bad1:#6b3a12;--bad2:#b35a14;--bad3:#ee7d2b;--bad4:#ffc38a;
--half:#3f77a6;--full:#9fd0f5;--crash:#ff8c42;--note:#3b2e16}}
*{box-sizing:border-box}
body{margin:0 auto;padding:1rem 1.25rem 3rem;max-width:64rem;color:var(--fg);background:var(--bg);
font:100%/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Liberation Sans",sans-serif}
h1{font-size:1.6rem;margin:.5rem 0}h2{font-size:1.25rem;margin:2rem 0 .5rem;
border-bottom:1px solid var(--rule)}h3{font-size:1.05rem;margin:1.25rem 0 .4rem}
.facts{display:grid;grid-template-columns:max-content 1fr;gap:.1rem 1rem;margin:0}
.facts dt{color:var(--muted)}.facts dd{margin:0}
.alert,.note{background:var(--note);padding:.5rem .75rem;border-left:4px solid var(--crash)}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
th,td{padding:.15rem .5rem;text-align:right;border-bottom:1px solid var(--rule)}
th{font-weight:600}th:first-child,td:first-child{text-align:left}
thead th{vertical-align:bottom}
.scroll{overflow-x:auto;max-width:100%;position:relative}.facts dd{overflow-wrap:anywhere}
.figures{display:flex;flex-wrap:wrap;gap:1rem 2.5rem;align-items:flex-start}
.chart{display:block;width:100%;height:auto}
.chart text{font-size:11px;fill:var(--muted)}.percent text{text-anchor:end}
.hours text{text-anchor:middle}
.grid{stroke:var(--grid);stroke-width:1;fill:none}.tick{stroke:var(--muted);stroke-width:1}
.window{fill:var(--window)}
.s-answer{fill:url(#hatch-answer)}.s-dial{fill:var(--dial)}
.s-incoming{fill:url(#hatch-incoming)}.s-outgoing{fill:var(--outgoing)}
.s-terminal{fill:url(#hatch-terminal)}.s-bbs{fill:var(--bbs)}.s-external{fill:var(--external)}
.hatch path{stroke:var(--hatch);stroke-width:1.5}
.bad0{fill:var(--bad0)}.bad1{fill:var(--bad1)}.bad2{fill:var(--bad2)}.bad3{fill:var(--bad3)}
.bad4{fill:var(--bad4)}
.legend{list-style:none;padding:0;margin:.5rem 0;display:flex;flex-wrap:wrap;gap:.25rem 1rem}
.legend li{display:flex;align-items:center;gap:.35rem}
.swatch{width:1rem;height:1rem;border:1px solid var(--rule)}
.tl{display:block;width:100%;height:.8rem;background:var(--panel) repeating-linear-gradient(90deg,
var(--grid) 0 1px,transparent 1px 4.16667%)}
.tl path{fill:none;stroke-width:3}.tl .h{stroke:var(--half)}.tl .f{stroke:var(--full)}
.tl .x{stroke:var(--crash);stroke-width:4}
.tl-axis{display:grid;grid-template-columns:repeat(8,1fr);font-weight:400;font-size:.75rem;
color:var(--muted);text-align:left}
.nodes{width:100%;min-width:46rem;table-layout:fixed}.nodes col.addr{width:9.5em}.nodes col.num{width:5.2em}
.nodes col.time{width:5.5em}.nodes col.wide{width:8em}
.nodes td:last-child{padding-top:.3rem;padding-bottom:.3rem}
.nodes th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer;
text-decoration:underline dotted}
.nodes th[aria-sort=ascending] button::after{content:" \25B2"}
.nodes th[aria-sort=descending] button::after{content:" \25BC"}
.chunk{content-visibility:auto;contain-intrinsic-size:auto 6900px}
.slots{font-size:.85rem}summary{cursor:pointer;margin:.75rem 0}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
footer{margin-top:2rem;color:var(--muted);font-size:.85rem}
@media (max-width:30rem){body{padding:.75rem .5rem 2rem}.chart text{font-size:20px}
.hours text:nth-child(even){display:none}}
@media (max-width:22rem){.chart text{font-size:24px}}
@media print{:root{--fg:#000;--bg:#fff;--muted:#333;--panel:#fff}body{max-width:none;padding:0;
font-size:10pt}*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
h2{break-after:avoid}tr,figure{break-inside:avoid}.nodes th button{text-decoration:none}
details{display:none}}
)";

// Sorts the node table by the clicked column: addresses by their four
// numbers, times and sizes by their value. The page works without it.
extern const char kPageScript[] = R"((function(){var list=document.getElementById("node-list");
if(!list)return;var bodies=list.getElementsByTagName("tbody");
var heads=list.getElementsByTagName("thead")[0].rows[0].cells;
function key(s){var m=s.match(/^(\d+):(\d+)\/(\d+)\.(\d+)$/);if(m)return m.slice(1).map(Number);
m=s.match(/^(\d+):(\d\d):(\d\d)$/);if(m)return[m[1]*3600+m[2]*60+ +m[3]];
m=s.match(/^([\d.]+)([KM]?)$/);if(m)return[m[1]*(m[2]=="M"?1e6:m[2]=="K"?1e3:1)];return[s];}
function cmp(x,y){for(var i=0;i<x.length;i++)if(x[i]!==y[i])return x[i]<y[i]?-1:1;return 0;}
Array.prototype.forEach.call(heads,function(h,c){if(h.classList.contains("nosort"))return;
var n=document.createElement("button");n.type="button";n.textContent=h.textContent;
h.textContent="";h.appendChild(n);n.addEventListener("click",function(){
var up=h.getAttribute("aria-sort")!=="ascending";
Array.prototype.forEach.call(heads,function(x){x.removeAttribute("aria-sort");});
h.setAttribute("aria-sort",up?"ascending":"descending");var rows=[],sizes=[];
Array.prototype.forEach.call(bodies,function(b){sizes.push(b.rows.length);
Array.prototype.forEach.call(b.rows,function(r){rows.push({r:r,k:key(r.cells[c].textContent),i:rows.length});});});
rows.sort(function(x,y){return(up?1:-1)*cmp(x.k,y.k)||x.i-y.i;});var next=0;
Array.prototype.forEach.call(bodies,function(b,j){var f=document.createDocumentFragment();
for(var e=next+sizes[j];next<e;next++)f.appendChild(rows[next].r);b.appendChild(f);});});});})();
)";
