% Roots by residuals, characteristic polynomials, and the algebra of
% derivatives and integrals.
rand('seed', 49);
for deg = 1:20
  for cx = 0:1
    p = rand(1, deg + 1) - 0.5;
    if cx
      p = p + 1i * (rand(1, deg + 1) - 0.5);
    end
    r = roots(p);
    assert(numel(r) == deg)
    assert(all(abs(polyval(p, r)) <= 1e-10 * polyval(abs(p), abs(r))), sprintf('degree %d', deg))
  end
end
assert(max(abs(sort(roots(poly([-3 -1 0.5 2 4]))) - [-3; -1; 0.5; 2; 4])) < 1e-12)
assert(max(abs(roots([1 -3 3 -1]) - 1)) < 1e-4)
assert(max(abs(abs(roots([1 zeros(1, 15) -1])) - 1)) < 1e-13)

A = rand(5) - 0.5;
assert(max(abs(poly(triu(A)) - poly(diag(A)))) <= 1e-12 * max(abs(poly(diag(A)))))
S = A + A';
c = poly(S);
l = eig(S);
assert(all(abs(polyval(c, l)) <= 1e-10 * polyval(abs(c), abs(l))))
assert(all(imag(poly([1 + 2i, 3, 1 - 2i])) == 0))

% polyder of a product and of a quotient, real and complex.
for cx = 0:1
  a = rand(1, 4) + cx * 1i * rand(1, 4);
  b = rand(1, 3) + cx * 1i * rand(1, 3);
  assert(max(abs(polyder(a, b) - polyder(conv(a, b)))) < 1e-14)
  [q, d] = polyder(a, b);
  assert(max(abs(d - conv(b, b))) < 1e-14)
  expect = conv(polyder(a), b) - conv(a, polyder(b));
  assert(numel(q) == 5 && max(abs(q - expect)) < 1e-14)
  c = 2 - cx * 1i;
  p = polyint(a, c);
  assert(p(end) == c && max(abs(polyder(p) - a)) < 1e-14)
end
