% Operands that do not conform, and arrays with more dimensions.
assert(strcmp(error_of(@() ones(2, 3) * ones(2, 2)), 'OZM:incompSize'))
assert(strcmp(error_of(@() ones(2, 2, 2) * ones(2, 2, 2)), 'OZM:badSize'))
assert(strcmp(error_of(@() ones(2, 2) * ones(2, 2, 2)), 'OZM:badSize'))
assert(strcmp(error_of(@() mtimes({1}, 2)), 'OZM:wrongType'))
assert(strcmp(error_of(@() ones(2, 3) \ ones(3, 1)), 'OZM:incompSize'))
assert(strcmp(error_of(@() ones(3, 1) / ones(2, 3)), 'OZM:incompSize'))
assert(strcmp(error_of(@() inv(ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() det(ones(2, 3))), 'OZM:badSize'))
assert(strcmp(error_of(@() rcond(ones(3, 2))), 'OZM:badSize'))
assert(strcmp(error_of(@() inv({1})), 'OZM:wrongType'))
assert(strcmp(error_of(@() pinv(ones(2), [1 2])), 'OZM:wrongType'))
% Least squares cannot converge on NaN or Inf.
assert(strcmp(error_of(@() pinv([1 NaN; 2 3])), 'OZM:noConvergence'))
assert(strcmp(error_of(@() pinv([1 Inf 0; 2 3 1])), 'OZM:noConvergence'))
assert(strcmp(error_of(@() [1 Inf; 2 3; 4 5] \ [1; 2; 3]), 'OZM:noConvergence'))
assert(strcmp(error_of(@() [1 2 3] / [1 NaN 1; 1 2 3]), 'OZM:noConvergence'))
% The operands of a refused call are unchanged.
A = [1 Inf; 2 3; 4 5];
try
  A \ [1; 2; 3];
catch
end
assert(isequal(A, [1 Inf; 2 3; 4 5]))
