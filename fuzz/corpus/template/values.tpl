Dials: #TotalDials,Int,6#  Answers: #TotalAnswers#
Nodes: #IfNodes#found #TotalLinks#
