% tf2ss, ss2tf and zp2ss: the closed forms, round trips through seeded
% random models, transfer functions against a direct solve, and the errors.
function r = rel(x, y)
  r = max(abs(x(:) - y(:))) / max(1, max(abs(y(:))));
endfunction

[A, B, C, D] = tf2ss([1 2], [1 3 2]);
assert(isequal(A, [-3 -2; 1 0]) && isequal(B, [1; 0]) && isequal(C, [1 2]) && D == 0)
[num, den] = ss2tf(A, B, C, D);
assert(isequal(size(num), [1 2]) && rel(num, [1 2]) < 1e-12 && rel(den, [1 3 2]) < 1e-12)
[A, B, C, D] = tf2ss([2 0 1], [1 3 2]);
assert(isequal(A, [-3 -2; 1 0]) && isequal(C, [-6 -3]) && D == 2)
[A, B, C, D] = tf2ss(1, [2 4]);
assert(A == -2 && B == 1 && C == 0.5 && D == 0)
[A, B, C, D] = tf2ss(3, 2);
assert(isempty(A) && isempty(B) && isempty(C) && D == 1.5)
[A, B, C, D] = zp2ss([], [-1+2i, -1-2i], 3);
assert(isequal(A, [-2 -5; 1 0]) && isequal(B, [1; 0]) && isequal(C, [0 3]) && D == 0)
% One output is the first: A for the realisations, den for ss2tf.
assert(isequal(tf2ss([1 2], [1 3 2]), [-3 -2; 1 0]))
assert(isequal(zp2ss(-1, -2, 1), -2))
assert(rel(ss2tf(-1, 1, 1, 0), [1 1]) < 1e-15)
% Two numerator rows give two outputs over one denominator.
[A, B, C, D] = tf2ss([1 2; 0 1], [1 3 2]);
assert(isequal(C, [1 2; 0 1]) && isequal(D, [0; 0]))
[A, B, C, D] = tf2ss(zeros(0, 2), [1 3 2]);
assert(isempty(A) && isempty(D))

% ss2tf(tf2ss(num, den)) is the model made monic, its numerator padded on
% the left.
rand('seed', 31);
for n = 1:6
  for a = [0, n - 1, n]
    den = rand(1, n + 1) - 0.5;
    den(1) = den(1) + sign(den(1));
    num = rand(1, a + 1) - 0.5;
    [A, B, C, D] = tf2ss(num, den);
    [num2, den2] = ss2tf(A, B, C, D);
    want = [zeros(1, numel(num2) - numel(num)), num] / den(1);
    assert(rel(den2, den / den(1)) < 1e-10, sprintf('den, degree %d', n))
    assert(rel(num2, want) < 1e-10, sprintf('num, degree %d over %d', a, n))
  end
end

% A 3-state model with 2 inputs and 2 outputs: each input's transfer
% functions against C (sI - A)^-1 B + D.
A = rand(3) - 0.5;
B = rand(3, 2) - 0.5;
C = rand(2, 3) - 0.5;
D = rand(2, 2) - 0.5;
points = [0.3 + 1i, -2 + 0.5i, 1i];
for i = 1:2
  [num, den] = ss2tf(A, B, C, D, i);
  assert(isequal(size(num), [2 4]) && isequal(size(den), [1 4]))
  for s = points
    g = C * ((s * eye(3) - A) \ B(:, i)) + D(:, i);
    h = [polyval(num(1, :), s); polyval(num(2, :), s)] / polyval(den, s);
    assert(rel(h, g) < 1e-10, sprintf('input %d', i))
  end
end
% An all-zero D counts as absent: no leading column.
[num, den] = ss2tf(A, B, C, zeros(2), 2);
assert(isequal(size(num), [2 3]))
s = points(1);
g = C * ((s * eye(3) - A) \ B(:, 2));
assert(rel([polyval(num(1, :), s); polyval(num(2, :), s)] / polyval(den, s), g) < 1e-10)
% Index 0 counts as absent, and so does an empty D.
[num, den] = ss2tf(-1, 1, 1, [], 0);
assert(rel(num, 1) < 1e-15 && rel(den, [1 1]) < 1e-15)

% zp2ss of conjugate-paired zeros and poles: the model's transfer function
% is k prod(s - z) / prod(s - p).
for trial = 1:5
  z1 = rand() - 0.5 + 1i * rand();
  z2 = rand() - 0.5 + 1i * rand();
  r = rand() - 0.5;
  zsets = {[], r, [z1, conj(z1)], [z1, r, conj(z1)], [z1, z2, conj(z2), r, conj(z1)]};
  z = zsets{trial};
  p = -rand(1, 3) + 1i * rand(1, 3);
  p = [conj(p(1)), -rand(), p, conj(p(2:3)), -rand()];
  k = 2 * rand() - 1;
  [A, B, C, D] = zp2ss(z, p, k);
  for s = points
    g = C * ((s * eye(numel(p)) - A) \ B) + D;
    want = k * prod(s - z) / prod(s - p);
    assert(abs(g - want) <= 1e-10 * abs(want), sprintf('zp2ss trial %d', trial))
  end
end

% Errors.
check_error('ss2tf([-1 0; 0 -2], eye(2), [1 1], [0 0])', 'Too few input arguments');
check_error('ss2tf([-1 0; 0 -2], eye(2), [1 1], [0 0], 3)', 'Index out of range');
check_error('ss2tf(-1, 1, 1, 0, NaN)', 'Non-integer argument');
check_error('ss2tf(-1, 1, 1, 0, 1.5)', 'Non-integer argument');
check_error('ss2tf(-1, 1, 1, 0, [1 1])', 'Non-scalar argument');
check_error('ss2tf([1 2], 1, 1, 0)', 'Incompatible size');
check_error('ss2tf(-1, [1; 1], 1, 0)', 'Incompatible size');
check_error('ss2tf(-1, 1, [1 1], 0)', 'Incompatible size');
check_error('ss2tf(-1, 1, 1, [0 0])', 'Incompatible size');
check_error('tf2ss(1, [1; 2])', 'Not a row vector');
check_error('zp2ss({1}, 1, 1)', 'Wrong type');
% Text is retried as its character codes.
assert(isequal(zp2ss('a', 1, 1), 1))
check_error('zp2ss(1, 1, [1 2])', 'Wrong type');
try
  zp2ss([], [-1+2i, -1-1i], 1);
catch
end
e = lasterror();
assert(strcmp(e.identifier, 'OZM:badArg'))
assert(strcmp(e.message, 'Zeros or poles don''t make polynomials with real coefficients'))
try
  zp2ss([1 2], -1, 1);
catch
end
e = lasterror();
assert(strcmp(e.identifier, 'OZM:incompSize') && strcmp(e.message, 'Noncausal transfer function'))
check_error('tf2ss([1 2 3], [1 1])', 'Noncausal transfer function');
check_error('zp2ss(1i, [-1 -2], 1)', 'Zeros or poles don''t make polynomials with real coefficients');

% Leading zeros of the denominator are dropped, with as many numerator
% columns, which must be zero; an all-zero denominator is refused.
[A, B, C, D] = tf2ss(1, [0 2 4]);
assert(isequal({A, B, C, D}, {-2, 1, 0.5, 0}))
[A, B, C, D] = tf2ss([0 0 1; 0 1 1], [0 0 1 1]);
assert(isequal({A, B, C, D}, {-1, 1, [1; 0], [0; 1]}))
check_error_id(@() tf2ss(1, [0 0]), 'OZM:zeroDenominator');
check_error_id(@() tf2ss([1 0 0], [0 1 1]), error_of(@() tf2ss([1 0], 1)));
