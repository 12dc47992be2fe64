% Values larger than the block the program started with: the host grows the
% block and the instruction that asked for room runs again.
x = zeros(1, 3000000);
x(end) = 5;
assert(sum(x) == 5);
y = (1:4000000) * 2;
assert(y(end) == 8000000);
c = {y, x};
assert(numel(c{1}) == 4000000);
s.big = [y y];
assert(numel(s.big) == 8000000);
