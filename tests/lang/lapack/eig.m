% eig through the lapack group: A*V = V*D in LAPACK's order, conjugate
% vectors for complex pairs, the pencil, empties and bad input.
mats = {[0 1; -1 0], [1 2 0; -2 1 0; 0 0 3], magic(4), [1+2i 3; 4i 5-1i], ...
        [4 1 2; 1i 3 0; 2 -1 5-2i], [2 1 0; 0 2 1; 0 0 2], 7};
for k = 1:numel(mats)
  A = mats{k};
  n = size(A, 1);
  [V, D] = eig(A);
  assert(isequal(size(V), [n n]) && isequal(D, diag(diag(D))), sprintf('eig shapes %d', k))
  assert(near(A * V, V * D), sprintf('eig AV = VD %d', k))
  assert(near(eig(A), diag(D)), sprintf('eig values %d', k))
end
% A real matrix with complex pairs: complex results, conjugate columns.
[V, D] = eig([1 2 0; -2 1 0; 0 0 3]);
assert(~realvalued(V) && ~realvalued(D))
assert(isequal(V(:, 2), conj(V(:, 1))) && D(2, 2) == conj(D(1, 1)) && D(3, 3) == 3)
assert(near(eig([0 1; -1 0]), [1i; -1i]))
% Real eigenvalues come back real, in LAPACK's order (a symmetric matrix's
% ascending: tests/lang/lapack/eig_symmetric.m).
assert(isequal(eig([2 1; 0 1]), [2; 1]))
[V, D] = eig(magic(4));
assert(realvalued(V) && realvalued(D))
% The pencil: A*V = B*V*D for real, complex and mixed pairs.
pairs = {{magic(4), [2 1 0 0; 1 3 1 0; 0 1 4 1; 0 0 1 5]}, {[1 2; -3 1], [2 0; 1 1]}, ...
         {[1+1i 2; 3 4-2i], [2 1i; 0 1]}, {[1 2; 3 4], [1 1i; 0 2]}};
for k = 1:numel(pairs)
  A = pairs{k}{1};
  B = pairs{k}{2};
  [V, D] = eig(A, B);
  assert(isequal(D, diag(diag(D))) && near(A * V, B * V * D), sprintf('pencil %d', k))
  assert(near(eig(A, B), diag(D)), sprintf('pencil values %d', k))
end
[V, D] = eig([1 2; -3 1], [2 0; 1 1]);
assert(~realvalued(D) && isequal(V(:, 2), conj(V(:, 1))))
% eig(A, I) has the values of eig(A), whatever their order.
for k = 1:numel(mats)
  A = mats{k};
  e = eig(A);
  g = eig(A, eye(size(A, 1)));
  for j = 1:numel(e)
    assert(min(abs(g - e(j))) <= 1e-6 * norm(A, 1), sprintf('eig(A, I) %d', k))
  end
end
% A singular B: infinite or NaN values, no error.
e = eig([1 2; 3 4], [1 0; 0 0]);
assert(sum(~isfinite(e)) == 1 && any(isfinite(e)))
[V, D] = eig([1 2; 3 4], [1 0; 0 0]);
assert(sum(~isfinite(diag(D))) == 1)
e = eig([1 2i; 3 4], [1 0; 0 0]);
assert(sum(~isfinite(e)) == 1)
% Empty arguments: A, then empty matrices.
[V, D] = eig([]);
assert(isempty(V) && isempty(D) && isempty(eig([])) && isempty(eig([], [])))
[V, D] = eig([], []);
assert(isempty(V) && isempty(D))
% Bad input.
assert(strcmp(error_of(@() eig(ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() eig(eye(2), ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() eig(eye(2), eye(3))), 'OZM:incompSize'))
A = [1 NaN; 2 3];
assert(strcmp(error_of(@() eig(A)), 'OZM:noConvergence') && isequal(A(1), 1) && isnan(A(1, 2)))
assert(strcmp(error_of(@() eig(eye(2), [1 Inf; 0 1])), 'OZM:noConvergence'))
assert(strcmp(error_of(@() eig({1})), 'OZM:wrongType'))
assert(isequal(eig(int8([2 0; 0 1])), [1; 2]))
[V, D] = eig(int8([2 1; 1 2]));
assert(near(V * D, [2 1; 1 2] * V))
