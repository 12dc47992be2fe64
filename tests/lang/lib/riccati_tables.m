function riccati_tables()
  % care and dare, with the lapack group (tests/lang/lti) and without it
  % (tests/lang/lti_base): closed forms, solutions known by construction
  % and to 60 digits (badly scaled data, a singular A), residuals of seeded
  % random systems with and without R and S, the closed-loop eigenvalues
  % and gains, the form with G, and the errors, among them the problems
  % with no (accurate) stabilising solution.
  rel = @(x, y) max(abs(x(:) - y(:))) / max(1, max(abs(y(:))));
  % Entry by entry, relative to each entry.
  each = @(x, y) max(abs(x(:) - y(:)) ./ abs(y(:)));
  % The eigenvalues a match b: each lies next to one of the others.
  near_all = @(a, b) all(arrayfun(@(x) min(abs(x - b(:))) < 1e-8 * max(1, abs(x)), a(:)));
  same_eigenvalues = @(a, b) numel(a) == numel(b) && near_all(a, b) && near_all(b, a);
  % Residuals relative to the terms of the equations.
  care_residual = @(A, B, Q, R, S, X) ...
      norm(A' * X + X * A - (X * B + S) * (R \ (B' * X + S')) + Q, 1) ...
      / (2 * norm(A' * X, 1) + norm((X * B + S) * (R \ (B' * X + S')), 1) + norm(Q, 1));
  dare_residual = @(A, B, Q, R, X) ...
      norm(A' * X * A - X - A' * X * B * ((R + B' * X * B) \ (B' * X * A)) + Q, 1) ...
      / (norm(A' * X * A, 1) + norm(X, 1) + norm(A' * X * B * ((R + B' * X * B) \ (B' * X * A)), 1) ...
         + norm(Q, 1));

  [X, L, K] = care(-1, 1, 1);
  assert(rel(X, sqrt(2) - 1) < 1e-14 && rel(L, -sqrt(2)) < 1e-14 && rel(K, sqrt(2) - 1) < 1e-14)
  [X, L] = care(0, 1, 1, true);
  assert(rel(X, 1) < 1e-14 && rel(L, -1) < 1e-14)
  try
    [X, L, K] = care(0, 1, 1, true);
    message = '';
  catch err
    message = err.message;
  end
  assert(strcmp(message, 'Too many output arguments'), message)
  [X, L, K] = dare(0.5, 1, 1);
  x = (0.25 + sqrt(0.0625 + 4)) / 2;
  assert(rel(X, x) < 1e-13 && rel(K, 0.5 * x / (1 + x)) < 1e-13 && rel(L, 0.5 - 0.5 * x / (1 + x)) < 1e-13)

  % A badly scaled plant (states 1e4 apart): every entry of X to 1e-12 of
  % itself against the 60-digit solution.
  A = [-1 2e-4 0; -3e4 -0.5 1e-4; 2e7 1e4 -2];
  B = [1; 5e3; -1e8];
  Q = [2 5e-5 0; 5e-5 1e-8 0; 0 0 3e-16];
  Xref = [1.0238256291065915478, -0.000023247279708181962166, -2.1537003430380294598e-9
          -0.000023247279708181962166, 1.0097570741534653966e-8, 4.9448336757650637844e-13
          -2.1537003430380294598e-9, 4.9448336757650637844e-13, 8.3570476456373608611e-17];
  X = care(A, B, Q);
  assert(each(X, Xref) < 1e-12 && isequal(X, X'))
  % A solution known by construction: 30 states scaled over six decades,
  % Q made from X0 so that X0 solves the equation and A - B B' X0 is stable.
  n = 30;
  I = (1:n)' * ones(1, n);
  J = ones(n, 1) * (1:n);
  A0 = (mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5) * 0.3 - 2 * eye(n);
  B0 = mod(31 * (1:n)' * (1:2) + 7, 101) / 101 - 0.5;
  X0 = eye(n) + 0.1 * cos(I - J) ./ (1 + abs(I - J));
  t = 10 .^ ((0:n - 1)' / (n - 1) * 6);
  A = diag(t) * A0 * diag(1 ./ t);
  B = diag(t) * B0;
  Xs = diag(1 ./ t) * X0 * diag(1 ./ t);
  Q = -(A' * Xs + Xs * A - Xs * (B * B') * Xs);
  Q = (Q + Q') / 2;
  assert(max(real(eig(A0 - B0 * B0' * X0))) < 0)
  [X, L, K] = care(A, B, Q);
  assert(norm(diag(t) * (X - Xs) * diag(t), 1) < 1e-10 * norm(X0, 1), 'care by construction')
  assert(same_eigenvalues(L, eig(A - B * K)) && all(real(L) < 0))

  % dare with a singular A: the pencil needs no inverse of it. A delay
  % chain, a pure delay, a double integrator's delay, and one where A is
  % singular but not nilpotent (60-digit reference).
  [X, L, K] = dare([0 1 0; 0 0 1; 0 0 0], [0; 0; 1], eye(3), 1);
  assert(rel(X, diag([1 2 3])) < 1e-13 && norm(K) < 1e-13 && max(abs(L)) < 1e-6)
  [X, L, K] = dare(0, 1, 1);
  assert(rel(X, 1) < 1e-14 && abs(K) < 1e-14 && abs(L) < 1e-14)
  [X, L, K] = dare([0 1; 0 0], [0; 1], eye(2));
  assert(rel(X, diag([1 2])) < 1e-14 && norm(K) < 1e-14)
  [X, L, K] = dare([0.5 1; 0 0], [0; 1], eye(2), 2);
  assert(each(X, [1.304091245708007355 0.60818249141601470991
                  0.60818249141601470991 2.2163649828320294198]) < 1e-13)
  assert(each(K, [0.072121660944009806607 0.14424332188801961321]) < 1e-13)
  assert(abs(max(L) - 0.35575667811198038679) < 1e-13 && abs(min(L)) < 1e-13)
  % By construction, with A of rank n - 2.
  n = 12;
  A = diag(ones(n - 1, 1), 1) * 0.9 + diag(0.3 * (1:n) / n);
  A(:, [3 7]) = 0;
  B = [ones(n, 1), mod((1:n)', 3) - 1];
  X0 = eye(n) + 0.2 * cos((1:n)' * ones(1, n) - ones(n, 1) * (1:n));
  X0 = X0 * X0';
  K0 = (eye(2) + B' * X0 * B) \ (B' * X0 * A);
  Q = X0 - A' * X0 * A + A' * X0 * B * K0;
  Q = (Q + Q') / 2;
  assert(max(abs(eig(A - B * K0))) < 1)
  [X, L, K] = dare(A, B, Q);
  assert(norm(X - X0, 1) < 1e-11 * norm(X0, 1) && norm(K - K0, 1) < 1e-11 * norm(K0, 1))
  assert(same_eigenvalues(L, eig(A - B * K)) && all(abs(L) < 1))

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
      assert(care_residual(A, B, Q, Rk, Sk, X) < 1e-11, sprintf('care %d %d', trial, k))
      assert(isequal(X, X') && all(real(L) < 0))
      assert(rel(K, Rk \ (B' * X + Sk')) < 1e-12)
      assert(same_eigenvalues(L, eig(A - B * K)))
      if k <= 2
        Ad = A / (1 + trial);
        [X, L, K] = dare(Ad, B, Q, extra{:});
        assert(dare_residual(Ad, B, Q, Rk, X) < 1e-11, sprintf('dare %d %d', trial, k))
        assert(isequal(X, X') && all(abs(L) < 1))
        assert(rel(K, (Rk + B' * X * B) \ (B' * X * Ad)) < 1e-12)
        assert(same_eigenvalues(L, eig(Ad - B * K)))
      end
    end
    % G in place of B, and a false flag.
    X1 = care(A, B, Q, R);
    X2 = care(A, B * (R \ B'), Q, true);
    assert(rel(X2, X1) < 1e-12)
    assert(rel(care(A, B, Q, false), care(A, B, Q)) < 1e-12)
  end

  % dare of unstable plants (spectral radius 1.7 to 4.6): the stable
  % subspace alone gave X to 1e-9 or was refused; refined, X satisfies the
  % equation to rounding.
  randn('seed', 5);
  for trial = 1:5
    n = 8 + 2 * trial;
    m = 1 + mod(trial, 3);
    A = randn(n) * (0.4 + 0.1 * trial);
    B = randn(n, m);
    R = eye(m) * 10^(mod(trial, 4) - 1);
    [X, L, K] = dare(A, B, eye(n), R);
    assert(dare_residual(A, B, eye(n), R, X) < 1e-14, sprintf('unstable dare %d', trial))
    % One input on 14 states: the closed loop's eigenvalues are too
    % sensitive to compare one by one.
    assert(all(abs(L) < 1) && all(abs(eig(A - B * K)) < 1))
  end

  % No stabilising solution: eigenvalues on the boundary, a mode B cannot
  % reach, and a plant so ill-conditioned (one input, states 1e8 apart)
  % that the closed loop's slowest eigenvalue is within rounding of the
  % axis: an error, not a wrong X.
  axis = 'care: no stabilising solution: the Hamiltonian has eigenvalues on the imaginary axis';
  circle = 'dare: no stabilising solution: the pencil has eigenvalues on the unit circle';
  check_error('care([0 1; -1 0], [0; 1], zeros(2))', axis);
  % Double eigenvalues at +-i, split by rounding.
  assert(strcmp(error_of(@() care([0 1; -1 0], [0; 0], eye(2))), 'OZM:noConvergence'))
  check_error('dare([0 1; -1 0], [0; 1], zeros(2))', circle);
  % An eigenvalue at -1 makes M + L exactly singular: the refusal comes
  % without a warning from the first attempt (the program's standard error
  % must stay empty).
  check_error('dare(-1, 1, 0, 1)', circle);
  check_error('dare([-1 0; 0 0.5], [1; 1], zeros(2), 1)', circle);
  unreachable = 'no stabilising solution: (A, B) is not stabilisable';
  check_error('care(0, 0, 1)', ['care: ' unreachable]);
  check_error('dare(1, 0, 1)', ['dare: ' unreachable]);
  check_error('care([1 0; 0 -1], [0; 1], eye(2))', ['care: ' unreachable]);
  check_error('dare(2, 0, 1)', ['dare: ' unreachable]);
  for n = [12 40]
    I = (1:n)' * ones(1, n);
    J = ones(n, 1) * (1:n);
    A0 = (mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5) * 0.2;
    B0 = mod(31 * (1:n)' .^ 2 + 7, 101) / 101 - 0.5;
    t = 10 .^ ((0:n - 1)' / (n - 1) * 8);
    A = diag(t) * A0 * diag(1 ./ t);
    B = diag(t) * B0;
    Q = diag(1 ./ t.^2);
    message = error_of(@() care(A, B, Q));
    assert(strcmp(message, 'OZM:noConvergence'), sprintf('ill-conditioned %d', n))
  end

  % Integer arguments run again on doubles.
  assert(rel(care(int8(-1), int8(1), int8(1)), sqrt(2) - 1) < 1e-14)
  check_error('care(1, [1 2], 1, true)', 'Non-square matrix');
  check_error('care(1i, 1, 1)', 'Wrong type');
  check_error('care({1}, 1, 1)', 'Wrong type');
  check_error('care([1 2], 1, 1)', 'Incompatible size');
  check_error('care(1, 1, [1 2])', 'Incompatible size');
  check_error('care(1, [1 1], 1, 1)', 'Incompatible size');
  check_error('care(1, [1 1], 1, eye(2), [1 1 1])', 'Incompatible size');
  check_error('dare(eye(2), [1; 1], 1)', 'Incompatible size');

  % Random LQR problems of order 8 to 15 (|X| up to 7e9) whose Schur
  % vectors alone miss the residual test, solved after a Newton step. The
  % stabilising solution is the one X with a residual at rounding and a
  % stable A - B K.
  for s = [3 21 81 198 231]
    rand('seed', s);
    n = 8 + mod(s, 8);
    m = 1 + mod(s, 3);
    A = 3 * (rand(n) - 0.5);
    B = rand(n, m) - 0.5;
    [X, L, K] = care(A, B, eye(n));
    XBBX = X * B * B' * X;
    r = norm(A' * X + X * A - XBBX + eye(n), 1) / (2 * norm(A' * X, 1) + norm(XBBX, 1) + n);
    assert(r < 1e-11 && isequal(X, X') && max(real(eig(A - B * K))) < 0, sprintf('seed %d', s))
  end

  % An unstable mode without input, whatever else fails.
  hopeless = {@() care([1 1; 0 2], [1; 0], eye(2)), ...
              @() care([1 0; 0 -1], [0 0; 0 1], eye(2), true), ...
              @() dare([2 0; 0 0.5], [0; 1], eye(2))};
  for k = 1:numel(hopeless)
    assert(~isempty(strfind(message_of(hopeless{k}), unreachable)), sprintf('%d', k))
  end
endfunction
