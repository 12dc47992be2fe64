% Evaluating the text dumpvar gives rebuilds the value exactly.
use dumped
rand('seed', 7);
values = {rand(1, 40) * 1e6 - 5e5, rand(3, 4) .* 10 .^ (40 * rand(3, 4) - 20), ...
  [0, -0, 0, 0, 0, 0, 0, -0], -0, 5e-324, -2.2250738585072014e-308, NaN, [Inf, -Inf, NaN], ...
  0.1 + 0.2, 1 / 3, 2 ^ 60 + 2 ^ 8, [1 + 2j, 3 - 4j; -0.5j, 1e-300 + 1e300j], complex(-0, 2), complex(1, -0), [complex(NaN, Inf), 2j], ...
  single(rand(2, 3)), single(pi), single([0.1, 0.1, 0.1, 0.1, 0.1]), single(1 + 0.5j), ...
  [9223372036854775807int64, -9223372036854775808int64, 0int64, 0int64, 0int64, 0int64, 0int64], ...
  [18446744073709551615uint64, 0uint64], -9223372036854775808int64, ...
  int8([-128, 127, 0, 0, 0, 0, 0]), uint32(4294967295), int16([]), ...
  [true, true, true, false, false, true], false, logical([1, 0; 0, 1]), ...
  char(0:127), char([1000, 65535, 55357, 56832, 39, 92]), ['ab'; 'cd'], '', ...
  [3, 3, 3, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0.5], reshape(1:24, [2, 3, 4]), ...
  int8(reshape(1:8, [2, 2, 2])), {}, {1, 'x', {2, {3}}}, cell(2, 3), cell(1, 2), num2cell(7), ...
  reshape({1, 'a', [1, 2], {}}, [2, 2]), struct(), struct('a', 1, 'b', {{1, 2}}), ...
  cell2struct({1, 2; 3, 4; 5, 6}, {'p', 'q', 'r'}, 1), ...
  cell2struct(reshape(num2cell(1:24), [2, 3, 4]), {'x', 'y'}, 1), Dumped({1, 2}), null, @sin};
for k = 1:numel(values)
  x = values{k};
  t = dumpvar(x);
  assert(same(eval(t), x), sprintf('value %d: %s', k, t));
end

% 30 levels deep, a value rebuilds; 31 levels give 110 and no text.
x = 5;
for k = 1:29
  x = {x};
end
assert(same(eval(dumpvar(x)), x));
s = 1;
for k = 1:29
  s = struct('f', s);
end
assert(same(eval(dumpvar(s)), s));
% Struct arrays open three brackets a level, and the compiler takes 30.
a = cell2struct({1}, {'f'}, 1);
for k = 1:8
  a = cell2struct({a}, {'g'}, 1);
end
assert(same(eval(dumpvar(a)), a));
too_deep = {{x}, struct('f', s)};
for k = 1:2
  message = '';
  try
    t = dumpvar(too_deep{k});
  catch e
    message = e.message;
  end
  assert(strcmp(message, 'Object too large'), message);
end
