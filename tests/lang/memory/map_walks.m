% map, cellfun and arrayfun over large containers reach each element from
% where the last call left off: every call must still get element k,
% whatever the values before it hold, and the results must match a loop.

% Mixed values: numbers, text, nested cells, structs, empty values, complex.
n = 3000;
c = cell(1, n);
for k = 1:n
  switch mod(k, 6)
    case 0
      c{k} = k;
    case 1
      c{k} = repmat('a', 1, mod(k, 17));
    case 2
      c{k} = {k, {k + 1, 'x'}};
    case 3
      c{k} = struct('a', k, 'b', {{k}});
    case 4
      c{k} = [];
    otherwise
      c{k} = k + 2i;
  end
end
r = map(@(x) x, c);
sizes = cellfun(@numel, c);
for k = 1:n
  assert(isequal(r{k}, c{k}))
  assert(sizes(k) == numel(c{k}))
end
assert(isequal(size(sizes), [1 n]))

% Two inputs walked together, one of one element given to every call, and
% a list made by map walked again.
d = num2cell((1:n) * 10);
r = map(@(x, y, z) {x, y, z}, c, d, {'z'});
again = map(@(x) x, r);
for k = [1 2 n - 1 n]
  assert(isequal(r{k}, {c{k}, 10 * k, 'z'}))
  assert(isequal(again{k}, r{k}))
end
[s, t] = map(@(x, y) deal(y, x), d, c);
assert(isequal(s{n}, c{n}) && isequal(t{n}, 10 * n))

% A 2-D cell keeps its shape, in the order of its elements.
g = reshape(num2cell(1:n), 60, n / 60);
q = cellfun(@(x) 2 * x, g);
assert(isequal(size(q), [60, n / 60]))
assert(isequal(q, 2 * reshape(1:n, 60, n / 60)))

% Struct arrays: each element as a struct, fields in their order.
st = structarray('a', num2cell(1:n), 'b', c);
v = arrayfun(@(e) e.a, st);
assert(isequal(v, 1:n))
w = map(@(e) e.b, st);
for k = [1 3 4 n]
  assert(isequal(w{k}, c{k}))
end

% arrayfun over cells of one size, several outputs.
[p, m] = arrayfun(@(x, y) deal(x * y, x - y), num2cell(1:n), num2cell(n:-1:1));
assert(isequal(p, (1:n) .* (n:-1:1)) && isequal(m, (1:n) - (n:-1:1)))

% Large elements make the stacks grow during the calls.
big = map(@(k) zeros(1, 5000) + k, num2cell(1:200));
total = cellfun(@sum, big);
assert(isequal(total, 5000 * (1:200)))

% An error part-way leaves the caller's values as they were.
function r = fail_at(x, k)
  if x == k
    error('walk:stop', 'stopped at %d', k);
  end
  r = x;
endfunction
before = c;
assert(strcmp(error_of(@() cellfun(@(x) fail_at(x, 1500), num2cell(1:n))), 'walk:stop'))
assert(strcmp(error_of(@() map(@(x) fail_at(x, 1500), num2cell(1:n))), 'walk:stop'))
assert(isequal(c, before))
% The next call starts afresh.
assert(isequal(cellfun(@(x) x, num2cell(1:5)), 1:5))
