% 10^5 appends to a cell array: c{end + 1} = x.
c = {};
tic;
for i = 1:100000
  c{end + 1} = i;
end
t = toc;
fprintf('check %d %d\n', numel(c), c{end});
fprintf('time %.6f\n', t);
