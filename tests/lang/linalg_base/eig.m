% eig: A*V = V*D on the Jacobi, real QR and complex paths, the order of
% the sorted values, clusters and defective matrices.
mats = {[2 1; 1 2], magic(4) + magic(4)', [2 1; 1.0000001 2], magic(4), [0 1; -1 0], ...
        [1 2 0; -2 1 0; 0 0 3], [1+2i 3; 4i 5-1i], [1 1i; -1i 2], mod((1:4)' * (1:4), 5) + eye(4), ...
        [2 0 0; 0 2 0; 0 0 1]};
for k = 1:numel(mats)
  A = mats{k};
  n = size(A, 1);
  [V, D] = eig(A);
  assert(isequal(size(V), [n n]) && isequal(size(D), [n n]), sprintf('shape %d', k))
  assert(close_to(A * V, V * D), sprintf('AV = VD %d', k))
  for j = 1:n
    assert(abs(norm(V(:, j)) - 1) < 1e-12, sprintf('unit %d', k))
  end
  e = eig(A);
  assert(isequal(size(e), [n 1]), sprintf('values %d', k))
  assert(close_to(sort(e), sort(D * ones(n, 1))), sprintf('same values %d', k))
end
% Real symmetric matrices take the Jacobi path, and real values come back real.
[V, D] = eig([2 1; 1 2]);
assert(close_to(sort(D * [1; 1]), [1; 3]))
assert(isequal(imag(eig(magic(4))), zeros(4, 1)))
% Sorted: real values ascending; complex ones by modulus, -i before i.
[V, D] = eig([0 1; -1 0]);
assert(close_to(D, [-1i 0; 0 1i]))
[V, D] = eig(magic(3));
d = D * ones(3, 1);
assert(d(1) <= d(2) && d(2) <= d(3))
% A defective matrix: every column of V is an eigenvector.
[V, D] = eig([1 1; 0 1]);
assert(isequal(D, eye(2)))
assert(close_to(abs(V), [1 1; 0 0]))
[V, D] = eig([2 1 0; 0 2 1; 0 0 2]);
assert(close_to([2 1 0; 0 2 1; 0 0 2] * V, V * D) && close_to(abs(V(1, :)), [1 1 1]))
assert(isequal(eig(int8([2 1; 1 2])), eig([2 1; 1 2])))
assert(isempty(eig([])))
assert(isequal(error_of(@() eig(ones(2, 3))), 'OZM:nonSquareSize'))
assert(isequal(error_of(@() eig([1 NaN; 2 3])), 'OZM:noConvergence'))
assert(isequal(error_of(@() eig({1})), 'OZM:wrongType'))
