#NodeCycle,2:5020/*.*##NodeIns# #NodeGraph#
#IfCycleNodes#matched
#NodeCycle,9:9/9.9#nothing
#IfCycleNodes#dropped
