% Sorting and sets of values large enough that the block grows while they
% run: each call asks for room, and runs again once the block has grown.
n = 200000;
x = mod((1:n) * 7919, 100003) / 7;  % every residue, most of them twice
[s, i] = sort(x);
assert(all(diff(s) >= 0) && isequal(x(i), s))
assert(s(1) == 0 && i(1) == 100003)
steps = diff(i);
assert(all(steps(diff(s) == 0) > 0))  % equal values keep their order
[u, first, j] = unique(x);
assert(numel(u) == 100003 && isequal(u, (0:100002) / 7) && isequal(u(j), x))
assert(isequal(x(first), u) && all(first <= 100003))
tf = ismember(u, u(1:2:end));
assert(isequal(tf, mod(1:100003, 2) == 1))
[c, ia, ib] = intersect(x, x(1:10));
assert(numel(c) == 10 && isequal(x(ia), c') && isequal(ia, ib))
