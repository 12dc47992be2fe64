% randi ranges and classes; rng seeds, saves and restores every method.
d = randi(6, 1, 1000);
assert(all(d >= 1 & d <= 6 & d == floor(d)) && any(d == 1) && any(d == 6))
m = randi([-2 2], 3);
assert(isequal(size(m), [3 3]) && all(m(:) >= -2 & m(:) <= 2))
assert(randi(1) == 1 && isequal(randi([4 4], 1, 3), [4 4 4]))
i8 = randi(10, 2, 'uint8');
assert(strcmp(class(i8), 'uint8') && isequal(size(i8), [2 2]))
assert(strcmp(class(randi(10, 'single')), 'single') && strcmp(class(randi(10, 'int64')), 'int64'))
% Beyond the class the values wrap: a drawn 300 is stored as 44.
rng(11);
d = randi(300, 1, 1000);
rng(11);
w = randi(300, 1, 1000, 'uint8');
assert(isequal(w, uint8(mod(d, 256))))
assert(strcmp(error_of(@() randi(2.5)), 'OZM:nonIntArg'))
assert(strcmp(error_of(@() randi([1 2.5])), 'OZM:nonIntArg'))
assert(strcmp(error_of(@() randi([1 2 3])), 'OZM:badSize'))
assert(strcmp(error_of(@() randi(10, 'float')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() randi(0)), 'OZM:outOfRangeArg'))
assert(strcmp(error_of(@() randi(-5)), 'OZM:outOfRangeArg'))
assert(strcmp(error_of(@() randi([5 1])), 'OZM:outOfRangeArg'))
assert(strcmp(error_of(@() randi(1 + 2i)), 'OZM:wrongType'))

% A failed call draws nothing.
rng(3);
try
  randi([5 1], 1, 4);
catch
end
a = rand;
rng(3);
assert(a == rand)

% Save and restore every method.
names = {'kiss', 'original', 'mcg16807', 'overton32', 'mwc'};
for k = 1:5
  rng(names{k});
  rand(1, 3);
  s = rng;
  assert(strcmp(s.type, names{k}))
  a = rand(1, 10);
  rng(s);
  assert(isequal(a, rand(1, 10)))
end
% An overton32 state with zero words comes back as it was.
rng([5 0 0], 'overton32');
s = rng;
a = rand(1, 4);
rng(s);
assert(isequal(a, rand(1, 4)))

rng(1, 'mwc');
s = rng;
assert(strcmp(s.type, 'mwc') && s.rawmax == 2^32 && ~isempty(s.state))
assert(isequal(fieldnames(s), {'type', 'state', 'rawmax'}))
rng(1, 'mcg16807');
s = rng;
assert(s.rawmax == 2^31 - 1 && isequal(s.state, 1))
rng('default');
s = rng;
assert(strcmp(s.type, 'kiss') && isequal(s.state, [362436069 521288629 380116160 123456789]))
% A struct without a type seeds kiss.
rng('mwc');
rng(struct('state', 9));
s = rng;
assert(strcmp(s.type, 'kiss') && s.state(1) == 9)

assert(strcmp(error_of(@() rng(1:5)), 'OZM:badSize'))
assert(strcmp(error_of(@() rng(-1)), 'OZM:outOfRangeArg'))
assert(strcmp(error_of(@() rng(1.5)), 'OZM:nonIntArg'))
assert(strcmp(error_of(@() rng('KISS')), 'OZM:unknownOpt'))
assert(strcmp(error_of(@() rng(1, 2)), 'OZM:wrongType'))
