#IfNodes##IfNodes##IfCycleNodes#x
#NodeCycle,*:*/*.*##IfNodes##NodeGraph#
