#scale# #SCALE# #Scales# #Line,1,2,3# ##
#,x#
