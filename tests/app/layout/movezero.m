% movezero moves one zero of a real polynomial and keeps it real: the
% results against the polynomials with the zeros expected.
cases = {
  {[1 -3 2], 1, 4, [1 -6 8], 4}             % zeros 1, 2 -> 4, 2
  {[1 -3 2], 1, 1+1i, [1 -2 2], 1+1i}       % two real zeros -> a pair
  {[1 -2 2], 1+1i, 3-1i, [1 -4 3], 3}       % a pair split into 1 and 3
  {[1 -2 2], 1+1i, 2+3i, [1 -4 13], 2+3i}   % a pair moved in its half plane
  {[1 -2 2], 1+1i, 5, [1 -10 25], 5}        % onto the axis: a double zero
  {[0 1 -3 2], 1, 1+1i, [0 1 -2 2], 1+1i}   % leading zeros stay
  {[1 -3 2], 1, 5-2i, [1 -7 10], 5}         % the lower half plane: real part
  {[1 1 1], 0, 1i, [1 1 0], 0}              % no real root: the real part
  {[2; -6; 4], 1, 4, [2; -12; 16], 4}       % a column keeps its shape
  {[], 1, 2, [], 0}
};
for k = 1:numel(cases)
  c = cases{k};
  [p1, z] = movezero(c{1}, c{2}, c{3});
  assert(isequal(size(p1), size(c{4})), sprintf('case %d: size', k));
  assert(all(abs(p1(:) - c{4}(:)) < 1e-9), sprintf('case %d: %g ', k, p1));
  assert(abs(z - c{5}) < 1e-9, sprintf('case %d: zero %g %g', k, real(z), imag(z)));
end
assert(~any(imag(movezero([1 -3 2], 1, 1+1i))));
% Negligible imaginary parts of p are dropped, larger ones refused.
assert(isequal(movezero([1 -3 2] + 1e-9i, 1, 4), [1 -6 8]));

bad = {
  {'movezero([5], 1, 2)', 'OZM:badArg'}           % shorter than the divisor
  {'movezero([1 -1], 1+1i, 2)', 'OZM:badArg'}
  {'movezero([1 2; 3 4], 1, 2)', 'OZM:nonVector'}
  {'movezero([1 2], [1 2], 0)', 'OZM:badArg'}
  {'movezero([1 2], 1, [])', 'OZM:badArg'}
  {'movezero([1 2] + 1i, 1, 2)', 'OZM:wrongType'}
  {'movezero(''ab'', 1, 2)', 'OZM:wrongType'}
};
for k = 1:numel(bad)
  id = '';
  try
    eval(bad{k}{1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, bad{k}{2}), sprintf('%s gave "%s"', bad{k}{1}, id));
end
