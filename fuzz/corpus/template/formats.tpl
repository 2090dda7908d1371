#7200,Time# #59,Time,ZeroHour# #4294967295,Time# #999,Size# #1000,Size# #100000000,Size,-# #-1,Size#
