% rand and randn: shapes, classes, the raw words and the seeding form.
r = rand;
assert(isequal(size(r), [1 1]) && strcmp(class(r), 'double') && r >= 0 && r < 1)
u = rand(1, 1000);
assert(all(u >= 0 & u < 1) && isequal(size(rand(3)), [3 3]) && isequal(size(rand([2 3 4])), [2 3 4]))
assert(isequal(size(rand(0)), [0 0]) && isequal(size(rand(2, -1)), [0 0]))
s = rand(2, 3, 'single');
assert(strcmp(class(s), 'single') && isequal(size(s), [2 3]))
w = rand(2, 'raw');
assert(strcmp(class(w), 'double') && all(w(:) == floor(w(:))) && all(w(:) >= 0 & w(:) < 2^32))
n = randn(1, 2000);
assert(abs(sum(n) / 2000) < 0.1 && abs(sum(n .^ 2) / 2000 - 1) < 0.1)
assert(strcmp(class(randn(2, 'single')), 'single'))

% rand(text, seed) gives [] and seeds kiss, as rng(seed, 'kiss') does.
x = rand('seed', 5);
assert(isequal(size(x), [0 0]))
a = rand(1, 5);
rng(5, 'kiss');
assert(isequal(a, rand(1, 5)))
randn('anything', [1 2]);
b = randn(1, 3);
rng([1 2], 'kiss');
assert(isequal(b, randn(1, 3)))

assert(strcmp(error_of(@() randn(2, 'raw')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() rand(2, 'float')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() rand('seed', 1.5)), 'OZM:nonIntArg'))
assert(strcmp(error_of(@() rand('seed', -1)), 'OZM:outOfRangeArg'))
assert(strcmp(error_of(@() rand('seed', 1:5)), 'OZM:badSize'))
assert(strcmp(error_of(@() rand(16384)), 'OZM:objTooLarge'))
