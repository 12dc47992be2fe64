% Runaway recursion stops at the depth limit within seconds with the
% stack's overflow, instead of growing the block to its limit first.
function r = runaway(n)
  r = runaway(n + 1);
endfunction

runaway(1);
