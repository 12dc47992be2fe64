% care and dare: the closed forms, residuals of seeded random stabilisable
% systems with and without R and S, the closed-loop eigenvalues and gains,
% the form with G, and the errors.
function r = rel(x, y)
  r = max(abs(x(:) - y(:))) / max(1, max(abs(y(:))));
endfunction
% The eigenvalues a match b: each lies next to one of the others (sort
% orders real and complex arrays by different keys).
function d = same_eigenvalues(a, b)
  d = numel(a) == numel(b);
  if ~d
    return;
  end
  for k = 1:numel(a)
    d = d && min(abs(a(k) - b(:))) < 1e-8 * max(1, abs(a(k)));
    d = d && min(abs(b(k) - a(:))) < 1e-8 * max(1, abs(b(k)));
  end
endfunction
function r = care_residual(A, B, Q, R, S, X)
  r = norm(A' * X + X * A - (X * B + S) * (R \ (B' * X + S')) + Q, 1) / (norm(X, 1) + norm(Q, 1));
endfunction
function r = dare_residual(A, B, Q, R, X)
  r = norm(A' * X * A - X - A' * X * B * ((R + B' * X * B) \ (B' * X * A)) + Q, 1) ...
      / (norm(X, 1) + norm(Q, 1));
endfunction

[X, L, K] = care(-1, 1, 1);
assert(rel(X, sqrt(2) - 1) < 1e-14 && rel(L, -sqrt(2)) < 1e-14 && rel(K, sqrt(2) - 1) < 1e-14)
[X, L] = care(0, 1, 1, true);
assert(rel(X, 1) < 1e-14 && rel(L, -1) < 1e-14)
function three_with_g()
  [X, L, K] = care(0, 1, 1, true);
endfunction
check_error('three_with_g()', 'Too many output arguments');
[X, L, K] = dare(0.5, 1, 1);
x = (0.25 + sqrt(0.0625 + 4)) / 2;
assert(rel(X, x) < 1e-13 && rel(K, 0.5 * x / (1 + x)) < 1e-13 && rel(L, 0.5 - 0.5 * x / (1 + x)) < 1e-13)
assert(abs(X - 1.13278) < 1e-5 && abs(K - 0.26556) < 1e-5 && abs(L - 0.23444) < 1e-5)

rand('seed', 17);
n = 3;
m = 2;
for trial = 1:4
  A = rand(n) - 0.5 + (trial - 2) * eye(n);
  B = rand(n, m) - 0.5;
  C = rand(n) - 0.5;
  Q = C' * C + eye(n);
  H = rand(m) - 0.5;
  R = H' * H + eye(m);
  S = 0.1 * (rand(n, m) - 0.5);
  cases = {{}, {R}, {R, S}};
  for k = 1:3
    extra = cases{k};
    Rk = eye(m);
    Sk = zeros(n, m);
    if numel(extra) >= 1, Rk = extra{1}; end
    if numel(extra) >= 2, Sk = extra{2}; end
    [X, L, K] = care(A, B, Q, extra{:});
    assert(care_residual(A, B, Q, Rk, Sk, X) < 1e-9, sprintf('care %d %d', trial, k))
    assert(rel(X, X') < 1e-12 && all(real(L) < 0))
    assert(rel(K, Rk \ (B' * X + Sk')) < 1e-9)
    assert(same_eigenvalues(L, eig(A - B * K)))
    if k <= 2
      [X, L, K] = dare(A / (1 + trial), B, Q, extra{:});
      Ad = A / (1 + trial);
      assert(dare_residual(Ad, B, Q, Rk, X) < 1e-9, sprintf('dare %d %d', trial, k))
      assert(rel(X, X') < 1e-12 && all(abs(L) < 1))
      assert(rel(K, (Rk + B' * X * B) \ (B' * X * Ad)) < 1e-9)
      assert(same_eigenvalues(L, eig(Ad - B * K)))
    end
  end
  % G in place of B, and a false flag.
  X1 = care(A, B, Q, R);
  X2 = care(A, B * (R \ B'), Q, true);
  assert(rel(X2, X1) < 1e-9)
  assert(rel(care(A, B, Q, false), care(A, B, Q)) < 1e-12)
end

% Integer arguments run again on doubles.
assert(rel(care(int8(-1), int8(1), int8(1)), sqrt(2) - 1) < 1e-14)
% A pure delay: A is singular, and the symplectic matrix cannot be formed.
check_error('dare(0, 1, 1)', 'Algorithm does not converge');
check_error('care(1, [1 2], 1, true)', 'Non-square matrix');
check_error('care(1i, 1, 1)', 'Wrong type');
check_error('care({1}, 1, 1)', 'Wrong type');
check_error('care([1 2], 1, 1)', 'Incompatible size');
check_error('care(1, 1, [1 2])', 'Incompatible size');
check_error('care(1, [1 1], 1, 1)', 'Incompatible size');
check_error('care(1, [1 1], 1, eye(2), [1 1 1])', 'Incompatible size');
check_error('dare(eye(2), [1; 1], 1)', 'Incompatible size');
