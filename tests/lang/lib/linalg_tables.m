function linalg_tables()
  % The tables both families of linear algebra pass, the lapack group
  % (tests/lang/lapack) and the engine's own builtins and core functions
  % (tests/lang/linalg_base): lu, inv, det, least squares, and the
  % residuals of svd, eig, schur, qr, chol, hess, balance and sqrtm.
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
  % Each factorisation reproduces A, its orthogonal factors orthonormal.
  orthonormal = @(Q) near(Q' * Q, eye(size(Q, 2)));
  mats = {magic(4), [1 2; 3 4; 5 6], [1 2 3; 4 5 7], [1+2i 3; 4i 5-1i], [1+1i 2 3i; 4 5-2i 6], ...
          [1 2; 2 4], [0 1; -1 0], 7};
  for k = 1:numel(mats)
    A = mats{k};
    [m, n] = size(A);
    [U, S, V] = svd(A);
    assert(near(U * S * V', A) && orthonormal(U) && orthonormal(V), sprintf('svd %d', k))
    s = svd(A);
    assert(isequal(size(s), [min(m, n) 1]) && abs(s(1) - S(1, 1)) <= 1e-12 * s(1), sprintf('svd s %d', k))
    [Q, R] = qr(A);
    assert(near(Q * R, A) && orthonormal(Q) && isequal(R, triu(R)), sprintf('qr %d', k))
    [Q, R, E] = qr(A);
    assert(near(A * E, Q * R) && isequal(E' * E, eye(n)), sprintf('qr AE %d', k))
    [Q, R, e] = qr(A, false);
    assert(near(A(:, e), Q * R) && isequal(size(R), [min(m, n) n]), sprintf('qr economy %d', k))
    if m == n
      [V, D] = eig(A);
      assert(near(A * V, V * D) && isequal(D, diag(diag(D))), sprintf('eig %d', k))
      [U, T] = schur(A);
      assert(near(U * T * U', A) && orthonormal(U) && isequal(T, triu(T, -1)), sprintf('schur %d', k))
      [P, H] = hess(A);
      assert(near(P * H * P', A) && orthonormal(P) && isequal(H, triu(H, -1)), sprintf('hess %d', k))
      [T, B] = balance(A);
      assert(isequal(B, T \ A * T) && isequal(T, diag(diag(T))), sprintf('balance %d', k))
    end
  end
  rooted = {[4 1; 1 3], magic(3) + 10 * eye(3), [1+2i 3; 4i 5-1i], [2 1; 0 3], [0 1; -1 0]};
  for k = 1:numel(rooted)
    A = rooted{k};
    assert(near(sqrtm(A) * sqrtm(A), A), sprintf('sqrtm %d', k))
  end
  assert(near(sqrtm([4 1; 0 4]), [2 0.25; 0 2]))
  hpd = {[4 2; 2 3], [4 12 -16; 12 37 -43; -16 -43 98], [4 1-2i; 1+2i 6]};
  for k = 1:numel(hpd)
    R = chol(hpd{k});
    assert(near(R' * R, hpd{k}) && isequal(R, triu(R)), sprintf('chol %d', k))
  end
endfunction
