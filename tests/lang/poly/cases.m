% The edge cases of the five polynomial builtins.
assert(polyval([1 2 3], 2) == 11)
assert(isequal(polyval([], [1 2]), [0 0]))
assert(isequal(size(polyval([1 0], ones(2, 2, 2))), [2 2 2]))
assert(isequal(polyval([1; 2], [0 1; 2 3]), [2 3; 4 5]))
assert(polyval([1 1i], 2) == 2 + 1i && polyval([1 1], 1i) == 1 + 1i)
assert(polyval([1i 0 1], 1i) == 1 - 1i)
check_error('polyval(ones(2), 1)', 'Non-vector array');
check_error('polyval({1}, 1)', 'Wrong type');
check_error('polyval(1, {1})', 'Wrong type');

r = roots([1 -3 2]);
assert(all(imag(r) == 0) && isequal(size(r), [2 1]) && isequal(sort(r), [1; 2]))
assert(isequal(roots([1 0 0]), [0; 0]))
r = roots([1 0 1]);
assert(any(imag(r) ~= 0) && max(abs(sort(imag(r)) - [-1; 1])) < 1e-15 && all(real(r) == 0))
assert(isempty(roots(5)) && isempty(roots([])) && isempty(roots(zeros(3, 0))))
r = roots([1 -3 2; 1 0 -1], 2);
assert(isequal(size(r), [2 2]) && isequal(sort(r), [1 -1; 2 1]))
r = roots([1 1; -3 0; 2 -1]);
assert(isequal(sort(r), [1 -1; 2 1]))
check_error('roots([1 2], 3)', 'Bad argument');
check_error('roots([1 2], 1.5)', 'Bad argument');
check_error('roots({1})', 'Wrong type');
% Leading zeros: a single polynomial drops them; in a matrix each keeps its
% places, the roots at infinity last.
assert(roots([0 1 -2]) == 2 && roots([0; 0; 1; -2]) == 2)
assert(isempty(roots([0 0 1])) && isempty(roots([0 0])))
assert(abs(roots([0 1i -2i]) - 2) < 1e-15)
r = roots([1 0; -3 1; 2 -2]);
assert(isequal(sort(r(:, 1)), [1; 2]) && isequal(r(:, 2), [2; Inf]))

assert(isequal(poly([1 2]), [1 -3 2]) && isequal(poly([1; 2]), [1 -3 2]))
assert(max(abs(poly([1 2; 3 4]) - [1 -5 -2])) < 1e-13)
p = poly([1i -1i]);
assert(all(imag(p) == 0) && isequal(p, [1 0 1]))
assert(any(imag(poly([1i 1i])) ~= 0))
assert(poly([]) == 1 && isequal(poly(3), [1 -3]))
check_error('poly(ones(2, 3))', 'Non-vector array');
check_error('poly({1})', 'Wrong type');

assert(isequal(polyder([1 1 1]), [2 1]) && isempty(polyder(5)) && isempty(polyder([])))
assert(isequal(polyder([1; 1; 1]), [2 1]))
assert(isequal(polyder([1 1], [1 -1]), [2 0]))
[n, d] = polyder(1, [1 1]);
assert(n == -1 && isequal(d, [1 2 1]))
[n, d] = polyder(3, 5);
assert(isempty(n) && d == 25)
function two_outputs()
  [a, b] = polyder([1 2]);
endfunction
check_error('two_outputs()', 'Too few input arguments');
check_error('polyder(ones(2))', 'Non-vector array');
check_error('polyder(1, ones(2))', 'Non-vector array');
check_error('polyder({1})', 'Wrong type');

assert(isequal(polyint([3 2 1]), [1 1 1 0]))
assert(isequal(polyint([1 1], 2), [0.5 1 2]))
assert(isequal(polyint(1, 1i), [1, 1i]) && isequal(imag(polyint(1, 1i)), [0 1]))
assert(isequal(polyint([2i 1]), [1i 1 0]))
assert(isempty(polyint([], 3)))
check_error('polyint(ones(2))', 'Non-vector array');
check_error('polyint(1, [1 2])', 'Wrong type');

% Arguments stay as they were.
x = [1 2];
y = polyval([1 1], x);
assert(isequal(x, [1 2]) && isequal(y, [2 3]))
y = polyval([1i 1], x);
assert(isequal(x, [1 2]) && all(imag(x) == 0))
p = [1 2];
q = polyint(p);
assert(isequal(p, [1 2]))
b = [1 1];
[n, d] = polyder([1 2 3], b);
assert(isequal(b, [1 1]))
