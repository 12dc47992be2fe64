% 10^5 appends to a vector: v(end + 1) = x.
v = [];
tic;
for i = 1:100000
  v(end + 1) = i * 0.5;
end
t = toc;
fprintf('check %d %.1f\n', numel(v), sum(v));
fprintf('time %.6f\n', t);
