% A call remembers which function or builtin its name found, until the
% function table changes; the scalar loops take short ways for real
% scalars. Every other case must still behave as it did.
function r = twice(x)
  r = 2 * x;
endfunction

function r = sum_twice(n)
  r = 0;
  for k = 1:n
    r = r + twice(k);
  end
endfunction

function r = count_elements(c)
  r = 0;
  for k = 1:numel(c)
    r = r + numel(c{k});
  end
endfunction

function r = down(n)
  if n == 0
    r = 0;
  else
    r = 1 + down(n - 1);
  end
endfunction

function r = fails_at(n, bad)
  r = n;
  if n == bad
    error('remembered:bad', 'bad value %d', n);
  end
endfunction

function r = grows(n)
  persistent total
  if isempty(total)
    total = 0;
  end
  for total = total:total + n
  end
  r = total;
endfunction

c = {1, [1 2], 'abc', {}};
assert(count_elements(c) == 6)

% The same builtin with other counts, and its faults, from one site.
for k = 1:4
  assert(size(c{k}, 2) == numel(c{k}) && numel(size(c{k})) == 2)
  check_error('numel(1, 2)', 'Wrong number of input arguments (2) for function ''numel''')
  check_error('numel()', 'Wrong number of input arguments (0) for function ''numel''')
end

% A scalar whose type changes in the middle of a loop, and back.
s = 0;
for k = 1:6
  s = s + k * 0.5;
  if k == 3
    s = int8(s);
  elseif k == 5
    s = double(s) + 0.25;
  end
end
assert(isa(s, 'double') && s == 10.75, sprintf('%g', s))
t = 0;
for k = 1:4
  t = t + twice(k);
  if k == 2
    t = single(t);
  end
end
assert(strcmp(class(t), class(single(6) + 8)) && t == 20)

% Loop variables that are global or persistent.
global remembered_g
remembered_g = 0;
for remembered_g = 1:5
  remembered_g = remembered_g * 0.5;
end
assert(remembered_g == 2.5)
assert(grows(3) == 3 && grows(2) == 5)

% Recursion 10^4 deep, twice, so that the second finds the holes of the first.
assert(down(10000) == 10000)
assert(down(10000) == 10000)

% An error in a function that a loop has already called many times.
for k = 1:50
  assert(fails_at(k, 0) == k)
end
try
  for k = 1:50
    fails_at(k, 40);
  end
  error('no error');
catch e
  assert(strcmp(e.identifier, 'remembered:bad') && strcmp(e.message, 'bad value 40'), e.message)
  assert(k == 40)
end
