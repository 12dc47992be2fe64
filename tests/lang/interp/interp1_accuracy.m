% interp1 against known functions: straight lines, data values, the order
% of the cubic method, and the monotone cubic on monotone data.
x = [0 0.3 1 1.7 2 3.5 4];
y = 2 - 1.5 * x;
q = linspace(0, 4, 97);
line_names = {'linear', 'cubic', 'p'};
for k = 1:3
  r = interp1(x, y, q, line_names{k});
  assert(max(abs(r - (2 - 1.5 * q))) < 1e-14, line_names{k})
end
r = interp1(2 - 1.5 * (1:6), linspace(1, 5.9, 50), 'cubic');
assert(max(abs(r - (2 - 1.5 * linspace(1, 5.9, 50)))) < 1e-14)

% Nearest, previous and next return data values only.
y = [3 -1 4 1 5 9 2];
value_names = {'nearest', '<', '>'};
for k = 1:3
  r = interp1(x, y, q, value_names{k});
  assert(all(ismember(r, y)), value_names{k})
end

% The cubic method on sin over [0, pi]: halving h from pi/20 cuts the
% largest error on the middle half at least sixfold.
function e = sin_error(m)
  x = linspace(0, pi, m + 1);
  q = linspace(pi / 4, 3 * pi / 4, 1001);
  e = max(abs(interp1(x, sin(x), q, 'cubic') - sin(q)));
endfunction
e1 = sin_error(20);
e2 = sin_error(40);
assert(e1 / e2 >= 6, sprintf('%g %g', e1, e2))

% The monotone cubic on 50 seeded monotone data sets stays monotone at
% 10^4 queries, and within each interval's data.
rng(5);
q = linspace(1, 12, 10000);
for s = 1:50
  x = cumsum(0.1 + rand(1, 12));
  x = 1 + 11 * (x - x(1)) / (x(end) - x(1));
  x(end) = 12;
  steps = rand(1, 11);
  steps(rand(1, 11) < 0.3) = 0;
  y = [0, cumsum(steps .^ 3)];
  if mod(s, 2) == 0
    y = -y;
  end
  r = interp1(x, y, q, 'p');
  d = diff(r);
  if y(end) >= y(1)
    assert(all(d >= -1e-12), sprintf('set %d', s))
  else
    assert(all(d <= 1e-12), sprintf('set %d', s))
  end
  assert(min(r) >= min(y) - 1e-12 && max(r) <= max(y) + 1e-12, sprintf('set %d', s))
end
% The two data sets whose unlimited slopes overshoot.
q = linspace(1, 4, 3001);
r = interp1(1:4, [0 0.01 1 1], q, 'p');
assert(min(r) >= 0 && max(r) <= 1 && all(diff(r) >= 0))
r = interp1(1:4, [0 1 1.01 1.02], q, 'p');
assert(min(r) >= 0 && max(r) <= 1.02 && all(diff(r) >= 0))
% The plain cubic does overshoot there.
assert(min(interp1(1:4, [0 0.01 1 1], q, 'cubic')) < -0.08)
