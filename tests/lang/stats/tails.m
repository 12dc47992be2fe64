% Far tails keep their digits (reference values to 30 digits from the
% series of erfc and of the incomplete beta and gamma functions), and large
% parameters converge.
rel = @(v, ref) abs(v - ref) / abs(ref);
% Lower tails through erfc, never 1 minus a value near 1.
cases = {cdf('norm', -10), 7.6198530241605260659733432516e-24;
         cdf('norm', -38), 2.88542836006878430835097048157e-316;
         cdf('norm', -2, 8, 1), 7.6198530241605260659733432516e-24;
         cdf('logn', exp(-10)), 7.6198530241605260659733432516e-24;
         cdf('t', -100, 100), 2.43149722226973967104401387472e-102;
         cdf('t', -1000, 5), 9.49006556598985734703908397275e-15;
         cdf('exp', 1e-20, 1), 1e-20;
         cdf('laplace', -50, 0, 1), 0.5 * exp(-50);
% Inverse tails without 2p - 1.
         icdf('norm', 1e-20), -9.26234008979840757371735697788;
         icdf('norm', 1e-300), -37.0470962993611992372229625079;
         icdf('norm', 1 - 1e-10), 6.36134090240405620469537582836;
         icdf('t', 1e-20, 5), -15683.9254543657756862114519275;
% Iterations that grow with the parameters.
         gammainc(200, 200), 0.509403418007236325027825459575;
         cdf('chi2', 400, 400), 0.509403418007236325027825459575;
         cdf('chi2', 10200, 10000), 0.920671118922381023242312293491;
         betainc(0.5, 1e4, 1e4), 0.5;
         betainc(0.49, 1e4, 1e4), 0.00233705933011016785396711449208};
for k = 1:size(cases, 1)
  assert(rel(cases{k, 1}, cases{k, 2}) < 1e-8, sprintf('case %d', k))
end
% The centre keeps its digits too.
assert(icdf('t', 0.5, 7) == 0 && abs(icdf('t', 0.75, 1) - 1) < 1e-10)
assert(abs(icdf('t', 0.25, 3) + icdf('t', 0.75, 3)) < 1e-14)
