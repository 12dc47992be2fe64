% Reading c{k} and st(k).f for 10^5 elements of varying length, first in
% order and then in a scattered order (every element once).
n = 100000;
c = {};
for k = 1:n
  c{end + 1} = repmat('a', 1, mod(k, 7));
  st(k).f = k;
end
p = mod((1:n) * 7919, n) + 1;
tic;
s = 0;
for k = 1:n
  x = c{k};
  s = s + numel(x) + st(k).f;
end
r = 0;
for i = 1:n
  k = p(i);
  x = c{k};
  r = r + numel(x) * k + st(k).f;
end
t = toc;
fprintf('check %d %d\n', s, r);
fprintf('time %.6f\n', t);
