abc #TotalDials
