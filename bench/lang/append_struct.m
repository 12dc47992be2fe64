% 10^5 appends to a struct array: st(end + 1).f = x.
st = struct('f', 0);
tic;
for i = 1:100000
  st(end + 1).f = i;
end
t = toc;
fprintf('check %d %d\n', numel(st), st(end).f);
fprintf('time %.6f\n', t);
