% Bad input for every builtin: non-square matrices, integer matrices,
% singular matrices, NaN and Inf entries, empties.
square = {@eig, @expm, @balance, @schur, @chol, @hess, @sqrtm, @logm};
for k = 1:numel(square)
  f = square{k};
  assert(isequal(error_of(@() f(ones(2, 3))), 'OZM:nonSquareSize'), sprintf('square %d', k))
end
assert(isequal(error_of(@() funm(ones(2, 3), @sin)), 'OZM:nonSquareSize'))
% Integer matrices are taken as doubles.
all = {@svd, @rank, @cond, @pinv, @orth, @null, @norm, @lu, @qr, @chol, @hess, @eig, ...
       @expm, @balance, @schur, @sqrtm, @logm, @householder};
A = [4 1; 1 3];
for k = 1:numel(all)
  f = all{k};
  x = A;
  if k == numel(all)
    x = [4; 1];
  end
  assert(isequal(f(int8(x)), f(x)), sprintf('int8 %d', k))
end
% Singular matrices: lu gives its factors, chol refuses, pinv inverts what
% it can.
S = [1 2; 2 4];
[L, U, P] = lu(S);
assert(close_to(P * S, L * U) && U(2, 2) == 0)
assert(isequal(error_of(@() chol(S)), 'OZM:badArg'))
assert(close_to(pinv(S) * S * pinv(S), pinv(S)))
assert(rank(S) == 1 && cond(S) > 1e15)
% NaN and Inf entries finish with NaN or Inf in the result, or with 9 (108
% for chol, whose pivot is not positive).
for bad = [NaN Inf]
  M = [bad 1; 1 2];
  for k = 1:numel(all) - 1
    f = all{k};
    id = '';
    try
      r = f(M);
    catch err
      id = err.identifier;
    end
    if isempty(id)
      assert(any(isnan(r(:)) | isinf(r(:))) || k <= 2, sprintf('bad %d', k))
    else
      assert(isequal(id, 'OZM:noConvergence') || (k == 10 && isequal(id, 'OZM:badArg')), ...
             sprintf('bad %d: %s', k, id))
    end
  end
end
% Empties.
assert(isempty(svd([])) && rank([]) == 0 && cond([]) == 0 && isempty(pinv([])))
assert(isnan(norm([])) && isempty(expm([])) && isempty(eig([])) && isempty(schur([])))
assert(isempty(chol([])) && isempty(hess([])) && isempty(balance([])) && isempty(lu([])))
assert(isempty(qr([])) && isempty(sqrtm([])) && isempty(logm([])) && isempty(orth([])))
% Results no block can hold are refused at once.
try
  [U, S, V] = svd(zeros(50000, 1));
  id = '';
catch err
  id = err.identifier;
end
assert(isequal(id, 'OZM:objTooLarge'))
