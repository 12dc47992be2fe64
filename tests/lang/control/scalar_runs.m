% Straight runs of scalar statements (reads of real scalar locals, double
% literals, + - * / .* ./, assignments, comparisons in if and while) must
% give what the general instructions give, for every operand they do not
% take too: other classes, arrays, globals, persistents, objects, names
% made by eval, errors and growth of the block in the middle.
use tally

% The common loop, and the same sums in closed form.
s = 0;
for i = 1:1000
  s = s + i * 0.5;
end
assert(s == 250250)
p = 1; q = 0; r = 0;
for k = 1:20
  p = p * 2;
  q = q - k / 4;
  r = (r + k) ./ 1 .* 1 - 0;
end
assert(p == 2^20 && q == -52.5 && r == 210)

% Deep expressions hold more operands than a run keeps in registers.
a = 1; b = 2; c = 3; d = 4; e = 5; f = 6;
x = a + (b * (c - (d / (e + (f - (a + (b * 2)))))));
assert(x == 1 + 2 * (3 - 4 / (5 + (6 - 5))))
y = a - b - c - d - e - f + 1.5 * a * 2 / b;
assert(y == -17.5)
z = ((((a + 1) * 2 + 3) * 4 + 5) * 6 + 7) / 8;
assert(z == ((((1 + 1) * 2 + 3) * 4 + 5) * 6 + 7) / 8)

% IEEE results: signed zeros, infinities and NaN.
zero = 0; one = 1; m1 = -1;
t = one / zero;
u = m1 / zero;
v = zero / zero;
w = zero * m1;
assert(t == Inf && u == -Inf && isnan(v) && w == 0 && 1 / w == -Inf)
nz = -zero;
assert(1 / nz == -Inf && 1 / (nz + 0) == Inf && 1 / (nz - 0) == -Inf && 1 / -nz == Inf)
neg = -(one + 2) * -m1;
assert(neg == -3)
% The left divisions divide their second operand by the first.
ld = [zero \ one, zero .\ m1, zero \ zero, 4 \ one, m1 .\ nz, 2 \ (8 .\ 4)];
assert(isequal(ld(1:2), [Inf -Inf]) && isnan(ld(3)) && ld(4) == 0.25 && 1 / ld(5) == Inf)
assert(ld(6) == 0.25)

% Comparisons in if and while, NaN included.
hits = 0;
for k = 1:6
  if k < 3
    hits = hits + 1;
  end
  if k >= 5
    hits = hits + 10;
  end
  if k == 4
    hits = hits + 100;
  end
  if k ~= 4
    hits = hits + 1000;
  end
  if k > 2.5
    hits = hits + 10000;
  end
  if k <= 1
    hits = hits + 100000;
  end
end
assert(hits == 2 + 20 + 100 + 5000 + 40000 + 100000)
if v == v
  error('NaN equals itself');
end
if v < 1 || v > 1 || v <= 1 || v >= 1
  error('NaN compared true');
end
if ~(v ~= v)
  error('NaN not unequal to itself');
end
if nz ~= zero
  error('-0 differs from 0');
end
n = 0; left = 10;
while left > 0.5
  left = left - 1;
  n = n + 1;
end
assert(n == 10 && left == 0)

% Operands of other classes and shapes take the general instructions: the
% results are those of the operator functions.
cases = {int8(100), 100; 'a', 1; true, true; single(2), 3; 1i, 1i; 2, 1i; ...
         [1 2 3], 2; 4, [1 2]; uint8(3), -5; 2, int16(7); [], 1};
for k = 1:size(cases, 1)
  x = cases{k, 1};
  y = cases{k, 2};
  r1 = x + y;
  r2 = x - y;
  r3 = x .* y * 1;
  r4 = x ./ y / 1;
  r5 = -x + y;
  assert(same(r1, plus(x, y)) && same(r2, minus(x, y)), sprintf('case %d', k))
  assert(same(r5, plus(uminus(x), y)), sprintf('case %d', k))
  if isscalar(x) && isscalar(y)
    r6 = (x .\ y) \ 1;
    assert(same(r6, mldivide(ldivide(x, y), 1)), sprintf('case %d', k))
  end
  assert(same(r3, mtimes(times(x, y), 1)) && same(r4, mrdivide(rdivide(x, y), 1)), sprintf('case %d', k))
end
em = [];
em = em + 1;
assert(isempty(em))
if [1 1] < 2
  hits = -1;
end
assert(hits == -1)
if [] == 1
  error('empty condition taken');
end

% A local that changes class or shape between statements.
h = 1;
for k = 1:4
  h = h + 1;
  if k == 2
    h = [h h];
  end
end
assert(isequal(h, [5 5]))
g = [1 2];
g = 3;
g = g * 2;
assert(g == 6)
lp = 0;
for k = 1:3
  k = k * 10;
  lp = lp + k;
end
assert(lp == 60 && k == 30)

% Globals, persistents and names made by eval.
global gx
gx = 1;
gx = gx + 2;
assert(gx == 3)
function bump_global()
  global gx
  gx = gx * 2 + 1;
endfunction
bump_global();
assert(gx == 7)
function r = read_global()
  global gx
  r = gx;
endfunction
for gx = 1:3
  gx = gx * 10;
  assert(read_global() == gx)
end
assert(gx == 30)
function r = count_calls()
  persistent calls
  if isempty(calls)
    calls = 0;
  end
  calls = calls + 1;
  r = calls * 1;
endfunction
count_calls();
assert(count_calls() == 2)
function r = persistent_loop()
  persistent pk
  if isempty(pk)
    pk = 0;
  end
  base = pk;
  for pk = 1:4
    pk = pk + 0.5 + base;
  end
  r = pk;
endfunction
assert(persistent_loop() == 4.5 && persistent_loop() == 9)
eval('ev = 5;');
ev = ev * 2 + 1;
assert(ev == 11)
for k = 1:3
  eval('ev = ev + k;');
  ev = ev * 1;
end
assert(ev == 17)

% An object's operators run.
o = Tally();
o = o + 1;
o = o + 2.5;
assert(total(o) == 3.5)
o = -o;
assert(total(o) == -3.5)
if o < 4
  hits = 7;
end
assert(hits == 7)

% An error in the middle of a run leaves the assignments before it done
% and the one it stopped untouched.
aa = 1; bb = 2;
try
  aa = aa + 1;
  bb = bb + aa * set_later;
  error('no error');
catch err
  assert(strcmp(err.identifier, 'OZM:undefVar'), err.message)
end
assert(aa == 2 && bb == 2)
try
  aa = aa * 3;
  bb = bb - aa / undefined_name_here;
  error('no error');
catch err
  assert(strcmp(err.identifier, 'OZM:undefFunOrVar'), err.message)
end
assert(aa == 6 && bb == 2)
set_later = 1;
try
  bb = bb + [1 2] * [3 4];
catch err
  assert(~isempty(err.message))
end
assert(bb == 2)

% Values larger than the block the loop started with, made between runs.
acc = 0;
for k = 1:4
  big = zeros(1, 500000 * k);
  acc = acc + k * 0.5 + numel(big) / 500000;
end
assert(acc == 5 + 10)

% Functions: inputs, outputs and recursion.
function y = poly3(x)
  y = ((2 * x + 3) * x - 1) * x + 0.25;
endfunction
assert(poly3(2) == 26.25 && poly3(-1) == 2.25)
function r = depth(n)
  if n <= 0
    r = 0;
  else
    r = depth(n - 1) + n * 0.5;
  end
endfunction
assert(depth(200) == 10050)
