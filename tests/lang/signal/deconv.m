% deconv: quotient and remainder, their order, a complex divisor, a dividend
% shorter than the divisor, and the size errors.
[q, r] = deconv([1 5 6], [1 2]);
assert(isequal(q, [1 3]) && isequal(r, 0))
assert(isequal(deconv([1 5 6], [1 2]), [1 3]))
[q, r] = deconv([1; 5; 7], [1 2]);
assert(isequal(q, [1; 3]) && isequal(r, 1))
[q, r] = deconv([2 7 9 5], [2 3]);
assert(isequal(q, [1 2 1.5]) && isequal(r, 0.5))
% the remainder: the last nb - 1 coefficients of what is left of a
[q, r] = deconv([1 4 6 5], [1 2 3]);
assert(isequal(q, [1 2]) && isequal(r, [-1 -1]))
% a complex divisor: a = (x + 1i)(x - 2) + 3
b = [1 1i];
a = conv(b, [1 -2]) + [0 0 3];
[q, r] = deconv(a, b);
assert(max(abs(q - [1 -2])) < 1e-12 && abs(r - 3) < 1e-12)
assert(max(abs(conv(b, q) + [0 0 r] - a)) < 1e-12)
% a dividend shorter than nb - 1: no quotient, the remainder padded with 0
[q, r] = deconv(1, [1 2 3]);
assert(isempty(q) && isequal(r, [0 1]))
[q, r] = deconv([4 5], [1 2 3 4]);
assert(isempty(q) && isequal(r, [0 4 5]))
[q, r] = deconv([], [1 2]);
assert(isempty(q) && isequal(r, 0))

check_error_id(@() deconv([1 2 3], []), 'OZM:incompSize')
check_error_id(@() deconv(ones(2), [1 2]), 'OZM:incompSize')
check_error_id(@() deconv([1 2 3], ones(2)), 'OZM:incompSize')
