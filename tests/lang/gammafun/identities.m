% Identities between the functions, on grids.
x = [0.01 0.3 1 2.5 7 15 40];
assert(max(abs(gammainc(x, 1) - (1 - exp(-x)))) <= 1e-11)
assert(max(abs(gammaln(x + 1) - gammaln(x) - log(x))) <= 1e-9)
u = 0.05:0.15:0.95;
for a = [0.5 1 2.5 7 30]
  assert(max(abs(betainc(u, a, 1) - u .^ a)) <= 1e-11)
  for b = [0.7 3 12]
    assert(max(abs(betainc(u, a, b) - (1 - betainc(1 - u, b, a)))) <= 1e-12)
    assert(abs(beta(a, b) - exp(betaln(a, b))) <= 1e-14 * beta(a, b))
  end
end
y = [-0.999999 -0.9 -0.7 -0.5 -0.1 0 1e-10 0.2 0.69 0.7 0.95 0.9999999];
assert(max(abs(erf(erfinv(y)) - y)) <= 1e-13)
assert(max(abs(erfc(erfcinv(1 - y)) - (1 - y))) <= 1e-13)
