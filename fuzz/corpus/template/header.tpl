                         MAIL STATION STATISTICS

Period         #StartDate#, #StartTime# to #EndDate#, #EndTime#
#IfNodes#Links          #TotalLinks# nodes called or called in

CALLS AND LINE
  Numbers dialled   #TotalDials,Int,8#        Calls answered  #TotalAnswers,Int,8#
  Line busy         #TotalBusy,Time#        On line         #TotalOnline,Time#
  Answered share    #TotalAnswers*100/(TotalAnswers+TotalDials),Int,7#%        On line share   #TotalOnline/(TotalBusy/100),Int,7#%

MAIL SESSIONS              Incoming      Outgoing         Total
  Sessions             #TotalIns,Int,12#  #TotalOuts,Int,12#  #TotalIns+TotalOuts,Int,12#
