                         MAIL STATION STATISTICS

Period         #StartDate#, #StartTime# to #EndDate#, #EndTime#
#IfNodes#Links          #TotalLinks# nodes called or called in

CALLS AND LINE
  Numbers dialled   #TotalDials,Int,8#        Calls answered  #TotalAnswers,Int,8#
  Line busy         #TotalBusy,Time#        On line         #TotalOnline,Time#
  Answered share    #TotalAnswers*100/(TotalAnswers+TotalDials),Int,7#%        On line share   #TotalOnline/(TotalBusy/100),Int,7#%

MAIL SESSIONS              Incoming      Outgoing         Total
  Sessions             #TotalIns,Int,12#  #TotalOuts,Int,12#  #TotalIns+TotalOuts,Int,12#
  Time on line             #TotalInElapsed,Time,ZeroHour#      #TotalOutElapsed,Time,ZeroHour#      #TotalInElapsed+TotalOutElapsed,Time,ZeroHour#
  Mail                        #TotalInMail,Size#         #TotalOutMail,Size#         #TotalInMail+TotalOutMail,Size#
  Echo mail                   #TotalInEcho,Size#         #TotalOutEcho,Size#         #TotalInEcho+TotalOutEcho,Size#
  Files                       #TotalInFiles,Size#         #TotalOutFiles,Size#         #TotalInFiles+TotalOutFiles,Size#
  Average session          #TotalInElapsed/TotalIns,Time#      #TotalOutElapsed/TotalOuts,Time#      #(TotalInElapsed+TotalOutElapsed)/(TotalIns+TotalOuts),Time#

TRAFFIC                    Received          Sent         Total
  Mail                        #TotalRecvMail,Size#         #TotalSentMail,Size#         #TotalRecvMail+TotalSentMail,Size#
  Echo mail                   #TotalRecvEcho,Size#         #TotalSentEcho,Size#         #TotalRecvEcho+TotalSentEcho,Size#
  Files                       #TotalRecvFiles,Size#         #TotalSentFiles,Size#         #TotalRecvFiles+TotalSentFiles,Size#
  All                         #TotalRecvMail+TotalRecvEcho+TotalRecvFiles,Size#         #TotalSentMail+TotalSentEcho+TotalSentFiles,Size#         #TotalRecvMail+TotalRecvEcho+TotalRecvFiles+TotalSentMail+TotalSentEcho+TotalSentFiles,Size#

LINE ACTIVITY BY TIME OF DAY (share of each slot over the period)

#BusyGraph,ðþÛ²ú±°, 50%#
                #Scale#
                #TimeLine#

Answered calls that led to no session (darker: more of them)
                #Line#
Bad answers     #BadGraph#
                #TimeLine#

NODES            Time line (left/right half: first/last part of a slot,
                 X: called in again within the CRASH time)
Address         #TimeLine#   In  Out Recvd  Sent   Online
                #Scale#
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
