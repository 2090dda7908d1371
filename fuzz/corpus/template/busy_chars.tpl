#BusyGraph,abcdefg,caption#
#BusyGraph,ab#
#NodeGraph#
#NodeIns#
