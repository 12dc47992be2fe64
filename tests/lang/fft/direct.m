% fft against the direct sum, for many lengths, real and complex, along
% columns, rows and the third dimension; the inverse and Parseval.
function y = direct(x)
  n = numel(x);
  y = exp(-2i * pi * mod((0:n-1)' * (0:n-1), n) / n) * x(:);
endfunction
rand('seed', 166);
for n = [1:32, 97, 210, 1024]
  for cx = 0:1
    x = rand(n, 1) - 0.5 + cx * 1i * (rand(n, 1) - 0.5);
    tol = 1e-12 * norm(x, 1);
    y = direct(x);
    assert(max(abs(fft(x) - y)) <= tol, sprintf('column %d', n))
    assert(max(abs(fft(x.') - y.')) <= tol, sprintf('row %d', n))
    z = fft(reshape(x, 1, 1, n), [], 3);
    assert(isequal(size(z), size(reshape(x, 1, 1, n))) && max(abs(z(:) - y)) <= tol, sprintf('dim 3, %d', n))
    back = ifft(fft(x));
    assert(max(abs(back - x)) <= 1e-14 * max(1, norm(x, 1)) * 10, sprintf('inverse %d', n))
    assert(abs(sum(abs(fft(x)).^2) / n - sum(abs(x).^2)) <= 1e-12 * sum(abs(x).^2))
  end
end
% Real input of 1 to 4 columns: pairs of columns go through the kernel as
% one complex sequence.
for c = 1:4
  x = rand(12, c);
  y = fft(x);
  for j = 1:c
    assert(max(abs(y(:, j) - direct(x(:, j)))) <= 1e-12 * norm(x(:, j), 1))
  end
  y = fft(x.', [], 2);
  for j = 1:c
    assert(max(abs(y(j, :).' - direct(x(:, j)))) <= 1e-12 * norm(x(:, j), 1))
  end
end
