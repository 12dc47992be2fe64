% A value nested n deep, c = {c} n times, for n = 10^5 and 10^6: lines
% "time n seconds" and "check n 1" (the top is a one-element list). One
% untimed build of 10^6 first grows the block, so that the
% times are the builds' own, not the block's growth.
c = 1;
for k = 1:1e6
  c = {c};
end
clear c
for n = [1e5 1e6]
  c = 1;
  tic;
  for k = 1:n
    c = {c};
  end
  t = toc;
  fprintf('time %d %.6f\n', n, t);
  fprintf('check %d %d\n', n, iscell(c) && numel(c) == 1);
  clear c
end
