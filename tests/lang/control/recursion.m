% Deep recursion runs.
function s = depth_sum(n)
  if n == 0
    s = 0;
  else
    s = n + depth_sum(n - 1);
  end
endfunction

assert(depth_sum(10000) == 50005000)
assert(depth_sum(20000) == 200010000)
