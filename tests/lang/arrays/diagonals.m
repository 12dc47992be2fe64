% diag, tril and triu with an offset k, and repmat's sizes and limits.
assert(isequal(diag([1 2]), [1 0; 0 2]))
assert(isequal(diag([1 2], 1), [0 1 0; 0 0 2; 0 0 0]))
assert(isequal(diag([1; 2], -1), [0 0 0; 1 0 0; 0 2 0]))
assert(isequal(diag(5, 2), [0 0 5; 0 0 0; 0 0 0]))
d = diag(int8([3 4]), -1);
assert(strcmp(class(d), 'int8') && isequal(d, int8([0 0 0; 3 0 0; 0 4 0])))
d = diag([1i 2]);
assert(isequal(d, [1i 0; 0 2]))
m = [1 2 3; 4 5 6];
assert(isequal(diag(m), [1; 5]))
assert(isequal(diag(m, 1), [2; 6]))
assert(isequal(diag(m, 2), 3))
assert(isequal(diag(m, -1), 4))
assert(isempty(diag(m, 3)) && isempty(diag(m, -2)))
assert(isequal(diag(ones(3), -1), [1; 1]))
assert(strcmp(class(diag('abc')), 'char') && isequal(diag('ab'), ['a' 0; 0 'b']))
assert(isempty(diag([])))
check_error_id(@() diag(ones(2, 3, 2)), 'OZM:badDim')
% A size beyond what an array can hold is refused, never wrapped.
check_error_id(@() diag(1, -2147483648), 'OZM:objTooLarge')
check_error_id(@() diag(1, 2147483647), 'OZM:objTooLarge')

assert(isequal(tril(ones(3), -1), [0 0 0; 1 0 0; 1 1 0]))
assert(isequal(tril(ones(3)), [1 0 0; 1 1 0; 1 1 1]))
assert(isequal(triu(ones(3)), [1 1 1; 0 1 1; 0 0 1]))
assert(isequal(triu(ones(2, 3), 1), [0 1 1; 0 0 1]))
assert(isequal(tril(ones(2, 3), 1), [1 1 0; 1 1 1]))
t = triu(int8([1 2; 3 4]));
assert(strcmp(class(t), 'int8') && isequal(t, int8([1 2; 0 4])))
assert(isequal(tril([1 2i; 3i 4]), [1 0; 3i 4]))
check_error_id(@() tril(int8(ones(2, 2, 2))), 'OZM:badDim')

assert(isequal(repmat(1, 2, 3), ones(2, 3)))
r = repmat('ab', 1, 2);
assert(strcmp(class(r), 'char') && strcmp(r, 'abab'))
assert(isequal(repmat([1 2], 2), [1 2 1 2; 1 2 1 2]))
assert(isequal(repmat(5, [2 0]), []))
assert(isequal(repmat(5, 0, 3), []))
e = repmat(int8(5), 0, 3);
assert(strcmp(class(e), 'int8') && isempty(e))
e = repmat({1}, 0, 1);
assert(isempty(e))
check_error_id(@() repmat(1, 1:17), 'OZM:outOfRangeArg')
check_error_id(@() repmat(1, []), 'OZM:outOfRangeArg')
check_error_id(@() repmat([1 2], 1, 2e9), 'OZM:objTooLarge')
check_error_id(@() repmat(1, [65536 65536]), 'OZM:objTooLarge')
