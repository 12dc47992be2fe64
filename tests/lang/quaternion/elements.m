% Element functions: the complex-plane identity, inverse pairs, the kernel
% table, zeros and the scaled norms.
rand('seed', 11);
names = {'exp', 'log', 'sqrt', 'sin', 'cos'};
for t = 1:200
  c = (2 * (rand(1, 4) > 0.5) - 1) .* 10 .^ (4 * rand(1, 4) - 3);
  q = quaternion(c(1), c(2), c(3), c(4));
  v = c(2:4);
  nv = norm(v);
  z = complex(c(1), nv);
  for k = 1:numel(names)
    f = names{k};
    fz = feval(f, z);
    want = [real(fz), imag(fz) * v / nv]';
    got = double(feval(f, q));
    assert(norm(got - want) <= 1e-13 * norm(want), sprintf('%s of %s', names{k}, q2str(q)))
  end
  assert(norm(double(exp(log(q))) - c') <= 1e-13 * norm(c))
  r = sqrt(q);
  assert(norm(double(r * r) - c') <= 1e-13 * norm(c))
end

% The kernel table: function, input, expected components.
cases = { ...
  'sqrt', quaternion(-4),            [0; 2; 0; 0]; ...
  'sqrt', quaternion(4),             [2; 0; 0; 0]; ...
  'sqrt', quaternion(0, 0, 4, 0),    [sqrt(2); 0; sqrt(2); 0]; ...
  'exp',  quaternion(1),             [exp(1); 0; 0; 0]; ...
  'exp',  quaternion(0, pi, 0, 0),   [-1; sin(pi); 0; 0]; ...
  'log',  quaternion(-1),            [0; pi; 0; 0]; ...
  'log',  quaternion(0),             [-Inf; 0; 0; 0]; ...
  'sin',  quaternion(0.7),           [sin(0.7); 0; 0; 0]; ...
  'cos',  quaternion(0.7),           [cos(0.7); 0; 0; 0]; ...
  'qinv', quaternion(0, 1, 0, 0),    [0; -1; 0; 0]; ...
  'conj', quaternion(1, 2, 3, 4),    [1; -2; -3; -4]; ...
  'qimag', quaternion(1, 2, 3, 4),   [0; 2; 3; 4]; ...
  'sign', quaternion(0, 3, 0, 4),    [0; 0.6; 0; 0.8]; ...
  'uminus', quaternion(1, -2, 3, 0), [-1; 2; -3; 0]; ...
  'uplus', quaternion(1, -2, 3, 0),  [1; -2; 3; 0]; ...
  'qinv', quaternion(1e200),         [1e-200; 0; 0; 0]; ...
  'qinv', quaternion(1e-200),        [1e200; 0; 0; 0]; ...
  'sign', quaternion(1e-200),        [1; 0; 0; 0]; ...
  'sign', quaternion(0, -1e300, 0, 0), [0; -1; 0; 0] ...
};
for k = 1:size(cases, 1)
  f = cases{k, 1};
  got = double(feval(f, cases{k, 2}));
  want = cases{k, 3};
  assert(isequal(got, want) || all(abs(got - want) <= 1e-15 * max(abs(want))), sprintf('case %d', k))
end
assert(abs(qnorm(quaternion(1, 2, 2, 0)) - 9) == 0 && abs(quaternion(1, 2, 2, 0)) == 3)
assert(real(quaternion(5, 1, 2, 3)) == 5)
assert(abs(quaternion(1e200)) == 1e200 && abs(quaternion(0, 0, -1e-200, 0)) == 1e-200)
assert(abs(abs(quaternion(3e200, 4e200, 0, 0)) - 5e200) <= 2 * eps(5e200))

% Arrays: each element as the scalar kernel gives it.
c = [1 -2 0.5; 0.3 2 -1; 1 0 2; -1 1 0.25];
a = quaternion(c(1, :), c(2, :), c(3, :), c(4, :));
fs = {'sin', 'cos', 'log', 'sqrt', 'exp', 'qinv', 'sign', 'conj'};
for j = 1:numel(fs)
  g = fs{j};
  r = double(feval(g, a));
  for k = 1:3
    e = double(feval(g, quaternion(c(1, k), c(2, k), c(3, k), c(4, k))));
    assert(isequal(squeeze(r(1, k, :)), e), g)
  end
end

% Zeros and empties.
assert(all(isnan(double(qinv(quaternion(0))))))
assert(all(isnan(double(sign(quaternion(0))))))
assert(isequal(abs(quaternion([])), []) && isequal(real(quaternion([])), []))
assert(isequal(size(abs(quaternion(zeros(2, 3)))), [2 3]))
