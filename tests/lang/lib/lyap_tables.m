function lyap_tables()
  % lyap and dlyap, with the lapack group (tests/lang/lti) and without it
  % (tests/lang/lti_base): closed forms, solutions known by construction
  % (complex eigenvalues on both sides, an eigenvalue next to -1, order
  % 60), seeded random residuals, and the size errors.
  lyap_residual = @(A, B, C, X) norm(A * X + X * B + C, 1) / (norm(A, 1) * norm(X, 1) + norm(C, 1));
  err = @(X, X0) norm(X - X0, 1) / norm(X0, 1);
  sym = @(C) (C + C') / 2;

  assert(abs(lyap(-1, 2) - 1) < 1e-15)
  X = lyap([-1 0; 0 -2], ones(2));
  assert(max(max(abs(X - [0.5, 1/3; 1/3, 0.25]))) < 1e-15)
  assert(abs(dlyap(0.5, 1) - 4/3) < 1e-14)
  assert(max(max(abs(dlyap(0.5 * eye(2), eye(2)) - 4/3 * eye(2)))) < 1e-14)
  assert(isequal(dlyap(zeros(3), magic(3)), magic(3)))

  % By construction: 2-by-2 blocks in the Schur forms of A and of B.
  A = [-1 3 0; -3 -1 0.5; 0 0 -2];
  B = [-0.5 2; -2 -0.5];
  X0 = [1 2; 3 4; 5 6];
  X = lyap(A, B, -(A * X0 + X0 * B));
  assert(err(X, X0) < 1e-14, 'sylvester blocks')
  X0 = [2 1 0; 1 3 1; 0 1 4];
  X = lyap(A, sym(-(A * X0 + X0 * A')));
  assert(err(X, X0) < 1e-14 && isequal(X, X'), 'lyap blocks')
  Ad = [0.5 0.6 0; -0.6 0.5 0; 0.1 0.2 -0.999];
  X = dlyap(Ad, sym(X0 - Ad * X0 * Ad'));
  assert(err(X, X0) < 1e-12 && isequal(X, X'), 'dlyap next to -1')
  % Order 60.
  n = 60;
  I = (1:n)' * ones(1, n);
  J = ones(n, 1) * (1:n);
  A0 = (mod(7 * I.^2 + 13 * J.^2 + 3 * I .* J + 17, 1009) / 1009 - 0.5) * 0.2;
  X0 = eye(n) + 0.3 * cos(I - J) ./ (1 + abs(I - J));
  A = A0 - 2 * eye(n);
  X = lyap(A, sym(-(A * X0 + X0 * A')));
  assert(err(X, X0) < 1e-13 && isequal(X, X'), 'lyap 60')
  Ad = A0 / 2;
  X = dlyap(Ad, sym(X0 - Ad * X0 * Ad'));
  assert(err(X, X0) < 1e-13 && isequal(X, X'), 'dlyap 60')
  B = A0' - 3 * eye(n);
  C = mod(I + 2 * J, 7) - 3;
  X = lyap(A, B, C);
  assert(lyap_residual(A, B, C, X) < 1e-14, 'sylvester 60')

  rand('seed', 23);
  for n = 1:8
    A = rand(n) - 0.5;
    C = rand(n) - 0.5;
    % Eigenvalues moved into the left half plane, or inside the unit circle.
    Ac = A - (max(real(eig(A))) + 0.5) * eye(n);
    X = lyap(Ac, C);
    assert(lyap_residual(Ac, Ac', C, X) < 1e-13, sprintf('lyap %d', n))
    Ad = A / (max(abs(eig(A))) + 0.5);
    X = dlyap(Ad, C);
    r = norm(Ad * X * Ad' - X + C, 1) / (norm(Ad, 1) * norm(X, 1) + norm(C, 1));
    assert(r < 1e-13, sprintf('dlyap %d', n))
  end
  A = [-1 0.5; 0.2 -2];
  B = [-3 1 0; 0 -1 0.5; 0.1 0 -2];
  C = [1 2 3; 4 5 6];
  X = lyap(A, B, C);
  assert(isequal(size(X), [2 3]) && lyap_residual(A, B, C, X) < 1e-14)

  % Singular equations whose C lies outside the map's range (an
  % integrator's Gramian, eigenvalues +-i, a pole on the unit circle).
  unsolved = {@() lyap([0 1; 0 -1], [0 0; 0 1]), @() lyap([0 1; -1 0], eye(2)), ...
              @() dlyap([1 0; 0 0.5], eye(2)), @() lyap(0, 1), @() lyap(1, -1, 1)};
  for k = 1:numel(unsolved)
    check_error_id(unsolved{k}, 'OZM:noSolution');
  end

  check_error('lyap(-eye(2), -eye(3), ones(2))', 'Incompatible size');
  check_error('lyap(-eye(2), ones(2, 3))', 'Incompatible size');
  check_error('lyap(ones(2, 3), ones(2))', 'Incompatible size');
  check_error('lyap(-eye(2), ones(3))', 'Incompatible size');
  check_error('lyap({1}, 1)', 'Wrong type');
  check_error('dlyap(eye(2) / 2, ones(2, 3))', 'Bad size');
  check_error('dlyap(ones(3), ones(2))', 'Bad size');
  check_error('dlyap(ones(2, 3), ones(2))', 'Bad size');
endfunction
