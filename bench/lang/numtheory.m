% isprime over 1..10^6, gcd of 10^6 pairs, sind and hypot of 10^6 elements.
n = 1000000;
x = (1:n) * 0.37;
a = mod((1:n) * 7919, 1000003);
b = mod((1:n) * 104729, 999983) + 1;
tic;
p = sum(isprime(1:n));
g = sum(gcd(a, b));
s = sum(sind(x));
h = sum(hypot(x, 1 ./ (1:n)));
t = toc;
fprintf('check %d %d %.6f %.3f\n', p, g, s, h);
fprintf('time %.6f\n', t);
