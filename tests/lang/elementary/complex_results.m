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
