% Where textbook formulas overflow, cancel or divide infinities, the values
% come from stable forms.
function near(a, b, tol)
  assert(all(abs(a - b) <= tol * abs(b)))
endfunction

assert(tanh(1000) == 1 && tanh(-1000) == -1)
assert(expm1(710) == Inf && expm1(Inf) == Inf && expm1(-Inf) == -1)
assert(isequal(expm1(800 + 1i), complex(Inf, Inf)))
assert(log1p(Inf) == Inf)
near(log1p(1e308), 709.1962086421661, 1e-15)
near(log(1e200 + 1i), 460.51701859880916, 1e-15)
near(log(1e-200 + 1e-200i), -460.17044500852916 + pi / 4 * 1i, 1e-15)
near(acos(1e10), 23.7189981105004i, 1e-15)
near(asinh(1e200), 461.2101657793691, 1e-15)
near(acosh(1e200), 461.2101657793691, 1e-15)
near(tan(1 + 1000i), 1i, 1e-15)
near(tanh(1000 + 1i), 1, 1e-15)
assert(exp(1000) == Inf && isequal(exp(complex(1000, 0)), Inf))
assert(sinh(1e-20) == 1e-20 && asinh(1e-20) == 1e-20 && atanh(1e-20) == 1e-20)
assert(tanh(1e-20) == 1e-20 && expm1(1e-20) == 1e-20 && log1p(1e-20) == 1e-20)
near(sin(1e-20i), 1e-20i, 1e-15)
near(cosh(710), 1.1169973830808557e308, 1e-14)

% Identities on complex values of magnitudes 1e-200 to 1e200.
rng(7);
n = 400;
z = 10 .^ (400 * rand(1, n) - 200) .* exp(2i * pi * rand(1, n));
rel = @(a) max(abs(a - z) ./ abs(z));
assert(rel(sin(asin(z))) < 1e-12)
assert(rel(exp(log(z))) < 1e-12)
assert(rel(sinh(asinh(z))) < 1e-12)
