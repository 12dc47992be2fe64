% Calls of plain functions (positional arguments, no varargin) take a short
% way in and out; every other shape takes the general one. Both must give
% the same results, counts and errors.
function r = fib(n)
  if n < 2
    r = n;
  else
    r = fib(n - 1) + fib(n - 2);
  end
endfunction

function r = first_of(a, b)
  r = a;
endfunction

function r = no_result(a)
endfunction

function r = second_only(~, b)
  r = b;
endfunction

function [a, b] = pair(x)
  a = x;
  b = 2 * x;
endfunction

function r = counts(a, b, c)
  r = [nargin, nargout];
endfunction

function r = fails(x)
  error('plain:fails', 'failed at %d', x);
endfunction

function r = shared_result()
  global plain_calls_g
  plain_calls_g = plain_calls_g + 1;
  r = plain_calls_g;
endfunction

function r = global_result()
  global r
  r = 41;
endfunction

function r = kept()
  persistent k
  if isempty(k)
    k = 0;
  end
  k = k + 1;
  r = k;
endfunction

function r = depth(n)
  if n == 0
    r = zeros(1, 3);
  else
    r = depth(n - 1) + 1;
  end
endfunction

function r = fails_below(n)
  if n == 0
    error('plain:deep', 'bottom');
  end
  r = fails_below(n - 1);
endfunction

function r = echo_all(varargin)
  r = numel(varargin);
endfunction

% Values of every kind go in and come out whole.
assert(fib(15) == 610)
assert(isequal(first_of([1 2; 3 4], 'x'), [1 2; 3 4]))
assert(strcmp(first_of('text', 1), 'text'))
s.a = {1, 'b'};
assert(isequal(first_of(s, 0), s))
assert(isequal(first_of({}, 0), {}))
assert(isequal(first_of(int8(-3), 0), int8(-3)))
assert(isequal(first_of(1 + 2i, 0), 1 + 2i))
x = 7;
assert(first_of(x, x) == 7 && x == 7)
assert(second_only(1, 5) == 5)

% Named arguments bind to the inputs of those names.
assert(first_of(b=2, a=3) == 3)
check_error('first_of(1, c=2)', 'Unknown named argument')

% Counts seen inside, and fewer arguments than inputs.
assert(isequal(counts(1), [1 1]))
assert(isequal(counts(1, 2, 3), [3 1]))
c = counts();
assert(isequal(c, [0 1]))

% Several outputs, and one asked for of two.
[p, q] = pair(3);
assert(p == 3 && q == 6)
assert(pair(4) == 4)

% Results held in global and persistent variables.
global plain_calls_g
plain_calls_g = 10;
assert(shared_result() == 11 && shared_result() == 12)
assert(global_result() == 41)
assert(kept() == 1 && kept() == 2)

% Errors in and around the call.
check_error('first_of(1, 2, 3)', 'Too many input arguments')
try
  [p, q] = first_of(1);
  error('no error');
catch e
  assert(strcmp(e.message, 'Too many output arguments'), e.message)
end
check_error('no_result(1) + 1', 'Undefined variable ''r''')
check_error('first_of() + 1', 'Undefined input argument ''a''')
check_error('plain_calls_missing(3) + 1', ...
            'Undefined function or variable ''plain_calls_missing''')
check_error_id(@() fails(4), 'plain:fails')
no_result(1);

% Deep recursion grows the stacks and the variable area on the way, and an
% error at the bottom unwinds every frame; calls work as before afterwards.
assert(isequal(depth(600), [600 600 600]))
check_error_id(@() fails_below(300), 'plain:deep')
assert(fib(10) == 55)

% Calls through function values and resumable builtins.
assert(isequal(cellfun(@fib, {5, 6, 7}), [5 8 13]))
assert(isequal(arrayfun(@(k) fib(k), 1:5), [1 1 2 3 5]))
f = @first_of;
assert(f(9, 0) == 9)
assert(echo_all(1, 2, 3) == 3)

% Real scalar arguments enter by a shorter way still; a scalar of any other
% class or a non-scalar must come in as it was, and a result of any kind
% must come back whole, at every position of the arguments.
cases = {1.5, -0, Inf, true, 'c', single(2.5), int32(-7), uint8(200), ...
         2 - 3i, [], [1 2 3], {4}, s};
for k = 1:numel(cases)
  v = cases{k};
  assert(isequal(first_of(v, 1), v) && strcmp(class(first_of(v, 1)), class(v)), ...
         sprintf('case %d', k))
  assert(isequal(second_only(1, v), v) && strcmp(class(second_only(2, v)), class(v)), ...
         sprintf('case %d', k))
end
assert(1 / first_of(-0, 1) == -Inf && isnan(second_only(1, NaN)))
assert(isequal(counts(1, 2), [2 1]) && isequal(pair(2.5), 2.5))
[p, q] = pair(0.5);
assert(p == 0.5 && q == 1)
pair(6);
assert(isequal(depth(3), [3 3 3]))

