                         MAIL #7200,Time# #59,Time,ZeroHour# #4294967295,Time# #999,Size# #1000,Size# #100000000,Size,-# #-1,,7777777777777777777777777777777777777777777777777777777iz59,Time,ZeroHour# #4294967295,Time# #999,Size# #1000,Size# #100000000,Size,-# #-1,,7777777777777777777777777777777777777777777777777777777ize#
e#
D LINE
  Numbers dialled   #TotalDials,Int,8#     0  Cal#ls answered  #TotalAnswers,Int,8#
  Line busy         #Tot'alBusy,Time#        On line         #TotalOnline,Time#
  Answered share    #TotalAnswers*100/(TotalAnsw7200,Time# #59ers+TotalDials),Int,7#%        On line share   #TotalOnline/(TotalBusy/100),Int,7#%

MAIL SESSIONS              Incoming      O,Time,ZeroHutgooing