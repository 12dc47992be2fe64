% c2dm and d2cm: closed forms of 1/(s + 1), state space against the matrix
% exponential and against the transfer-function forms, the Tustin round
% trips, and the errors.
function r = rel(x, y)
  r = max(abs(x(:) - y(:))) / max(1, max(abs(y(:))));
endfunction
% x padded with zeros on the left to k columns.
function y = padl(x, k)
  y = [zeros(size(x, 1), k - size(x, 2)), x];
endfunction

for T = [0.1 1]
  e = exp(-T);
  for method = {'z', '', 'zoh'}
    [n, d] = c2dm(1, [1 1], T, method);
    assert(isequal(size(n), [1 1]) && rel(n, 1 - e) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  end
  [n, d] = c2dm([1 2], [1 1], T);
  assert(rel(n, [1, 1 - 2 * e]) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  [n, d] = c2dm(1, [1 1], T, 'f');
  assert(rel(n, [(T - 1 + e) / T, (1 - e - T * e) / T]) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  for method = {'t', 'tustin'}
    [n, d] = c2dm(1, [1 1], T, method);
    assert(rel(n, [1 1]) < 1e-14 && rel(d, [2 / T + 1, 1 - 2 / T]) < 1e-14)
  end
  [n, d] = c2dm(1, [1 1], T, 'm');
  assert(isequal(size(n), [1 1]) && rel(n, 1 - e) < 1e-12 && rel(d, [1 -e]) < 1e-12)
  % Two poles and no zero: one zero at z = -1, and the gains at s = 0 and
  % z = 1 agree.
  [n, d] = c2dm(1, [1 2 1], T, 'm');
  assert(isequal(size(n), [1 2]) && abs(n(1) - n(2)) < 1e-14 * abs(n(1)))
  assert(abs(sum(n) / sum(d) - 1) < 1e-12 && rel(d, [1, -2 * e, e^2]) < 1e-12)
  % One output is the denominator.
  assert(rel(c2dm(1, [1 1], T), [1 -e]) < 1e-12)
  % Two systems, row by row.
  [n, d] = c2dm([0 1; 0 3], [1 1; 1 2], T);
  [n2, d2] = c2dm(3, [1 2], T);
  assert(rel(n(1, :), [0, 1 - e]) < 1e-12 && rel(n(2, :), [0, n2]) < 1e-12)
  assert(rel(d(2, :), d2) < 1e-12 && rel(d(1, :), [1 -e]) < 1e-12)
end

% State space: zero-order hold through expm, then every method against the
% transfer-function forms of the same model.
A = [-1 0.5 0; -0.3 -2 1; 0.2 0 -0.5];
B = [1 0; 0.5 1; 0 -1];
C = [1 0 1; 0.2 1 0];
D = [0 0.1; 0 0];
T = 0.3;
[Ad, Bd, Cd, Dd] = c2dm(A, B, C, D, T);
assert(rel(Ad, expm(A * T)) < 1e-12 && rel(A * Bd, (Ad - eye(3)) * B) < 1e-12)
assert(isequal(Cd, C) && isequal(Dd, D))
assert(rel(c2dm(A, B, C, D, T, 'z'), Ad) < 1e-15)
for method = {'z', 'f', 't'}
  [Ad, Bd, Cd, Dd] = c2dm(A, B, C, D, T, method);
  for i = 1:2
    [num, den] = ss2tf(A, B, C, D, i);
    [numd, dend] = c2dm(num, [den; den], T, method);
    [nums, dens] = ss2tf(Ad, Bd, Cd, Dd, i);
    k = max(size(numd, 2), size(nums, 2));
    assert(rel(padl(nums, k) / dens(1), padl(numd, k) / dend(1, 1)) < 1e-10, method)
    assert(rel(dens / dens(1), dend(1, :) / dend(1, 1)) < 1e-10, method)
  end
end

% The inverse Tustin returns the model in both forms.
for T = [0.1 1]
  num = [0.5 -1 2];
  den = [2 3 1 4];
  [nd, dd] = c2dm(num, den, T, 't');
  [n2, d2] = d2cm(nd, dd, T, 't');
  assert(rel(n2 / d2(1), padl(num, 4) / den(1)) < 1e-10 && rel(d2 / d2(1), den / den(1)) < 1e-10)
  [Ad, Bd, Cd, Dd] = c2dm(A, B, C, D, T, 't');
  [A2, B2, C2, D2] = d2cm(Ad, Bd, Cd, Dd, T);
  assert(rel(A2, A) < 1e-10 && rel(B2, B) < 1e-10 && rel(C2, C) < 1e-10 && rel(D2, D) < 1e-10)
  [A2, B2] = d2cm(Ad, Bd, Cd, Dd, T, 't');
  assert(rel(B2, B) < 1e-10)
end

% The arguments stay as they were.
x = [1 3 2];
[n, d] = c2dm(1, x, 0.5, 't');
assert(isequal(x, [1 3 2]))

% Errors.
check_error('c2dm([1; 1], [1 1], 0.1)', 'Incompatible size');
check_error('c2dm([1 2 3], [1 1], 0.1)', 'Incompatible size');
check_error('d2cm([1 2 3], [1 1], 0.1)', 'Incompatible size');
check_error('c2dm(1, [1 1], 0.1, ''x'')', 'Unknown option');
check_error('d2cm(1, [1 1], 0.1, ''z'')', 'Unknown option');
check_error('c2dm(1, [1 1], 0.1, 3)', 'Wrong type');
check_error('c2dm(1, [1 1], [0.1 0.2])', 'Non-scalar argument');
check_error('c2dm(1, [1 1], {0.1})', 'Wrong type');
check_error('c2dm(-1, 1, 1, 0, 0.1, ''m'')', 'Not supported');
function three_outputs()
  [a, b, c] = c2dm(1, [1 1], 0.1);
endfunction
function two_outputs(num, den, method)
  [n, d] = c2dm(num, den, 0.1, method);
endfunction
check_error('three_outputs()', 'Too many output arguments');
check_error('c2dm([-1 0], 1, 1, 0, 0.1)', 'Incompatible size');
check_error('c2dm(-1, [1 1], 1, 0, 0.1)', 'Incompatible size');
check_error('c2dm(-1, 1, [1 1], 0, 0.1)', 'Incompatible size');
check_error('c2dm(-1, 1, 1, [0 0], 0.1)', 'Incompatible size');
% A pole or a zero at s = 0: the gains cannot be matched.
check_error('two_outputs(1, [1 0], ''m'')', 'Bad argument');
check_error('two_outputs([1 0], [1 1], ''m'')', 'Bad argument');
assert(rel(c2dm(1, [1 0], 0.1, 'm'), [1 -1]) < 1e-15)
