// A probe of a node's own view and of the downloads, after the page's
// script, with `krelExpected` (krel-log export's JSON and CSV texts of the
// same run) defined before it. It opens the first node that had a session
// by its anchor and checks that the view's days add up to export's figures
// of the node, then clicks both download links and checks that their
// texts equal export's byte for byte. Says "view ok ..." or "view wrong:
// ..." on the console.
(function(){var wrong=[],blobs={},made=URL.createObjectURL;
URL.createObjectURL=function(b){blobs.last=b;return made.call(URL,b);};
var json=JSON.parse(krelExpected.json),node=json.nodes.find(function(n){return n.ins+n.outs>0;});
function num(t){return Number(t.replace(/,/g,""));}
function secs(t){var p=t.split(":");return p[0]*3600+p[1]*60+ +p[2];}
function checkView(){var id="node-"+[node.zone,node.net,node.node,node.point].join("-"),
view=document.getElementById("node-view"),sums=[0,0,0,0];
if(!document.getElementById(id))wrong.push("no row "+id);
if(view.hidden)wrong.push("the view of "+id+" is hidden");
var title=document.getElementById("node-view-title").textContent;
if(title!=="Node "+node.address)wrong.push("title "+title);
Array.prototype.forEach.call(view.querySelectorAll("tbody tr"),function(r){
for(var c=1;c<=4;c++)sums[c-1]+=c===4?secs(r.cells[c].textContent):num(r.cells[c].textContent);});
var want=[node.ins,node.outs,node.recv_mail+node.recv_echo+node.recv_files+node.sent_mail+
node.sent_echo+node.sent_files,node.in_elapsed+node.out_elapsed];
if(sums.join()!==want.join())wrong.push("days of "+node.address+" add up to "+sums+", not "+want);
if(!/^Last contact \d{4}-\d\d-\d\d \d\d:\d\d$/.test(document.getElementById("node-view-last").textContent))
wrong.push("last contact: "+document.getElementById("node-view-last").textContent);
if(!document.querySelector("#node-view-line svg.tl"))wrong.push("no time line in the view");}
function download(id,want,then){var a=document.getElementById(id);a.addEventListener("click",
function(e){e.preventDefault();});blobs.last=null;a.click();
if(!blobs.last){wrong.push(id+" made no Blob");then();return;}
blobs.last.text().then(function(t){if(t!==want){var i=0;while(t[i]===want[i])i++;
wrong.push(id+" differs at byte "+i+": "+JSON.stringify(t.slice(i,i+40))+" for "+
JSON.stringify(want.slice(i,i+40)));}then();});}
function done(){console.log(wrong.length?"view wrong: "+wrong.join("; "):"view ok "+node.address+
", "+krelExpected.json.length+" bytes of JSON and "+krelExpected.csv.length+" of CSV");}
if(document.getElementById("downloads").hidden)wrong.push("the downloads are hidden");
window.addEventListener("hashchange",function once(){window.removeEventListener("hashchange",once);
setTimeout(function(){checkView();download("download-json",krelExpected.json,function(){
download("download-csv",krelExpected.csv,done);});},0);});
location.hash="#node-"+[node.zone,node.net,node.node,node.point].join("-");})();
