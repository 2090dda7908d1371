#TotalGraph,2:*/*.*,Zone 2# #NodeLinks#
#TotalGraph,*:*/*.*#
#TotalGraph#
