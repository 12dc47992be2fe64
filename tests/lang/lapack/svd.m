% svd, cond, rank, orth and null through the lapack group.
orthonormal = @(Q) near(Q' * Q, eye(size(Q, 2)));
mats = {magic(4), [1 2; 3 4; 5 6], [1 2 3; 4 5 6], [1+2i 3; 4i 5-1i; 2 1i], ...
        [1 2 3; 2 4 6; 1 1 1], [2 1i 0 1; -1i 3 1 0], ones(3, 2), 7};
for k = 1:numel(mats)
  A = mats{k};
  [m, n] = size(A);
  [U, S, V] = svd(A);
  assert(isequal(size(U), [m m]) && isequal(size(S), [m n]) && isequal(size(V), [n n]))
  assert(realvalued(S) && near(U * S * V', A), sprintf('svd %d', k))
  assert(orthonormal(U) && orthonormal(V), sprintf('svd orthonormal %d', k))
  s = svd(A);
  assert(isequal(size(s), [min(m, n) 1]) && near(s, diag(S(1:min(m, n), 1:min(m, n)))))
  assert(all(s(1:end - 1) >= s(2:end)), sprintf('svd order %d', k))
  [U2, S2] = svd(A);
  assert(near(abs(U2), abs(U)) && isequal(S2, S))
  [Ue, Se, Ve] = svd(A, 0);
  f = min(m, n);
  assert(isequal(size(Ue), [m f]) && isequal(size(Se), [f f]) && isequal(size(Ve), [n f]))
  assert(near(Ue * Se * Ve', A) && orthonormal(Ue) && orthonormal(Ve), sprintf('svd economy %d', k))
  % cond and rank from the same values.
  assert(abs(cond(A) - s(1) / s(end)) <= 1e-12 * cond(A) || rank(A) < f, sprintf('cond %d', k))
  r = rank(A);
  Q = orth(A);
  Z = null(A);
  % A matrix without columns is empty (0-by-0).
  if r > 0
    assert(isequal(size(Q), [m r]) && orthonormal(Q) && near(Q * (Q' * A), A, 1e-10), sprintf('orth %d', k))
  end
  if r < n
    assert(isequal(size(Z), [n n - r]) && orthonormal(Z) && norm(A * Z, 1) <= 1e-12 * norm(A, 1), ...
           sprintf('null %d', k))
  else
    assert(isempty(Z))
  end
end
assert(rank(mats{5}) == 2 && rank(magic(4)) == 3 && rank(mats{7}) == 1)
% The shapes of ones(3,2) and ones(2,3) in both forms.
[U, S, V] = svd(ones(3, 2));
assert(isequal(size(U), [3 3]) && isequal(size(S), [3 2]) && isequal(size(V), [2 2]))
assert(all(S(3, :) == 0))
[U, S, V] = svd(ones(3, 2), 0);
assert(isequal(size(U), [3 2]) && isequal(size(S), [2 2]) && isequal(size(V), [2 2]))
[U, S, V] = svd(ones(2, 3));
assert(isequal(size(U), [2 2]) && isequal(size(S), [2 3]) && isequal(size(V), [3 3]))
[U, S, V] = svd(ones(2, 3), false);
assert(isequal(size(U), [2 2]) && isequal(size(S), [2 2]) && isequal(size(V), [3 2]))
assert(isequal(svd([3 0; 0 4]), [4; 3]))
% Empty arguments.
[U, S, V] = svd([]);
assert(isempty(U) && isempty(S) && isempty(V) && isempty(svd(zeros(0, 3))))
assert(cond([]) == Inf && rank([]) == 0 && isempty(orth(zeros(0, 2))) && isempty(null([])))
% The table of special values.
assert(isnan(cond(zeros(2))) && cond([1 0; 0 0]) == Inf && abs(cond([2 0; 0 0.5]) - 4) < 1e-14)
assert(rank([1 0; 0 1e-20], 0) == 2 && rank([1 0; 0 1e-20]) == 1 && rank([1 0; 0 1e-20], -1) == 1)
assert(rank([2 0; 0 0.25], 0.5) == 1)
assert(isempty(orth(zeros(2, 3))))
Z = null(zeros(2, 3));
assert(isequal(size(Z), [3 3]) && near(Z' * Z, eye(3)))
z = null([1 1]);
assert(isequal(size(z), [2 1]) && abs(abs(z(1)) - sqrt(0.5)) < 1e-15 && abs(z(1) + z(2)) < 1e-15)
z = null([1i 1i]);
assert(isequal(size(z), [2 1]) && abs(z(1) + z(2)) < 1e-15)
% The calls the group's counts refuse reach the engine's own builtins.
assert(rank([2 0; 0 0.25], tol = 0.5) == 1 && isnull(null()) && isequal(abs(orth([1 0; 0 1e-3], tol = 0.01)), [1; 0]))
% NaN and Inf are refused before LAPACK sees them, the argument unchanged.
A = [1 Inf; 2 3];
funs = {@svd, @cond, @rank, @orth, @null};
for k = 1:numel(funs)
  f = funs{k};
  assert(strcmp(error_of(@() f(A)), 'OZM:noConvergence') && strcmp(error_of(@() f([NaN 1])), 'OZM:noConvergence'))
end
try
  [U9, S9, V9] = svd(A);
catch
end
assert(isequal(A, [1 Inf; 2 3]))
% int8 is retried on doubles; other kinds are refused.
assert(isequal(svd(int8([3 0; 0 4])), [4; 3]) && rank(int8([1 1; 1 1])) == 1)
assert(strcmp(error_of(@() svd({1})), 'OZM:wrongType') && strcmp(error_of(@() rank(ones(2), [1 2])), 'OZM:wrongType'))
