% pdf, cdf and icdf: the fixed values, defaults and argument rules.
assert(abs(pdf('norm', 0) - 1 / sqrt(2 * pi)) <= 1e-16)
assert(cdf('norm', 1, 1) == 0.5 && cdf('normal', 0) == 0.5 && pdf('unif', 0.5) == 1)
assert(abs(cdf('logn', 1) - 0.5) <= 1e-16 && abs(icdf('norm', 0.5, 3) - 3) <= 1e-12)
assert(isnan(cdf('t', 1, 2.5)) && cdf('t', 0, 5) == 0.5 && icdf('t', 0.5, 3) == 0)
x = [-3 -0.5 0 1 4];
assert(max(abs(cdf('t', x, 1) - (atan(x) / pi + 0.5))) <= 1e-15)
assert(pdf('unif', 1, 0, 1) == 0 && cdf('unif', 1, 0, 1) == 1)
assert(cdf('beta', 1.5, 2, 3) == 1 && pdf('beta', 0, 2, 3) == 0)
assert(icdf('gamma', 1, 2, 3) == Inf && icdf('gamma', 0, 2, 3) == 0)
p = [0.05 0.3 0.8];
assert(max(abs(icdf('chi2', p, 5) - 2 * icdf('gamma', p, 2.5, 1))) <= 1e-12)
assert(abs(cdf('nakagami', 40, 0.7, 2) - 1) <= 1e-12 && abs(cdf('nakagami', 40, 3, 2) - 1) <= 1e-12)
assert(abs(cdf('weib', 2, 1.5, 1) - (1 - exp(-2^1.5))) <= 1e-15)
assert(abs(pdf('weib', 2, 2, 1) - 4 * exp(-4)) <= 1e-15 && isnan(pdf('weib', 1, 0, 1)))
% Below 0, densities and distributions on [0, inf) are 0.
assert(isequal([pdf('gamma', -1, 2, 1) cdf('gamma', -1, 2, 1)], [0 0]))
assert(isequal([pdf('chi', -1, 2) cdf('chi', -1, 2)], [0 0]))
assert(isequal([pdf('half-normal', -1, 1) cdf('half-normal', -1, 1)], [0 0]))

% Errors: count, name, missing inverse, sizes, types, kernels that give up.
check_error_id(@() pdf('beta', 0.5, 1), 'OZM:tooFewArgin')
check_error_id(@() cdf('chi2', 1), 'OZM:tooFewArgin')
check_error_id(@() cdf('exp', 1, 2, 3), 'OZM:tooManyArgin')
check_error_id(@() icdf('exp', 0.5, 1), 'OZM:notSupported')
check_error_id(@() icdf('cauchy', 0.5, 0, 1), 'OZM:notSupported')
check_error_id(@() cdf('Normal', 0), 'OZM:unknownOpt')
check_error_id(@() cdf(3, 0), 'OZM:wrongType')
check_error_id(@() cdf('norm', {1}), 'OZM:wrongType')
check_error_id(@() pdf('norm', ones(2, 3), ones(3, 2)), 'OZM:incompSize')
check_error_id(@() cdf('unif', 0.5, 1, 0), 'OZM:noConvergence')
% The checks come in order: numbers before the name, the count before the
% missing inverse.
check_error_id(@() cdf('nothing', [1 2], [1 2 3]), 'OZM:incompSize')
check_error_id(@() icdf('exp', 0.5), 'OZM:tooFewArgin')

% Other numeric classes run as doubles; scalars stand for every element.
assert(cdf('norm', int8(1), int8(1)) == 0.5 && strcmp(class(cdf('norm', int8(1))), 'double'))
assert(isequal(pdf('exp', uint16([1 2]), 1), pdf('exp', [1 2], 1)))
r = cdf('gamma', [1 2; 3 4], 2, [1 2; 1 2]);
assert(isequal(size(r), [2 2]) && r(2, 1) == cdf('gamma', 3, 2, 1) && r(2, 2) == cdf('gamma', 4, 2, 2))
assert(isequal(size(icdf('norm', 0.5, [1 2 3])), [1 3]) && isempty(cdf('norm', [])))
