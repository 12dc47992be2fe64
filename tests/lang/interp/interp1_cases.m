% interp1: the edge cases, the method table, NaN queries, repeated
% coordinates and the errors.
assert(interp1([10 20 30], 1.5) == 15)
assert(isnan(interp1([10 20 30], 3)))
assert(interp1([1 2 3], [10 20 30], 3) == 30)
assert(interp1([1 2 3], [10 20 30], 4, 'linear', 0) == 0)
r = interp1([1 2 3], [10 20 30], [2 4], 'linear', 1j);
assert(isequal(r, [20, 1j]))
assert(interp1([1 2 3], [10 20 40], 2.5, 'nearest') == 20)
assert(interp1([1 2 3], [10 20 40], 2.6, 'nearest') == 40)
assert(interp1([1 2 3], [10 20 40], 2, '>') == 40)
assert(interp1([1 2 3], [10 20 40], 3, '<') == 20)
% The words 'next' and 'previous' are '>' and '<' (otherwise the first
% character counts: 'nx' is nearest, 'pchip' the monotone cubic).
x = [1 2 3];
y = [10 20 40];
for q = [1 1.5 2 2.4 3]
  assert(interp1(x, y, q, 'next') == interp1(x, y, q, '>'))
  assert(interp1(x, y, q, 'previous') == interp1(x, y, q, '<'))
end
assert(interp1(x, y, 2.4, 'next') == 40 && interp1(x, y, 2.4, 'previous') == 20)
assert(interp1(x, y, 2.4, 'nx') == 20)
assert(interp1(x, y, 1.5, 'pchip') == interp1(x, y, 1.5, 'p'))
assert(isequal(interpn(x, y, 2.4, 'next'), 40) && isequal(interpn(x, y, 2.4, 'previous'), 20))
assert(interp1([1 2 3], [10 20 40], 1.5, '') == 15 && interp1([1 2 3], [10 20 40], 1.5, '1') == 15)
assert(interp1([1 2 3], [10 20 40], 2.6, '0') == 40)

% Methods (rows) at an inner point, a grid point, the last point and
% outside, with the default and with a real and a complex extrapolation
% value; x = [1 2 4 5], y = [10 20 40 30]. The last coordinate lies in the
% last interval, so '<' and '>' both give the point before it there.
x = [1 2 4 5];
y = [10 20 40 30];
q = [3.5 2 5 6 0.5];
names = {'nearest', 'linear', '<', '>'};
expected = [40 20 30 NaN NaN;
            35 20 30 NaN NaN;
            20 20 40 NaN NaN;
            40 40 40 NaN NaN];
for k = 1:numel(names)
  r = interp1(x, y, q, names{k});
  assert(same_values(r, expected(k, :)), names{k})
  r = interp1(x, y, q, names{k}, -1);
  e = expected(k, :);
  e(4:5) = -1;
  assert(isequal(r, e), names{k})
  r = interp1(x, y, q, names{k}, 2 - 3i);
  e(4:5) = 2 - 3i;
  assert(isequal(r, e), names{k})
end
cubics = {'cubic', 'p'};
for k = 1:2
  r = interp1(x, y, q, cubics{k}, 7);
  assert(isequal(r(2:5), [20 30 7 7]), cubics{k})
  assert(r(1) > 20 && r(1) < 45, cubics{k})
end
% The cubic method through a parabola is not exact at the ends.
xp = [0 1 2 3];
r = interp1(xp, xp .^ 2, [0.5 1.5], 'cubic');
assert(r(2) == 2.25 && abs(r(1) - 0.25) > 0.01)
% The monotone cubic flattens at a local extremum of the data.
r = interp1([1 2 3], [0 1 0], [1.9 2 2.1], 'p');
assert(r(2) == 1 && all(r <= 1))

% A NaN query gets the extrapolation value with every method, with explicit
% and implicit coordinates.
all_names = {'nearest', 'linear', 'cubic', 'p', '<', '>'};
for k = 1:numel(all_names)
  m = all_names{k};
  assert(isnan(interp1([1 2 3], [10 20 30], NaN, m)), m)
  assert(interp1([1 2 3], [10 20 30], NaN, m, 5) == 5, m)
  assert(interp1([10 20 30], NaN, m, 5) == 5, m)
  r = interp1([1 2 3], [10 20 30], [2.5 NaN], m, 5);
  assert(r(1) == interp1([1 2 3], [10 20 30], 2.5, m) && r(2) == 5, m)
end
% Repeated coordinates: a zero-width interval takes its upper point; the
% cubic methods refuse them.
assert(interp1([1 2 2], [10 20 30], 2) == 30)
assert(interp1([1 2 2 3], [10 20 30 40], 2) == 30)
assert(interp1([1 2 2 3], [10 20 30 40], 1.5) == 15)
check_error_id(@() interp1([1 2 2 3], [10 20 30 40], 1.5, 'cubic'), 'OZM:unsorted');
check_error_id(@() interp1([1 2 2 3], [10 20 30 40], 1.5, 'p'), 'OZM:unsorted');
check_error('interp1([1 3 2], [10 20 30], 1.5)', 'Coordinates are not monotonic');
check_error_id(@() interp1([3 2 1], [10 20 30], 1.5), 'OZM:unsorted');

% Grids of one and two points.
assert(isnan(interp1(5, 1)) && isnan(interp1(2, 5, 2)))
assert(interp1([1 2], [10 20], 1.25, 'cubic') == 12.5)
assert(isempty(interp1([1 2], [10 20], [])))

% An int8 y, a logical x and a char query equal the double result.
assert(isequal(interp1(int8([10 20 30]), [1.5 2.25]), interp1([10 20 30], [1.5 2.25])))
assert(isequal(interp1(int8([1 2 3]), int8([10 20 30]), int8(2)), 20))
assert(isa(interp1(int8([10 20 30]), 1.5), 'double'))

check_error('interp1([1 2 3], [10 20 30], 2, ''q'')', 'Unknown option');
check_error('interp1([1 2 3], [10 20 30], 2, ''l'', [1 2])', 'Non-scalar argument');
check_error('interp1([1 2 3], [10 20 30], 2, ''l'', [])', 'Non-scalar argument');
check_error('interp1({1}, 2)', 'Wrong type');
check_error('interp1(1, 2, 3, 4)', 'Too many input arguments');
