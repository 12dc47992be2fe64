% lyap and dlyap by residuals: the closed forms, seeded random stable
% matrices of order 1 to 8, a Sylvester equation, and the size errors.
function r = lyap_residual(A, B, C, X)
  r = norm(A * X + X * B + C, 1) / (norm(A, 1) * norm(X, 1) + norm(C, 1));
endfunction

assert(abs(lyap(-1, 2) - 1) < 1e-15)
X = lyap([-1 0; 0 -2], ones(2));
assert(max(max(abs(X - [0.5, 1/3; 1/3, 0.25]))) < 1e-15)
assert(abs(dlyap(0.5, 1) - 4/3) < 1e-14)

rand('seed', 23);
for n = 1:8
  A = rand(n) - 0.5;
  C = rand(n) - 0.5;
  % Eigenvalues moved into the left half plane, or inside the unit circle.
  Ac = A - (max(real(eig(A))) + 0.5) * eye(n);
  X = lyap(Ac, C);
  assert(lyap_residual(Ac, Ac', C, X) < 1e-10, sprintf('lyap %d', n))
  Ad = A / (max(abs(eig(A))) + 0.5);
  X = dlyap(Ad, C);
  r = norm(Ad * X * Ad' - X + C, 1) / (norm(Ad, 1) * norm(X, 1) + norm(C, 1));
  assert(r < 1e-10, sprintf('dlyap %d', n))
end
A = [-1 0.5; 0.2 -2];
B = [-3 1 0; 0 -1 0.5; 0.1 0 -2];
C = [1 2 3; 4 5 6];
X = lyap(A, B, C);
assert(isequal(size(X), [2 3]) && lyap_residual(A, B, C, X) < 1e-10)

check_error('lyap(-eye(2), -eye(3), ones(2))', 'Incompatible size');
check_error('lyap(-eye(2), ones(2, 3))', 'Incompatible size');
check_error('lyap(ones(2, 3), ones(2))', 'Incompatible size');
check_error('lyap(-eye(2), ones(3))', 'Incompatible size');
check_error('lyap({1}, 1)', 'Wrong type');
check_error('dlyap(eye(2) / 2, ones(2, 3))', 'Bad size');
check_error('dlyap(ones(3), ones(2))', 'Bad size');
check_error('dlyap(ones(2, 3), ones(2))', 'Bad size');
