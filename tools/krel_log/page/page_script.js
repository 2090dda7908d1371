(function(){var main=document.querySelector("main"),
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
var units={B:1,kB:1e3,MB:1e6,GB:1e9,TB:1e12,PB:1e15,EB:1e18,K:1e3,M:1e6};
// Every key a number: the list comes in address order, so an address's key
// is its place there; a count's commas and a size's unit are read away.
function key(s,x,c){if(c===0)return x.i;
var m=s.match(/^(\d+):(\d\d):(\d\d)$/);if(m)return m[1]*3600+m[2]*60+ +m[3];
m=s.replace(/,/g,"").match(/^([\d.]+) ?(B|kB|MB|GB|TB|PB|EB|K|M)?$/);if(m)return m[1]*(m[2]?units[m[2]]:1);return 0;}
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
// A pattern as an operator types it, each part * (any), digits (equal) or
// ! and digits (not equal), a part not typed yet any: zone:net/node.point,
// zone:net, net/node.point without the zone; a lone number is a net or a
// node; any other text is looked for in the addresses.
function part(t){if(t===""||t==="*"||t==="!")return{any:true};var not=t.charAt(0)==="!";
if(not)t=t.slice(1);return/^\d+$/.test(t)?{not:not,v:Number(t)}:null;}
function test(t){if(/^\d+$/.test(t)){var n=Number(t);return{what:" of net or node "+t,
ok:function(a){return a[1]===n||a[2]===n;}};}
var m=/^(?:([^:\/.]*):)?([^:\/.]*)(?:\/([^:\/.]*)(?:\.([^:\/.]*))?)?$/.exec(t.slice(0,28)),p=null;
if(m&&(m[1]!==undefined||m[3]!==undefined)){p=[m[1],m[2],m[3],m[4]].map(function(x){
return part(x||"");});if(!p.every(function(x){return x;}))p=null;}
if(p)return{what:"",ok:function(a){for(var i=0;i<4;i++){var x=p[i];
if(!x.any&&(a[i]===x.v)===x.not)return false;}return a.length===4;}};
return{what:" whose address holds \u201c"+t+"\u201d",text:true,ok:function(a,s){
return s.indexOf(t)>=0;}};}
// Rows change only where their state does, and each of the later tables
// keeps its rows unlaid until it comes into view: a table of no row shown
// is hidden, any other is given the height of the rows it shows.
var tall=0;function filter(){var t=input.value.trim(),f=t?test(t):null,shown=0,at=0;
if(!tall)tall=bodies[0].rows.length?bodies[0].rows[0].getBoundingClientRect().height:20;
Array.prototype.forEach.call(bodies,function(b,j){var here=0;
for(var e=at+sizes[j];at<e;at++){var x=rows[at],s=x.r.cells[0].textContent,a=x.a;
if(a===undefined)a=x.a=address(s);var show=!f||f.ok(a,s);if(x.r.hidden===show)x.r.hidden=!show;
if(show)here++;}shown+=here;var chunk=b.parentNode.parentNode;
if(chunk.classList.contains("chunk")){chunk.hidden=!here;
chunk.style.containIntrinsicSize=f?Math.ceil(here*tall)+"px":"";}});
said.textContent=f?shown+" of "+rows.length+" nodes"+f.what:"";}
input.addEventListener("input",filter);})();
(function(){
// A chart's value where it is focused or tapped, in the line under it; the
// Tab key enters a chart at one bar and the arrow keys move along its bars.
Array.prototype.forEach.call(document.querySelectorAll("svg.chart"),function(svg){
var cells=svg.querySelectorAll("[tabindex]"),say=svg.nextElementSibling;
if(!cells.length||!say||!say.classList.contains("readout"))return;say.hidden=false;
Array.prototype.forEach.call(cells,function(c,i){c.setAttribute("tabindex",i?"-1":"0");});
function show(c){var t=c.querySelector("title");if(t)say.textContent=t.textContent;}
svg.addEventListener("focusin",function(e){show(e.target);});
svg.addEventListener("click",function(e){var c=e.target.closest("[tabindex]");if(c){c.focus();
show(c);}});svg.addEventListener("keydown",function(e){
var i=Array.prototype.indexOf.call(cells,e.target),
j={ArrowRight:i+1,ArrowDown:i+1,ArrowLeft:i-1,ArrowUp:i-1,Home:0,End:cells.length-1}[e.key];
if(i<0||j===undefined)return;j=Math.max(0,Math.min(cells.length-1,j));e.preventDefault();
cells[i].setAttribute("tabindex","-1");cells[j].setAttribute("tabindex","0");cells[j].focus();});});
})();
(function(){
// A node's own view: the node the URL names (its row's id) with its figures
// by day and last contact from the "node-days" block and its time line; each
// address of the list becomes the link that opens it.
var block=document.getElementById("node-days"),view=document.getElementById("node-view"),
list=document.getElementById("node-list");if(!block||!view||!list)return;
var data=JSON.parse(block.textContent),rows=list.querySelectorAll("tbody tr"),index={};
Array.prototype.forEach.call(rows,function(r,i){index[r.id]=i;var c=r.cells[0],
a=document.createElement("a");a.href="#"+r.id;a.textContent=c.textContent;c.textContent="";
c.appendChild(a);});
function two(n){return(n<10?"0":"")+n;}
function num(n){return n.toLocaleString("en-US");}
function open(){var i=index[location.hash.slice(1)];if(i===undefined){view.hidden=true;return;}
var row=rows[i],d=data.nodes[i],table=document.getElementById("node-view-days"),body=table.tBodies[0]||table.createTBody(),n=d.length-d.length%6,
title=document.getElementById("node-view-title"),line=document.getElementById("node-view-line");
title.textContent="Node "+row.cells[0].textContent;body.textContent="";
for(var k=0;k<n;k+=6){var tr=body.insertRow(),th=document.createElement("th");th.scope="row";
th.textContent=data.dates[d[k]];tr.appendChild(th);for(var j=1;j<6;j++){var s=d[k+j];
tr.insertCell().textContent=j===4?Math.floor(s/3600)+":"+two(Math.floor(s/60)%60)+":"+two(s%60)
:num(s);}}
if(!n){var e=body.insertRow().insertCell();e.colSpan=6;
e.textContent="No session in a work window of the period.";}
document.getElementById("node-view-last").textContent=n<d.length?"Last contact "+
d[n]:"No contact in the period.";
line.textContent="";var svg=row.cells[row.cells.length-1].querySelector("svg");
if(svg)line.appendChild(svg.cloneNode(true));
view.hidden=false;view.scrollIntoView();title.focus();}
window.addEventListener("hashchange",open);open();})();
(function(){
// The run's JSON and CSV as krel-log export writes them, made from the
// "export-data" block when a link is first clicked.
var block=document.getElementById("export-data"),box=document.getElementById("downloads");
if(!block||!box)return;var x;box.hidden=false;
// The address parts that the rows leave out: none in the totals' row.
function parts(a){return a==="*"?["","","",""]:a.split(/[:\/.]/);}
function csv(){return x.csv_header+"\r\n"+x.csv_rows.map(function(r){var f=r.split(",");
f.splice.apply(f,[1,0].concat(parts(f[0])));return f.join(",")+x.csv_period+"\r\n";}).join("");}
function json(){var head=x.csv_header.split(","),nodes=x.timelines.map(function(t,i){
t=t.replace(/([A-Z])(\d+)/g,function(m,c,n){return c.repeat(+n);});
var f=x.csv_rows[i].split(",");f.splice.apply(f,[1,0].concat(parts(f[0])));var s="    {\"address\": \""+f[0]+"\", \"zone\": "+f[1]+
", \"net\": "+f[2]+", \"node\": "+f[3]+", \"point\": "+f[4];
for(var j=5;j<head.length-2;j++)s+=", \""+head[j]+"\": "+f[j];
var marks=[];for(j=0;j<x.slots;j++){var c=t.charCodeAt(j>>1)-65;
var k=x.marks.length;marks.push("\""+x.marks[j&1?c%k:Math.floor(c/k)]+"\"");}
return s+", \"timeline\": ["+marks.join(",")+"]}";});return x.json_head+(nodes.length?"\n"+nodes.join(",\n")+"\n  ]":"]")+x.json_tail;}
[["download-json",json,"application/json"],["download-csv",csv,"text/csv"]].forEach(function(l){
var a=document.getElementById(l[0]),made=false;a.addEventListener("click",function(){if(made)return;
if(!x)x=JSON.parse(block.textContent);made=true;
a.href=URL.createObjectURL(new Blob([l[1]()],{type:l[2]}));});});})();
