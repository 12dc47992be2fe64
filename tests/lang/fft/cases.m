% The edge cases of fft and its kin: resizing, dimensions and errors.
assert(isequal(fft([1 0 0 0]), [1 1 1 1]))
x = [1 2 3];
assert(max(abs(fft(x, 5) - fft([1 2 3 0 0]))) < 1e-14)
assert(max(abs(fft(x, 2) - [3 -1])) < 1e-14)
assert(isempty(fft(x, 0)) && isempty(fft(x, -3)))
assert(isequal(size(fft(ones(2, 3))), [2 3]) && isequal(fft(ones(2, 3)), [2 2 2; 0 0 0]))
assert(max(max(abs(fft(ones(2, 3), [], 2) - [3 0 0; 3 0 0]))) < 1e-15)
assert(isequal(fft(ones(1, 4)), [4 0 0 0]))
e = [2 2 2; 1 - 1i, 1 - 1i, 1 - 1i; 0 0 0; 1 + 1i, 1 + 1i, 1 + 1i];
assert(max(max(abs(fft(ones(2, 3), 4) - e))) < 1e-15)
check_error('fft([1 2 3], [], 0)', 'Bad dimension');
check_error('fft([1 2 3], 2.5)', 'Non-integer argument');
check_error('fft({1})', 'Wrong type');
A = rand(3, 5) + 1i * rand(3, 5);
assert(max(max(abs(fft(A, [], 2) - fft(A.').'))) < 1e-14)
assert(max(max(abs(fft2(A) - fft(fft(A, [], 1), [], 2)))) < 1e-13)
assert(max(max(abs(ifft2(fft2(A)) - A))) < 1e-14)
B = rand(2, 1, 3);
assert(max(abs(reshape(fftn(B) - fft(fft(B, [], 1), [], 3), 1, 6))) < 1e-14)
assert(max(abs(reshape(ifftn(fftn(B)) - B, 1, 6))) < 1e-14)
% Retried on doubles.
assert(isequal(fft(int8([1 0 0 0])), fft([1 0 0 0])))
% Empty arrays come back unchanged.
assert(isempty(fft(zeros(0, 3))) && isempty(fft([])))
% fft2 and fftn sizes.
assert(isequal(size(fft2(ones(2, 3), 8)), [8 8]) && isequal(size(fft2(ones(2), 3, 4)), [3 4]))
assert(isequal(fft2(ones(2, 3), [1 1]), 1) && isequal(size(fftn(ones(2, 3), [4 5 2])), [4 5 2]))
assert(isempty(fft2(ones(2), 0)))
check_error('fftn(ones(2, 3), 8)', 'Bad size');
check_error('fft2(ones(2, 3), [2 3 4])', 'Bad size');
check_error('fft2(ones(2, 3), 2.5)', 'Non-integer argument');
check_error('fftn(ones(2, 3), ones(1, 17))', 'Object too large');
% A dimension beyond the array's is a singleton: x itself, as complex,
% unless n pads it.
assert(isequal(fft(x, [], 5), x) && isequal(fft(x, 1, 100), x))
y = fft(x, 2, 3);
assert(isequal(size(y), [1 3 2]) && isequal(y(:, :, 1), x) && isequal(y(:, :, 2), x))
check_error('fft([1 2 3], 4, 100)', 'Object too large');
% Arguments stay as they were.
x = [1 2];
y = fft(x);
z = fft2(x);
assert(isequal(x, [1 2]) && isequal(y, [3 -1]) && isequal(z, [3 -1]))
