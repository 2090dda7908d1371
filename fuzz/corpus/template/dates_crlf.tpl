#StartDate# #StartTime# #EndDate# #EndTime#
#StartDate,x,y#
