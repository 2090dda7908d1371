#NodeCycle,*:*/*.!##NodeOuts,Int,-3#
#NodeCycle,!2:*/*.*#
#NodeCycle,*:*/*#
