#include "page/html_style.h"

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
.hours text{text-anchor:middle}.day-bars rect{fill:var(--incoming)}.day-bars.d1 rect{
fill:var(--outgoing)}.day-bars.d2 rect{fill:var(--bbs)}
.grid{stroke:var(--grid);stroke-width:1;fill:none}.tick{stroke:var(--muted);stroke-width:1}
.window{fill:var(--window)}.hit rect{fill:transparent}.hit rect:hover{fill:var(--grid);
fill-opacity:.35}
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
var(--grid) 0 1px,transparent 1px var(--hour,4.167%))}
.tl path{fill:none;stroke-width:3}.tl .h{stroke:var(--half)}.tl .f{stroke:var(--full)}
.tl .x{fill:var(--crash);stroke:none}
.tl-axis{display:flex;font-weight:400;font-size:.75rem;color:var(--muted);text-align:left}
.tl-axis span{flex:3 1 0;min-width:0}.tl-axis .w1{flex-grow:1}.tl-axis .w2{flex-grow:2}
.nodes{width:100%;min-width:46rem;table-layout:fixed}.nodes col.addr{width:9.5em}.nodes col.num{width:5.2em}
.nodes col.time{width:5.5em}.nodes col.wide{width:8em}
.nodes td:last-child{padding-top:.3rem;padding-bottom:.3rem}
.nodes th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer;
text-decoration:underline dotted}
.nodes th[aria-sort=ascending] button::after{content:" \25B2"}
.nodes th[aria-sort=descending] button::after{content:" \25BC"}
.chunk{content-visibility:auto;contain-intrinsic-size:auto 6900px}
nav ul{list-style:none;padding:0;margin:.75rem 0;display:flex;flex-wrap:wrap;gap:.25rem 1.25rem}
.top td.share{white-space:nowrap}.bar{width:6rem;height:.7rem;margin-right:.3rem;
background:var(--panel);vertical-align:middle}.bar rect{fill:var(--incoming)}
.filter input{font:inherit;padding:.15rem .35rem;width:14rem;max-width:100%}
.filter small{color:var(--muted)}.filtered .chunk{content-visibility:visible}
.print-note{display:none}.def{display:block;font-weight:400;font-size:.8rem;
color:var(--muted);max-width:16rem}.facts .def{display:inline}
.slots{font-size:.85rem}summary{cursor:pointer;margin:.75rem 0}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
footer{margin-top:2rem;color:var(--muted);font-size:.85rem}
@media (max-width:30rem){body{padding:.75rem .5rem 2rem}.chart text{font-size:20px}
.hours text:nth-child(even){display:none}}
@media (max-width:22rem){.chart text{font-size:24px}}
@media print{:root{--fg:#000;--bg:#fff;--muted:#333;--panel:#fff}body{max-width:none;padding:0;
font-size:10pt}*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
h2,h3{break-after:avoid}tr,figure,.keep,.chart{break-inside:avoid}.nodes th button{text-decoration:none}
details{display:none}nav,.filter{display:none}
body:not(.print-all) #node-list,body:not(.print-all) #nodes .legend{display:none}
body:not(.print-all) .print-note{display:block}.chunk{content-visibility:visible}}
)";

// Names the states of a time line's cells when the pointer comes to it.
// Sorts the list of all nodes by the clicked column (addresses by their
// four numbers, times and sizes by their value), each cell's key read once,
// and narrows it to the nodes of an address pattern, read as Krel reads one
// (report/patterns.h). The page works without it.
extern const char kPageScript[] = R"((function(){var main=document.querySelector("main"),
first=+main.getAttribute("data-first-slot"),hour=+main.getAttribute("data-slots-per-hour");
function at(c){var m=(first+c)*60/hour%1440;return(m<600?"0":"")+Math.floor(m/60)+":"+
(m%60<10?"0":"")+m%60;}
// A time line's cells as text, each run of one state with its times.
function states(svg){var n=svg.viewBox.baseVal.width/2,cells=[];
Array.prototype.forEach.call(svg.querySelectorAll("path"),function(p){
var k=p.getAttribute("class"),d=p.getAttribute("d"),m,re;if(k==="x"){re=/M(\d+) 4l/g;
while((m=re.exec(d)))cells[m[1]>>1]="CRASH";}else{re=/M(\d+) 2\.5h(\d+)/g;
while((m=re.exec(d))){var x=+m[1],w=+m[2];if(k==="h")cells[x>>1]=x%2?"last part":"first part";
else for(var i=x>>1;i<(x+w)>>1;i++)cells[i]="whole slot";}}});var parts=[];
for(var i=0;i<n;){if(!cells[i]){i++;continue;}var j=i;while(j<n&&cells[j]===cells[i])j++;
parts.push(at(i)+"-"+at(j)+" "+cells[i]);i=j;}return parts.length?parts.join(", "):"not on line";}
document.addEventListener("mouseover",function(e){var s=e.target.closest&&e.target.closest("svg.tl");
if(!s||s.querySelector("title"))return;
var t=document.createElementNS(s.namespaceURI,"title");t.textContent=states(s);
s.insertBefore(t,s.firstChild);});})();
(function(){var list=document.getElementById("node-list");
if(!list)return;var bodies=list.getElementsByTagName("tbody");
var heads=list.getElementsByTagName("thead")[0].rows[0].cells,rows=[],sizes=[];
Array.prototype.forEach.call(bodies,function(b){sizes.push(b.rows.length);
Array.prototype.forEach.call(b.rows,function(r){rows.push({r:r,i:rows.length,a:undefined});});});
function address(s){var m=s.match(/^(-?\d+):(-?\d+)\/(-?\d+)\.(-?\d+)$/);
return m?m.slice(1).map(Number):[];}
var units={B:1,kB:1e3,MB:1e6,GB:1e9,K:1e3,M:1e6};
// Every key a number: the list comes in address order, so an address's key
// is its place there.
function key(s,x,c){if(c===0)return x.i;
var m=s.match(/^(\d+):(\d\d):(\d\d)$/);if(m)return m[1]*3600+m[2]*60+ +m[3];
m=s.match(/^([\d.]+) ?(B|kB|MB|GB|K|M)?$/);if(m)return m[1]*(m[2]?units[m[2]]:1);return 0;}
// A column's keys, read once, by each row's place in the address order.
var keys=[];function keysOf(c){if(!keys[c]){var k=new Float64Array(rows.length);
rows.forEach(function(x){k[x.i]=key(x.r.cells[c].textContent,x,c);});keys[c]=k;}return keys[c];}
Array.prototype.forEach.call(heads,function(h,c){if(h.classList.contains("nosort"))return;
var n=document.createElement("button");n.type="button";n.textContent=h.textContent;
h.textContent="";h.appendChild(n);n.addEventListener("click",function(){
var up=h.getAttribute("aria-sort")!=="ascending",s=up?1:-1,k=keysOf(c);
Array.prototype.forEach.call(heads,function(x){x.removeAttribute("aria-sort");});
h.setAttribute("aria-sort",up?"ascending":"descending");
rows.sort(function(x,y){return s*(k[x.i]-k[y.i])||x.i-y.i;});var next=0,
// Rows move between bodies taken out of the page, which is many times faster.
all=Array.prototype.slice.call(bodies),places=all.map(function(b){var p=b.parentNode;
p.removeChild(b);return p;});all.forEach(function(b,j){
for(var e=next+sizes[j];next<e;next++)b.appendChild(rows[next].r);});
all.forEach(function(b,j){places[j].appendChild(b);});});});
var box=document.getElementById("node-filter-box"),input=document.getElementById("node-filter"),
said=document.getElementById("node-filter-count");if(!box||!input)return;box.hidden=false;
function part(t){if(t==="*")return{any:true};var not=t.charAt(0)==="!";if(not)t=t.slice(1);
if(!/^\d*$/.test(t))return null;return{not:not,v:t===""?0:Number(t)};}
function pattern(t){t=t.slice(0,28);var c=t.indexOf(":");if(c<0)return null;
var s=t.indexOf("/",c+1);if(s<0)return null;var d=t.indexOf(".",s+1);if(d<0)return null;
var p=[part(t.slice(0,c)),part(t.slice(c+1,s)),part(t.slice(s+1,d)),part(t.slice(d+1))];
return p.every(function(x){return x;})?p:null;}
function matches(p,a){for(var i=0;i<4;i++){var x=p[i];
if(!x.any&&(a[i]===x.v)===x.not)return false;}return a.length===4;}
input.addEventListener("input",function(){var t=input.value.trim(),p=t?pattern(t):null,shown=0;
rows.forEach(function(x){var a=x.a;if(a===undefined)a=x.a=address(x.r.cells[0].textContent);
var show=!p||matches(p,a);x.r.hidden=!show;if(show)shown++;});
list.classList.toggle("filtered",!!p);
said.textContent=t&&!p?"not an address pattern: all nodes shown":
p?shown+" of "+rows.length+" nodes":"";});})();
)";
