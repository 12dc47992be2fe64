% quad: Simpson's rule by halving, a value per posted call, to a relative
% tolerance; at least four levels, at most 13 (4097 values). The level that
% converges is checked by the two-point Gauss rule on its panels (16 more
% values after the 9 of level 4).
global calls
function y = counted(f, x)
  global calls
  calls = calls + 1;
  y = f(x);
endfunction
function r = quad_calls(f, a, b, varargin)
  global calls
  calls = 0;
  r = quad(@(x) counted(f, x), a, b, varargin{:});
endfunction

r = quad_calls(@(x) x^2, 0, 1);
assert(abs(r - 1/3) <= 1e-15 && calls == 9 + 16)
assert(abs(quad(@exp, 0, 1) - (exp(1) - 1)) <= 1e-8)
assert(abs(quad(@(x) 4/(1 + x^2), 0, 1) - pi) <= 1e-9)
% Extra inputs reach every call unchanged, after tol and trace.
assert(quad(@(x, p) p*x, 0, 1, [], [], 3) == 1.5)
global seen
seen = {};
function y = recorder(x, p, q)
  global seen
  seen{end + 1} = {p, q};
  y = x;
endfunction
quad(@recorder, 0, 1, [], 0, 'k', [1 2]);
assert(numel(seen) == 9 + 16)
for k = 1:numel(seen)
  assert(strcmp(seen{k}{1}, 'k') && isequal(seen{k}{2}, [1 2]))
end

% sqrt never settles to the default tolerance; a looser one ends it.
assert(strcmp(error_of(@() quad_calls(@sqrt, 0, 1)), 'OZM:noConvergence'))
assert(calls == 4097)
assert(abs(quad(@sqrt, 0, 1, 1e-4) - 2/3) <= 1e-4)
% A value that is not finite ends it at once.
assert(strcmp(error_of(@() quad_calls(@(x) 1/x, 0, 1)), 'OZM:noConvergence'))
assert(calls == 1)

% tol and trace: [] for the default, integer values, nothing larger than 1-by-1.
assert(abs(quad(@(x) x^2, 0, 1, []) - 1/3) <= 1e-15)
assert(abs(quad(@(x) x^2, 0, 1, int8(1)) - 1/3) <= 1e-15)
assert(strcmp(error_of(@() quad(@(x) x^2, 0, 1, [1 2])), 'OZM:badSize'))
% The value must be a real double scalar.
assert(strcmp(error_of(@() quad(@(x) 1i*x, 0, 1)), 'OZM:wrongType'))
assert(strcmp(error_of(@() quad(@(x) [x x], 0, 1)), 'OZM:nonScalarArg'))
assert(strcmp(error_of(@() quad(@(x) x, [0 1], 1)), 'OZM:nonScalarArg'))

% An error at a later call is caught, and nothing of quad stays.
v = [1 2 3];
try
  quad(@(x) fails_late(x), 0, 1);
  assert(false)
catch e
  assert(strcmp(e.identifier, 'late:fail'))
end
assert(isequal([v, 4], [1 2 3 4]))
