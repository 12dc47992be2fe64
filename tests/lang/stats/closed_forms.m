% Distributions computed through the special functions against their
% closed forms.
x = [0.05 0.4 1 2.5 7 20];
assert(max(abs(cdf('chi2', x, 2) - (1 - exp(-x / 2)))) <= 1e-11)
t = [-6 -1.5 -0.2 0.3 2 9];
assert(max(abs(cdf('t', t, 2) - (0.5 + t ./ (2 * sqrt(2 + t .^ 2))))) <= 1e-11)
assert(max(abs(cdf('f', x, 2, 2) - x ./ (1 + x))) <= 1e-11)
u = [0.01 0.2 0.5 0.77 0.99];
assert(max(abs(cdf('beta', u, 1, 1) - u)) <= 1e-11)
assert(max(abs(cdf('chi', x, 1) - erf(x / sqrt(2)))) <= 1.5e-9) % erf's own band
% Nakagami with m = 1 is Rayleigh with s^2 = omega / 2.
for omega = [0.5 2 9]
  s = sqrt(omega / 2);
  assert(max(abs(cdf('nakagami', x, 1, omega) - cdf('rayl', x, s))) <= 1e-11)
  assert(max(abs(pdf('nakagami', x, 1, omega) - pdf('rayl', x, s))) <= 1e-11)
end
