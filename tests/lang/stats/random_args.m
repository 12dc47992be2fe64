% random: sizes, parameters, and the words each draw takes.
assert(isequal(size(random('norm', 0, 1)), [1 1]))
assert(isequal(size(random('norm', 0, 1, 2, 3)), [2 3]))
assert(isequal(size(random('norm', 0, 1, 3)), [3 3]))
assert(isequal(size(random('norm', 0, 1, [2 3 4])), [2 3 4]))
assert(isequal(size(random('norm', 0, 1, int32(2), uint8([3]))), [2 3]) && isequal(size(random('exp', 1, single([2 1]))), [2 1]))
assert(isequal(size(random('norm', [0 1], 1, 1, 2)), [1 2]))
assert(isequal(size(random('norm', [0 1; 2 3], 1, [])), [2 2]))
assert(isequal(size(random('exp', 2, [])), [1 1]) && isempty(random('exp', 2, 0)))
r = random('unif', [0 10 20], [1 11 21], 1, 3);
assert(all(r >= [0 10 20] & r < [1 11 21]))
check_error_id(@() random('norm', [0 1], 1), 'OZM:incompSize')
check_error_id(@() random('norm', [0 1], 1, 2, 1), 'OZM:incompSize')
check_error_id(@() random('norm', [0 1], [1 2 3], 1, 2), 'OZM:incompSize')
check_error_id(@() random('norm', 0), 'OZM:tooFewArgin')
check_error_id(@() random('normal'), 'OZM:tooFewArgin')
check_error_id(@() random('Norm', 0, 1), 'OZM:unknownOpt')
check_error_id(@() random(1, 0, 1), 'OZM:wrongType')
check_error_id(@() random('norm', {0}, 1), 'OZM:wrongType')
check_error_id(@() random('norm', 0, 1, 1e6, 1e6), 'OZM:objTooLarge')
% Other numeric classes run as doubles.
rng(3);
a = random('gamma', int8(2), uint16(3), 1, 4);
rng(3);
assert(isequal(a, random('gamma', 2, 3, 1, 4)))

% The normal draw is randn's, the uniform one rand's: the same words.
rng(7);
a = random('norm', 0, 1, 1, 5);
rng(7);
assert(isequal(a, randn(1, 5)))
rng(7);
g = random('gamma', 1, 2, 1, 5);
rng(7);
assert(isequal(g, -2 * log(rand(1, 5))))
% The exponential's m is its mean, as pdf and cdf read it.
rng(5, 'mcg16807');
e = random('exponential', 4, 2, 2);
rng(5, 'mcg16807');
assert(isequal(e, -4 * log(rand(2))))
rng(1, 'kiss');

% Parameters outside a family's domain: a NaN draw, as the densities give,
% taking no words; reversed uniform bounds too.
invalid = {'norm', {0, -1}; 'logn', {0, -1}; 'chi2', {0}; 'chi2', {2.5}; 't', {2.5}; ...
           't', {-3}; 'f', {0, 2}; 'f', {2, 1.5}; 'exp', {-1}; 'exp', {0}; ...
           'beta', {0, 1}; 'beta', {1, -2}; 'rayl', {-1}; 'cauchy', {0, -1}; ...
           'chi', {0}; 'gamma', {0, 1}; 'gamma', {-1, 1}; 'gamma', {2, -1}; ...
           'half-normal', {-2}; 'laplace', {0, 0}; 'nakagami', {-1, 1}; ...
           'nakagami', {1, 0}; 'weib', {1, 0}; 'weib', {-1, 1}; 'exp', {NaN}; ...
           'unif', {1, 0}};
for i = 1:size(invalid, 1)
  p = invalid{i, 2};
  rng(4);
  r = random(invalid{i, 1}, p{:}, 1, 3);
  after = rand(1, 2);
  rng(4);
  assert(all(isnan(r)) && isequal(after, rand(1, 2)), invalid{i, 1})
end
% The edges of the domains still draw.
assert(random('norm', 3, 0) == 3 && random('logn', 0, 0) == 1 && random('unif', 2, 2) == 2)
assert(random('chi2', 1) > 0 && random('t', 1) ~= 0 && random('exp', 1e-300) >= 0)
u = random('uniform', [0 2], [1 1], []);
assert(u(1) >= 0 && u(1) <= 1 && isnan(u(2)))
e = random('exp', [1 -1 2], []);
assert(isnan(e(2)) && all(e([1 3]) > 0))
b = random('beta', 2, 3, 1, 100);
assert(all(b > 0 & b < 1))

% A stream of zero words: a word of 0 counts as half a step, so every
% draw that takes logarithms or powers of it stays finite; Best's method
% rejects every pair and gives up.
rng([0 0 0], 'overton32');
assert(rand(1, 'raw') == 0)
names = {'exp', {1}; 'rayl', {1}; 'weib', {1, 2}; 'laplace', {0, 1}; 'norm', {0, 1}; ...
         'logn', {0, 1}; 'gamma', {1, 1}; 'gamma', {0.5, 1}; 'cauchy', {0, 1}; ...
         'half-normal', {1}; 'beta', {0.5, 0.5}};
for i = 1:size(names, 1)
  p = names{i, 2};
  assert(all(isfinite(random(names{i, 1}, p{:}, 1, 3))), names{i, 1})
end
check_error_id(@() random('gamma', 3, 1), 'OZM:noConvergence')
rng(1, 'kiss');
