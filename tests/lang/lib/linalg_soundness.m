function linalg_soundness()
  % Inputs on which a plain algorithm returns a wrong value as a success;
  % both the lapack group (tests/lang/lapack) and the engine's own builtins
  % (tests/lang/linalg_base) give the right value, or NaN for NaN.

  % roots of Wilkinson's polynomial: the companion matrix reaches 2.4e18;
  % the roots are real, each within the coefficients' conditioning.
  r = roots(poly(1:20));
  assert(isequal(size(r), [20 1]) && all(imag(r) == 0))
  assert(max(abs(sort(r) - (1:20)') ./ (1:20)') < 1e-2)
  r = roots(poly(1:10));
  assert(max(abs(sort(r) - (1:10)')) < 1e-8)
  % Zero and infinite roots keep their places around the eigenvalues.
  assert(isequal(roots([0 0 1 -3 2 0 0]), [2; 1; 0; 0]))
  R = roots([1 -3 2; 0 1 -1; 0 0 0]');
  assert(isequal(R(:, 1), [2; 1]) && isequal(R(:, 2), [1; Inf]) && all(isnan(R(:, 3))))

  % eig under a diagonal similarity: the same eigenvalues to rounding.
  A = [4 1 2 0.5; 1 3 0.2 1; 2 0.7 5 1; 0.3 1 1 2];
  e = sort(eig(A));
  for s = [1e3 1e5 1e8]
    D = diag(s .^ (0:3));
    assert(max(abs(sort(eig(D \ A * D)) - e) ./ e) < 1e-12, sprintf('scaled by %g', s))
  end

  % Symmetric and Hermitian matrices: real values ascending, orthonormal
  % vectors, also for a cluster of 49 equal eigenvalues.
  S = [2 -1 0 0; -1 2 -1 0; 0 -1 2 -1; 0 0 -1 2];
  exact = 2 - 2 * cos((1:4)' * pi / 5);
  H = [2 1-1i 0; 1+1i 3 1i; 0 -1i 1];
  cases = {ones(50), S, H, [5 0; 0 -1]};
  for k = 1:numel(cases)
    A = cases{k};
    n = size(A, 1);
    e = eig(A);
    [V, D] = eig(A);
    d = diag(D);
    assert(all(imag(e) == 0) && all(imag(D(:)) == 0), sprintf('real %d', k))
    assert(max(abs(e - d)) <= 1e-13 * norm(A, 1), sprintf('same values %d', k))
    assert(all(diff(d) >= 0) && isequal(D, diag(d)), sprintf('ascending %d', k))
    assert(norm(V' * V - eye(n), 1) < 1e-13, sprintf('orthonormal %d', k))
    assert(norm(A * V - V * D, 1) < 1e-12 * norm(A, 1), sprintf('AV = VD %d', k))
  end
  d = eig(ones(50));
  assert(abs(d(50) - 50) < 1e-12 && max(abs(d(1:49))) < 1e-12)
  assert(max(abs(eig(S) - exact)) < 1e-14)
  assert(all(imag(eig(ones(50))) == 0) && all(imag(eig(H)) == 0))
  assert(abs(sum(eig(H)) - 6) < 1e-14 && abs(prod(eig(H)) - real(det(H))) < 1e-13)

  % norm: huge and tiny entries are scaled before squaring; NaN gives NaN
  % and Inf gives Inf.
  assert(norm([1e200 0; 0 1]) == 1e200 && norm([1e-170 0; 0 2e-170]) == 2e-170)
  assert(abs(norm([3e300 0; 4e300 0]) - 5e300) < 1e286)
  assert(abs(norm([3e-300 4e-300; 0 0]) / 5e-300 - 1) < 1e-15)
  assert(abs(norm(1e200 * [1 2; 3 4]) / (1e200 * norm([1 2; 3 4])) - 1) < 1e-15)
  E = expm(100 * [1 2; 3 4]);
  assert(abs(norm(E - E * (1 + 2^-40)) / (2^-40 * norm(E)) - 1) < 1e-3)
  assert(isnan(norm([NaN 1; 1 1])) && isnan(norm([1 2; 3 NaN] * 1i)))
  assert(norm([Inf 1; 1 1]) == Inf && norm([1 1; 1 -Inf]) == Inf)
  M = [1e200 1; 2 3];
  norm(M);
  assert(isequal(M, [1e200 1; 2 3]))

  % lu of rectangular matrices: P*A = L*U, A = L2*U2, the packed factors.
  M = magic(5);
  C = M + 1i * M';
  cases = {M(1:3, :), M(:, 1:3), C(1:3, :), C(:, 1:2), ones(2, 4), [0 0 1; 0 0 2]};
  for k = 1:numel(cases)
    A = cases{k};
    [m, n] = size(A);
    f = min(m, n);
    [L, U, P] = lu(A);
    assert(isequal(size(L), [m f]) && isequal(size(U), [f n]) && isequal(P * P', eye(m)), ...
           sprintf('lu sizes %d', k))
    assert(norm(P * A - L * U, 1) <= 1e-14 * norm(A, 1), sprintf('lu PA = LU %d', k))
    assert(isequal(triu(U), U) && isequal(tril(L), L) && all(diag(L) == 1), sprintf('lu %d', k))
    [L2, U2] = lu(A);
    assert(isequal(U2, U) && isequal(L2, P' * L), sprintf('lu two %d', k))
    Y = lu(A);
    assert(isequal(triu(Y(1:f, :)), U), sprintf('lu packed %d', k))
    assert(isequal(tril(Y(:, 1:f), -1), tril(L, -1)), sprintf('lu packed %d', k))
  end

  % schur with the option string (the engine's builtin): NaN in, NaN out.
  cases = {[1 2; NaN 3], [1 NaN; 2 3], [1 2 3; 4 NaN 6; 7 8 9], [1 0; 0 Inf]};
  for k = 1:numel(cases)
    [U, T] = schur(cases{k}, 'r');
    assert(all(isnan(T(:))) && all(isnan(U(:))), sprintf('schur NaN %d', k))
    T = schur(cases{k}, 'c');
    assert(all(isnan(T(:))), sprintf('schur c NaN %d', k))
  end

  % funm: a Jordan block from the series of a function it knows by name;
  % close eigenvalues with a function known by its values: a clear error.
  J = [1 1; 0 1];
  assert(norm(funm(J, 'exp') - exp(1) * [1 1; 0 1], 1) < 1e-15 * exp(1))
  J = [2 1 0; 0 2 1; 0 0 2];
  assert(norm(funm(J, 'exp') - expm(J), 1) < 1e-14 * norm(expm(J), 1))
  Z = expm(1i * J);
  assert(norm(funm(J, 'sin') - imag(Z), 1) < 1e-14 && norm(funm(J, 'cos') - real(Z), 1) < 1e-14)
  assert(norm(funm(J, 'cosh') - (expm(J) + expm(-J)) / 2, 1) < 1e-14)
  assert(norm(funm(J, 'sinh') - [sinh(2) cosh(2) sinh(2)/2; 0 sinh(2) cosh(2); 0 0 sinh(2)], 1) < 1e-14)
  F = funm(J, 'sqrt');
  assert(norm(F * F - J, 1) < 1e-14 && norm(expm(funm(J, 'log')) - J, 1) < 1e-14)
  assert(strcmp(error_of(@() funm(J, @(x) exp(x))), 'OZM:noConvergence'))
  assert(~isempty(strfind(message_of(@() funm(J, @(x) exp(x))), 'derivatives')))
  A = [1 1; 0 1 + 1e-12];
  assert(strcmp(error_of(@() funm(A, 'exp')), 'OZM:noConvergence'))
  assert(~isempty(strfind(message_of(@() funm(A, @(x) x^2)), 'too close')))
  % Separated enough: the value, to the digits the separation leaves.
  A = [1 1; 0 1 + 1e-5];
  assert(norm(funm(A, 'exp') - expm(A), 1) < 1e-10)
  assert(norm(funm(eye(3), @(x) 2 * x) - 2 * eye(3), 1) == 0)
endfunction
