% fft of lengths 2^16, 2^20, 15015 (odd factors) and 65537 (a prime: one
% direct sum), fft2 of 512-by-512, and polyval of degree 20 at 10^6 points;
% inputs from a fixed pattern, checksums rounded to five significant digits
% and printed as whole numbers, as the engines write exponents differently.
signal = @(n) mod((0:n-1) * 7, 13) / 13 - 0.5 + 1i * mod((0:n-1) * 5, 11) / 11;
sizes = [65536, 1048576, 15015, 65537];
tic;
s = zeros(1, 6);
for k = 1:4
  y = fft(signal(sizes(k)));
  s(k) = sum(abs(y));
end
y = fft2(reshape(signal(512 * 512), 512, 512));
s(5) = sum(abs(y(:)));
x = linspace(-1, 1, 1000000);
v = polyval(1 ./ (1:21), x);
s(6) = sum(v);
t = toc;
digit = 10 .^ (floor(log10(s)) - 4);
fprintf('check %d %d %d %d %d %d\n', round(s ./ digit) .* digit);
fprintf('time %.6f\n', t);
