#BusyGraph,, 50%#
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
