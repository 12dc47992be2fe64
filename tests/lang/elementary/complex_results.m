% Real arguments whose results leave the real domain, the branches chosen
% there, and reallog and realsqrt, which stay real.
function close(a, b)
  assert(all(abs(a - b) <= 1e-15 * max(1, abs(b))))
endfunction

z = sqrt([4 -4]);
assert(isequal(z, [2 2i]) && imag(z(1)) == 0)
assert(isequal(sqrt(complex(-4, -0)), 2i))
assert(isequal(sqrt(-0), 0) && isnan(sqrt(NaN)))
close(log(-1), pi * 1i)
close(log10(-10), 1 + 1.3643763538418412i)
close(log2(-8), 3 + 4.532360141827194i)
close(log1p(-2), pi * 1i)
assert(log(0) == -Inf && log1p(-1) == -Inf)

% The branch table.
close(asin(2), pi / 2 - 1.3169578969248166i)
close(asin(-2), -pi / 2 + 1.3169578969248166i)
close(acos(2), 1.3169578969248166i)
close(acos(-2), pi - 1.3169578969248166i)
close(acosh(-2), -1.3169578969248166 + pi * 1i)
close(acosh(0.5), acos(0.5) * 1i)
close(atanh(2), 0.5493061443340548 + pi / 2 * 1i)
close(atanh(-2), -0.5493061443340548 + pi / 2 * 1i)
assert(sec(0) == 1 && cot(0) == Inf && acot(0) == pi / 2)
assert(sinc(0) == 1 && abs(sinc(1) - 3.8981718325193755e-17) < 1e-30)
close(atan2(1, -1), 3 * pi / 4)

% reallog and realsqrt drop the imaginary part and give NaN outside.
assert(isnan(reallog(-1)) && realsqrt(4 + 3i) == 2 && isnan(realsqrt(-4)))
r = reallog([1 -1 0]);
assert(r(1) == 0 && isnan(r(2)) && r(3) == -Inf)

% atan2: a scalar applies to every element; other shapes must agree.
t = atan2(1, [1 -1; 1 1]);
assert(isequal(size(t), [2 2]) && t(1, 2) == atan2(1, -1))
assert(isequal(atan2([1 2], 1), [atan2(1, 1) atan2(2, 1)]))
assert(isempty(atan2(zeros(0, 2), 1)))
assert(real(atan2(1 + 5i, 1)) == atan2(1, 1))
caught = '';
try
  atan2([1 2 3], [1 2]);
catch err
  caught = err.identifier;
end
assert(strcmp(caught, 'OZM:incompSize'))

% Complex arguments: inverses undo their functions, reciprocals are
% reciprocals, sinc, expm1 and log1p agree with their definitions.
function near(a, b)
  assert(all(abs(a - b) <= 1e-12 * abs(b)))
endfunction
w = [0.3+0.4i, -2+1i, 1e-5-3i, -40+25i];
near(cos(acos(w)), w)
near(tan(atan(w)), w)
near(cosh(acosh(w)), w)
near(tanh(atanh(w)), w)
near(sec(w), 1 ./ cos(w))
near(csc(w), 1 ./ sin(w))
near(cot(w), cos(w) ./ sin(w))
near(sech(w), 1 ./ cosh(w))
near(csch(w), 1 ./ sinh(w))
near(coth(w), cosh(w) ./ sinh(w))
near(asec(w), acos(1 ./ w))
near(acsc(w), asin(1 ./ w))
near(acot(w), atan(1 ./ w))
near(asech(w), acosh(1 ./ w))
near(acsch(w), asinh(1 ./ w))
near(acoth(w), atanh(1 ./ w))
near(sinc(w), sin(pi * w) ./ (pi * w))
near(expm1(w), exp(w) - 1)
% exp(log(u)) is u, but log(exp(z)) is not z beyond an imaginary part of pi.
near(expm1([-40+25i, 3-4i, 2-7i]), exp([-40+25i, 3-4i, 2-7i]) - 1)
near(log1p(w), log(1 + w))
near(log2(w), log(w) / log(2))
near(log10(w), log(w) / log(10))
assert(sinc(complex(0, 0)) == 1 && expm1(complex(0, 0)) == 0 && log1p(complex(0, 0)) == 0)
% A zero imaginary part left of -1 gives acos the formula's sign at every size.
assert(real(acos(complex(-2, -0))) == -pi && real(acos(complex(-100, -0))) == -pi)
