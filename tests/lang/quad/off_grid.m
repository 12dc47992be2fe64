% Integrands that every point of the early halving grids misses: a level
% whose value agrees with the previous one is checked at points off the
% grid, so these give the right value (or fail), never the value of the
% samples that missed.
cases = {@(x) sin(16 * pi * x) .^ 2, 0.5;                 % 0 at every k / 16
         @(x) exp(-((x - 0.3) / 0.01) .^ 2), sqrt(pi) / 100; % between the points
         @(x) cos(200 * x), sin(200) / 200};               % aliased
for k = 1:size(cases, 1)
  f = cases{k, 1};
  exact = cases{k, 2};
  r = integral(f, 0, 1);
  assert(abs(r - exact) <= 1e-6 * abs(exact), sprintf('integral, case %d', k))
  try
    r = quad(f, 0, 1);
    assert(abs(r - exact) <= 1e-7 * abs(exact), sprintf('quad, case %d', k))
  catch e
    % quad's tolerance (sqrt(eps) at least) can be more than its 4097
    % points reach: an error, never a wrong value.
    assert(strcmp(e.identifier, 'OZM:noConvergence'), e.message)
  end
end
% Along a complex segment too.
r = integral(@(z) sin(16 * pi * (z - 1i)) .^ 2, 1i, 1 + 1i);
assert(abs(r - 0.5) <= 1e-6)
