% schur, balance and expm.
mats = {magic(4), [0 1; -1 0], [1 2; 0 3], [1+2i 3; 4i 5-1i], [1 2 0; -2 1 0; 0 0 3]};
for k = 1:numel(mats)
  A = mats{k};
  n = size(A, 1);
  opts = {'r', 'c', ''};
  for o = 1:3
    opt = opts(o);
    [U, T] = schur(A, opt{1});
    assert(close_to(U * T * U', A) && close_to(U' * U, eye(n)), sprintf('schur %d %s', k, opt{1}))
    assert(isequal(schur(A, opt{1}), T), sprintf('schur one %d', k))
    % Triangular, or quasi-triangular in the real form.
    for i = 3:n
      for j = 1:i - 2
        assert(T(i, j) == 0, sprintf('schur T %d', k))
      end
    end
  end
  [U, T] = schur(A, 'c');
  for i = 2:n
    assert(abs(T(i, i - 1)) <= 1e-14 * norm(A, 1), sprintf('triangular %d', k))
  end
end
T = schur([0 1; -1 0], 'c');
assert(any(imag(T(:)) ~= 0))
assert(isequal(imag(schur([1 2; 0 3], 'c')), zeros(2)))
assert(isequal(schur(int8(magic(3))), schur(magic(3))))
assert(isequal(error_of(@() schur(magic(3), 'x')), 'OZM:unknownOpt'))
assert(isequal(error_of(@() schur(ones(2, 3))), 'OZM:nonSquareSize'))
T = schur([1 NaN; 2 3]);
assert(any(isnan(T(:))))
assert(isempty(schur([])))

% balance: B = T\A*T exactly, T a diagonal of powers of two.
A = [1 100 10000; 0.01 1 100; 0.0001 0.01 1];
[T, B] = balance(A);
assert(isequal(B, T \ A * T))
assert(isequal(balance(A), B))
t = T * ones(3, 1);
assert(isequal(2 .^ round(log2(t)), t))
A = [1 1000i; 1e-3 2];
[T, B] = balance(A);
assert(isequal(B, T \ A * T))
assert(isequal(error_of(@() balance(ones(2, 3))), 'OZM:nonSquareSize'))

% expm: exp(A)*exp(-A) = I, the rotation, failures and empties.
mats = {magic(3) / 10, [1+2i 3; 4i 5-1i] / 4, [0 1; 0 0], zeros(3)};
for k = 1:numel(mats)
  A = mats{k};
  assert(close_to(expm(A) * expm(-A), eye(size(A, 1))), sprintf('expm %d', k))
end
assert(close_to(expm([0 1; 0 0]), [1 1; 0 1]))
c = 0.54030230586813977;
s = 0.84147098480789650;
assert(close_to(expm([0 1; -1 0]), [c s; -s c]))
assert(close_to(expm([0 1i; 1i 0]), [c 1i*s; 1i*s c]))
assert(isequal(expm(int8([0 0; 0 0])), eye(2)))
assert(isempty(expm([])))
assert(isequal(error_of(@() expm([1 Inf; 0 1])), 'OZM:noConvergence'))
assert(isequal(error_of(@() expm(zeros(2, 3))), 'OZM:nonSquareSize'))
