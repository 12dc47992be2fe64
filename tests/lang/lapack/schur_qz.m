% schur and qz through the lapack group: A = U*T*U' with the real 2-by-2
% blocks kept, A = Q*AA*Z and B = Q*BB*Z for every output count.
mats = {magic(4), [0 1; -1 0], [1 2 0; -2 1 0; 0 0 3], [1+2i 3; 4i 5-1i], ...
        [4 1 2; 1i 3 0; 2 -1 5-2i], 7};
for k = 1:numel(mats)
  A = mats{k};
  n = size(A, 1);
  [U, T] = schur(A);
  assert(near(U * T * U', A) && near(U' * U, eye(n)), sprintf('schur %d', k))
  assert(isequal(T, triu(T, -1)) && near(schur(A), T), sprintf('schur form %d', k))
  assert(realvalued(T) == realvalued(A) && realvalued(U) == realvalued(A), sprintf('schur class %d', k))
  if ~realvalued(A)
    assert(isequal(T, triu(T)), sprintf('schur triangular %d', k))
  end
end
% The real form keeps a 2-by-2 block for a complex pair.
T = schur([0 1; -1 0]);
assert(realvalued(T) && T(2, 1) ~= 0)
[U, T] = schur([1 2 0; -2 1 0; 0 0 3]);
assert(sum(diag(T, -1) ~= 0) == 1)
% qz: one to four outputs, real, complex and mixed pairs.
pairs = {{magic(3), [2 1 0; 1 3 1; 0 1 4]}, {[1+1i 2; 3 4-2i], [2 1i; 0 1]}, ...
         {[1 2; 3 4], [1 1i; 0 2]}, {[1 2i; 3 4], [2 0; 1 1]}, {[1 2; -3 1], [2 0; 1 1]}};
for k = 1:numel(pairs)
  A = pairs{k}{1};
  B = pairs{k}{2};
  [AA, BB, Q, Z] = qz(A, B);
  assert(near(Q * AA * Z, A) && near(Q * BB * Z, B), sprintf('qz %d', k))
  assert(near(Q' * Q, eye(size(A))) && near(Z * Z', eye(size(A))), sprintf('qz unitary %d', k))
  assert(isequal(BB, triu(BB)) && isequal(AA, triu(AA, -1)), sprintf('qz forms %d', k))
  real = realvalued(A) && realvalued(B);
  assert(realvalued(AA) == real && realvalued(Q) == real, sprintf('qz class %d', k))
  [AA3, BB3, Q3] = qz(A, B);
  assert(near(AA3, AA) && near(BB3, BB) && near(Q3, Q), sprintf('qz three %d', k))
  [AA2, BB2] = qz(A, B);
  assert(near(AA2, AA) && near(BB2, BB) && near(qz(A, B), AA), sprintf('qz one, two %d', k))
end
[AA, BB, Q, Z] = qz([], []);
assert(isempty(AA) && isempty(BB) && isempty(Q) && isempty(Z) && isempty(qz([], [])))
[U, T] = schur([]);
assert(isempty(U) && isempty(T) && isempty(schur([])))
% Bad input.
assert(strcmp(error_of(@() schur(ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() qz(ones(2, 3), ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() qz(eye(2), eye(3))), 'OZM:incompSize'))
A = [1 NaN; 2 3];
assert(strcmp(error_of(@() schur(A)), 'OZM:noConvergence') && isnan(A(1, 2)) && A(2, 1) == 2)
assert(strcmp(error_of(@() qz(eye(2), [1 -Inf; 0 1])), 'OZM:noConvergence'))
assert(strcmp(error_of(@() qz({1}, 1)), 'OZM:wrongType'))
assert(isequal(schur(int8([1 2; 0 3])), schur([1 2; 0 3])))
assert(isequal(qz(int8([1 2; 0 3]), eye(2)), qz([1 2; 0 3], eye(2))))
% The calls the group refuses reach the base schur.
[U, T] = schur([0 1; -1 0], 'c');
assert(~realvalued(T) && isequal(T, triu(T)) && near(U * T * U', [0 1; -1 0]))
