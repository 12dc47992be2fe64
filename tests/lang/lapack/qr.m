% qr through the lapack group: A*E = Q*R in the full and economy forms.
mats = {magic(4), [1 2; 3 4; 5 6], [1 2 3; 4 5 6], [1+2i 3; 4i 5-1i; 2 1i], ones(3, 2), 7, ...
        [2 1i 0 1; -1i 3 1 0]};
for k = 1:numel(mats)
  A = mats{k};
  [m, n] = size(A);
  f = min(m, n);
  [Q, R] = qr(A);
  assert(isequal(size(Q), [m m]) && isequal(size(R), [m n]) && isequal(R, triu(R)), sprintf('qr shape %d', k))
  assert(near(Q * R, A) && near(Q' * Q, eye(m)), sprintf('qr %d', k))
  [Q, R, E] = qr(A);
  assert(isequal(size(E), [n n]) && realvalued(E) && isequal(E' * E, eye(n)), sprintf('qr E %d', k))
  assert(near(A * E, Q * R) && isequal(R, triu(R)), sprintf('qr pivoted %d', k))
  assert(all(abs(diag(R(1:f, 1:f))(1:end - 1)) >= abs(diag(R(1:f, 1:f))(2:end)) - 1e-12) || f < 2)
  [Q, R] = qr(A, 0);
  assert(isequal(size(Q), [m f]) && isequal(size(R), [f n]) && near(Q * R, A), sprintf('qr economy %d', k))
  [Q, R, e] = qr(A, 0);
  assert(isequal(size(e), [1 n]) && isequal(sort(e), 1:n) && near(A(:, e), Q * R), sprintf('qr economy E %d', k))
  % One output: the packed form, whose upper triangle is R.
  X = qr(A);
  [Q, R] = qr(A);
  assert(isequal(size(X), [m n]) && isequal(triu(X), R), sprintf('qr packed %d', k))
end
[Q, R] = qr(ones(3, 2));
assert(isequal(size(Q), [3 3]) && isequal(size(R), [3 2]) && all(R(3, :) == 0))
[Q, R] = qr(ones(3, 2), 0);
assert(isequal(size(Q), [3 2]) && isequal(size(R), [2 2]))
[Q, R, E] = qr([]);
assert(isempty(Q) && isempty(R) && isempty(E) && isempty(qr([])))
% NaN is carried, int8 is retried on doubles, other kinds refused.
[Q, R] = qr([1 NaN; 2 3]);
assert(any(isnan(R(:))))
[Q, R] = qr(int8([3 0; 4 5]));
assert(near(Q * R, [3 0; 4 5]))
assert(strcmp(error_of(@() qr({1})), 'OZM:wrongType'))
