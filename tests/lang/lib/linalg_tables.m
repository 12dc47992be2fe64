function linalg_tables()
  % The tables both families of linear algebra pass, the lapack group
  % (tests/lang/lapack) and the engine's own builtins and core functions
  % (tests/lang/linalg_base): lu, inv, det and least squares.
  near = @(x, y) isequal(size(x), size(y)) && norm(x - y, 1) <= 1e-10 * max(1, norm(y, 1));
  mats = {magic(4), [1+2i 3; 4i 5-1i], [1 2; 2 4], zeros(2), [0 1 2; 1 0 3; 4 -3 8], 3};
  for k = 1:numel(mats)
    A = mats{k};
    n = size(A, 1);
    [L, U, P] = lu(A);
    assert(near(P * A, L * U) && isequal(P * P', eye(n)), sprintf('lu PA %d', k))
    for i = 1:n
      assert(L(i, i) == 1 && all(L(i, i + 1:n) == 0) && all(U(i, 1:i - 1) == 0), ...
             sprintf('lu triangles %d', k))
    end
    [L2, U2] = lu(A);
    assert(near(L2 * U2, A) && near(L2, P' * L) && isequal(U2, U), sprintf('lu two %d', k))
    assert(isequal(size(lu(A)), [n n]), sprintf('lu packed %d', k))
  end
  invertible = {[4 1; 2 3], [1+2i 3; 4i 5-1i], [0 1 2; 1 0 3; 4 -3 8], 3};
  for k = 1:numel(invertible)
    A = invertible{k};
    assert(near(A * inv(A), eye(size(A, 1))), sprintf('inv %d', k))
  end
  dets = {[1 2; 3 4], -2; [0 1; 1 0], -1; [1 2; 2 4], 0; eye(3), 1; [2 1; 1i 1], 2 - 1i; 7, 7};
  for k = 1:size(dets, 1)
    assert(abs(det(dets{k, 1}) - dets{k, 2}) < 1e-12, sprintf('det %d', k))
  end
  assert(det([]) == 1 && isempty(inv([])))
  % Least squares and minimum norm.
  assert(near(ones(3, 2) \ [1; 2; 3], [1; 1]))
  assert(near([1 2 3] / [1 1 1; 1 2 3], [0 1]))
  A = [1 0; 1 1; 1 2];
  b = [1; 0; 2];
  assert(norm(A' * (A * (A \ b) - b), 1) < 1e-12)
  assert(near([1 1] \ 2, [1; 1]))
  assert(near((A \ [b, 2 * b]), [A \ b, 2 * (A \ b)]))
endfunction
