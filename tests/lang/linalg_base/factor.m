% lu, qr, chol, hess: the factors reproduce A on square, tall, wide and
% complex matrices, with the shapes of each output count.
mats = {magic(4), [1 2; 3 4; 5 6], [1 2 3; 4 5 7], [1+2i 3; 4i 5-1i], ...
        [1+1i 2 3i; 4 5-2i 6], mod((1:4)' * (1:3), 5), [1 2; 2 4], zeros(2)};
for k = 1:numel(mats)
  A = mats{k};
  [m, n] = size(A);
  f = min(m, n);
  [L, U, P] = lu(A);
  assert(isequal(size(L), [m f]) && isequal(size(U), [f n]) && isequal(size(P), [m m]), ...
         sprintf('lu shape %d', k))
  assert(close_to(P * A, L * U), sprintf('lu PA %d', k))
  assert(isequal(P * P', eye(m)), sprintf('lu P %d', k))
  for i = 1:f
    assert(L(i, i) == 1, sprintf('lu unit %d', k))
  end
  [L2, U2] = lu(A);
  assert(close_to(L2 * U2, A), sprintf('lu A %d', k))
  assert(close_to(L2, P' * L) && isequal(U2, U), sprintf('lu two %d', k))
  Y = lu(A);
  assert(isequal(size(Y), [m n]), sprintf('lu packed %d', k))
  [Q, R, E] = qr(A);
  assert(isequal(size(Q), [m m]) && isequal(size(R), [m n]) && isequal(size(E), [n n]), ...
         sprintf('qr shape %d', k))
  assert(close_to(A * E, Q * R), sprintf('qr AE %d', k))
  assert(close_to(Q' * Q, eye(m)), sprintf('qr Q %d', k))
  [Q, R] = qr(A);
  assert(close_to(A, Q * R), sprintf('qr A %d', k))
  for i = 1:m
    for j = 1:min(i - 1, n)
      assert(R(i, j) == 0, sprintf('qr R %d', k))
    end
  end
  assert(isequal(qr(A), R), sprintf('qr one %d', k))
  [Q, R, e] = qr(A, false);
  assert(isequal(size(e), [1 n]), sprintf('qr economy %d', k))
  assert(close_to(A(:, e), Q * R), sprintf('qr economy AE %d', k))
  if m == n
    [P, H] = hess(A);
    assert(close_to(P * H * P', A) && close_to(P' * P, eye(n)), sprintf('hess %d', k))
    for i = 3:n
      for j = 1:i - 2
        assert(H(i, j) == 0, sprintf('hess H %d', k))
      end
    end
    assert(isequal(hess(A), H), sprintf('hess one %d', k))
  end
end
[L, U] = lu(ones(3, 2));
assert(isequal(size(L), [3 2]) && isequal(size(U), [2 2]))
[L, U] = lu(ones(2, 3));
assert(isequal(size(L), [2 2]) && isequal(size(U), [2 3]))
[Q, R] = qr(ones(3, 2), false);
assert(isequal(size(Q), [3 2]) && isequal(size(R), [2 2]))
assert(close_to(Q * R, ones(3, 2)))
assert(isequal(size(qr(ones(3, 2), false)), [2 2]))
% An integer matrix is taken as doubles.
[L, U, P] = lu(int8(magic(3)));
[L2, U2, P2] = lu(magic(3));
assert(isequal(L, L2) && isequal(U, U2) && isequal(P, P2))

% chol: R'*R = A from the diagonal and the lower triangle.
R = chol([4 2; 2 3]);
assert(close_to(R, [2 1; 0 1.4142135623730951]))
A = [4 12 -16; 12 37 -43; -16 -43 98];
R = chol(A);
assert(close_to(R' * R, A) && R(2, 1) == 0 && R(3, 1) == 0 && R(3, 2) == 0)
A = [4 1-2i; 1+2i 6];
R = chol(A);
assert(close_to(R' * R, A))
assert(close_to(chol([4 99; 2 3]), chol([4 2; 2 3])))
assert(isequal(chol(int8([4 2; 2 3])), chol([4 2; 2 3])))
assert(isequal(error_of(@() chol([1 2; 2 1])), 'OZM:badArg'))
assert(isequal(error_of(@() chol([1 2; 2 4])), 'OZM:badArg'))
assert(isequal(error_of(@() chol(ones(2, 3))), 'OZM:nonSquareSize'))
assert(isequal(error_of(@() hess(ones(2, 3))), 'OZM:nonSquareSize'))

% householder and householderapply.
[u, beta] = householder([3; 4]);
assert(isequal(u, [2; 1]) && abs(beta - 0.4) < 1e-16)
assert(close_to(householderapply([3; 4], u, beta), [-5; 0]))
assert(isequal(householder([3; 4]), u))
[u, beta] = householder(zeros(3, 1));
assert(isequal(u, zeros(3, 1)) && beta == 1)
[u, beta] = householder([]);
assert(isempty(u) && beta == 1)
x = [1+1i; 2; -1i];
[u, beta] = householder(x);
y = householderapply(x, u, beta);
assert(abs(y(2)) < 1e-15 && abs(y(3)) < 1e-15 && abs(abs(y(1)) - norm(x)) < 1e-14)
A = magic(3);
[u, beta] = householder([1; 2; 2]);
H = eye(3) - beta * (u * u');
assert(close_to(householderapply(A, u, beta), H * A))
assert(close_to(householderapply(A, u, beta, 'l'), H * A))
assert(close_to(householderapply(A, u, beta, ''), H * A))
assert(close_to(householderapply(A, u, beta, 'r'), A * H))
assert(close_to(householderapply(A, [1; 1i; 0], 0.5), (eye(3) - 0.5 * [1; 1i; 0] * [1; 1i; 0]') * A))
assert(isequal(error_of(@() householder([1 2])), 'OZM:nonColumnVector'))
assert(isequal(error_of(@() householderapply(ones(3, 2), u, beta, 'r')), 'OZM:incompSize'))
assert(isequal(error_of(@() householderapply(ones(2, 3), u, beta)), 'OZM:incompSize'))
assert(isequal(error_of(@() householderapply(A, u, beta, 'x')), 'OZM:unknownOpt'))
assert(isequal(error_of(@() householderapply(A, [1 2 3], beta)), 'OZM:nonColumnVector'))
