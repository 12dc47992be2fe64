% diln: the integral from 1 to x of log(t) / (t - 1), to about 1e-7.
assert(diln(1) == 0)
assert(isnan(diln(0)) && isnan(diln(-1)) && isnan(diln(NaN)))
assert(abs(diln(2) - pi^2/12) < 1e-7)
assert(abs(diln(0.5) - (pi^2/12 - log(2)^2/2) * -1) < 1e-7)
x = logspace(-1, 2, 40);
assert(all(abs(diln(x) + diln(1 ./ x) - log(x).^2 / 2) < 2e-7))
% Imaginary parts are ignored; the result is real.
y = diln(2 + 1i);
assert(y == diln(2))
assert(isequal(size(diln(ones(2, 3))), [2 3]))
