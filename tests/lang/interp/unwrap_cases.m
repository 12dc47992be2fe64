% unwrap: the fixtures, wrapped random walks along both dimensions, the
% tolerance and the errors.
assert(isequal(unwrap([0 3 6.5]), [0, 3, 6.5 - 2 * pi]))
assert(isequal(unwrap([0; 3; 6.5]), [0; 3; 6.5 - 2 * pi]))
% A tolerance below pi is raised to pi: the step of 3 stays.
assert(isequal(unwrap([0 3 6.5], 1), [0, 3, 6.5 - 2 * pi]))
assert(isequal(unwrap([0 3 6.5], []), [0, 3, 6.5 - 2 * pi]))
% A larger tolerance keeps steps up to it.
assert(isequal(unwrap([0 3 6.5], 4), [0 3 6.5]))
assert(isequal(unwrap([0 3 10], 4), [0, 3, 10 - 2 * pi]))
% The default dimension is the first that is not 1; the dimension given
% may lie beyond the array.
P = [0 3 6.5; 4 0 1];
assert(isequal(unwrap(P), [0 3 6.5; 4 - 2 * pi, 0, 1 + 2 * pi]))
assert(isequal(unwrap(P, [], 2), [0 3 6.5 - 2 * pi; 4 2 * pi 1 + 2 * pi]))
assert(isequal(unwrap(P, [], int8(3)), P))
% Imaginary parts stay; NaN is left alone.
r = unwrap([0, 4 + 1i]);
assert(r(1) == 0 && real(r(2)) == 4 - 2 * pi && imag(r(2)) == 1)
r = unwrap([0 NaN 7]);
assert(r(1) == 0 && isnan(r(2)) && r(3) == 7)

% Seeded steps in (-3, 3), wrapped into (-pi, pi], unwrap to the walk.
rng(3);
p = cumsum(6 * rand(1, 500) - 3);
w = atan2(sin(p), cos(p));
assert(max(abs(unwrap(w) - (p - p(1) + w(1)))) < 1e-12)
P = reshape(p, [20 25]);
W = atan2(sin(P), cos(P));
U = unwrap(W, [], 2);
assert(max(max(abs(U - (P - repmat(P(:, 1) - W(:, 1), 1, 25))))) < 1e-12)
Q = P';
W = atan2(sin(Q), cos(Q));
U = unwrap(W);
assert(max(max(abs(U - (Q - repmat(Q(1, :) - W(1, :), 25, 1))))) < 1e-12)
% Along pages.
C = cat(3, [0 1], [3 1], [6.5 1]);
assert(isequal(unwrap(C, [], 3), cat(3, [0 1], [3 1], [6.5 - 2 * pi, 1])))

check_error('unwrap([0 1], [], 0)', 'Bad dimension');
check_error('unwrap([0 1], [1 2])', 'Non-scalar argument');
check_error('unwrap(int8([0 1]))', 'Wrong type');
check_error('unwrap({0})', 'Wrong type');
check_error('unwrap([0 1], [], 1.5)', 'Non-integer argument');
