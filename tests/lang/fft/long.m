% Long transforms (the blocks FFTW runs on interleaved copies) against the
% direct sum on a few bins: complex and real input, a power of two and odd
% lengths, along columns and rows of a matrix and in fft2; the inverses,
% and a real input's inverse. Blocks of 2^17 elements and more run on
% several threads.
function y = bins(x, k)
  % Bins k (0-based) of the transform of the column x; m * k reduced exactly.
  n = numel(x);
  y = exp(-2i * pi * mod(k(:) * (0:n-1), n) / n) * x(:);
endfunction
rand('seed', 4096);
k = [0 1 2 3 17 511 1000 4094 4095];
for n = [4096 5003 65536 262147]
  for cx = 0:1
    x = rand(n, 1) - 0.5 + cx * 1i * (rand(n, 1) - 0.5);
    tol = 1e-12 * norm(x, 1);
    y = fft(x);
    assert(max(abs(y(k + 1) - bins(x, k))) <= tol, sprintf('column %d', n))
    yr = fft(x.');
    assert(isequal(size(yr), [1 n]) && max(abs(yr(k + 1).' - bins(x, k))) <= tol, sprintf('row %d', n))
    % The other half of a real input's transform is the conjugate.
    assert(max(abs(y(n - k(2:end) + 1) - conj(bins(conj(x), k(2:end))))) <= tol, sprintf('upper bins %d', n))
    back = ifft(y);
    assert(max(abs(back - x)) <= 1e-14 * norm(x, 1), sprintf('inverse %d', n))
    % ifft of any input: the conjugate of fft of the conjugate, over n.
    z = ifft(x);
    assert(max(abs(z(k + 1) - conj(bins(conj(x), k)) / n)) <= tol / n, sprintf('ifft %d', n))
  end
end
% Many sequences in one long block (run on several threads): columns of a
% 4096-by-40 matrix.
a = rand(4096, 40) - 0.5;
y = fft(a);
for j = [1 23 40]
  assert(max(abs(y(k + 1, j) - bins(a(:, j), k))) <= 1e-12 * norm(a(:, j), 1))
end
% Many sequences in one block: the columns of a 2048-by-3 matrix, its rows,
% and fft2 of a 64-by-96 matrix against column and row passes.
a = rand(2048, 3) + 1i * rand(2048, 3);
y = fft(a);
yt = fft(a.', [], 2);
for j = 1:3
  kj = k(k < 2048);
  assert(max(abs(y(kj + 1, j) - bins(a(:, j), kj))) <= 1e-12 * norm(a(:, j), 1))
  assert(max(abs(yt(j, kj + 1).' - bins(a(:, j), kj))) <= 1e-12 * norm(a(:, j), 1))
end
b = rand(64, 96);
f = fft2(b);
g = fft(fft(b).').';
assert(max(abs(f(:) - g(:))) <= 1e-12 * norm(b(:), 1))
assert(max(abs(ifft2(f)(:) - b(:))) <= 1e-14 * norm(b(:), 1))
c = rand(64, 96) + 1i * rand(64, 96);
assert(max(abs(ifft2(fft2(c))(:) - c(:))) <= 1e-14 * norm(c(:), 1))
