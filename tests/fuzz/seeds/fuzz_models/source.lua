3-- counts
function Count(n)
  return n + 1
end
