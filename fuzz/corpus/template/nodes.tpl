#NodeCycle,*:*/*.0##NodeGraph# #NodeIns,Int,4# #NodeOuts,Int,4# #NodeRecvMail+NodeRecvEcho+NodeRecvFiles,Size# #NodeSentMail+NodeSentEcho+NodeSentFiles,Size# #NodeInElapsed+NodeOutElapsed,Time#
#NodeCycle,*:*/*.!##NodeGraph# #NodeIns,Int,4# #NodeOuts,Int,4# #NodeRecvMail+NodeRecvEcho+NodeRecvFiles,Size# #NodeSentMail+NodeSentEcho+NodeSentFiles,Size# #NodeInElapsed+NodeOutElapsed,Time#  point
#IfCycleNodes#                #Line#
#IfCycleNodes##TotalGraph,*:*/*.!,Points# #NodeIns,Int,4# #NodeOuts,Int,4# #NodeRecvMail+NodeRecvEcho+NodeRecvFiles,Size# #NodeSentMail+NodeSentEcho+NodeSentFiles,Size# #NodeInElapsed+NodeOutElapsed,Time#  #NodeLinks# points
                #Line#
#TotalGraph,1:*/*.*,Zone 1# #NodeIns,Int,4# #NodeOuts,Int,4# #NodeRecvMail+NodeRecvEcho+NodeRecvFiles,Size# #NodeSentMail+NodeSentEcho+NodeSentFiles,Size# #NodeInElapsed+NodeOutElapsed,Time#  #NodeLinks# nodes
#TotalGraph,1:100/*.*,Net 1:100# #NodeIns,Int,4# #NodeOuts,Int,4# #NodeRecvMail+NodeRecvEcho+NodeRecvFiles,Size# #NodeSentMail+NodeSentEcho+NodeSentFiles,Size# #NodeInElapsed+NodeOutElapsed,Time#  #NodeLinks# nodes
#TotalGraph,!1:*/*.*,Other zones# #NodeIns,Int,4# #NodeOuts,Int,4# #NodeRecvMail+NodeRecvEcho+NodeRecvFiles,Size# #NodeSentMail+NodeSentEcho+NodeSentFiles,Size# #NodeInElapsed+NodeOutElapsed,Time#  #NodeLinks# nodes
#TotalGraph,*:*/*.*,All nodes# #TotalIns,Int,4# #TotalOuts,Int,4# #TotalRecvMail+TotalRecvEcho+TotalRecvFiles,Size# #TotalSentMail+TotalSentEcho+TotalSentFiles,Size# #TotalInElapsed+TotalOutElapsed,Time#  #TotalLinks# nodes
                #Scale#
                #TimeLine#
