% integral: real or complex values along the segment between real or
% complex limits, with AbsTol, RelTol and Display.
assert(abs(integral(@(z) 1/z, 1, 1i) - 1i*pi/2) <= 1e-8)
assert(abs(integral(@(x) exp(1i*x), 0, pi) - 2i) <= 1e-6)
assert(integral(@(x) 1, 0, 1i) == 1i)
assert(abs(integral(@(x) x^2, 0, 1) - 1/3) <= 1e-15)
% Without an absolute tolerance RelTol is raised to sqrt(eps), so that
% 1e-20 still converges.
r = integral(@(x) exp(x), 0, 1, RelTol=1e-20, AbsTol=0);
assert(abs(r - (exp(1) - 1)) <= 1e-8)
o = struct('RelTol', 1e-3);
assert(abs(integral(@(x) exp(x), 0, 1, o) - (exp(1) - 1)) <= 1e-3)
assert(strcmp(error_of(@() integral(@(x) [x x], 0, 1)), 'OZM:nonScalarArg'))
assert(strcmp(error_of(@() integral(@(x) 1/x, 0, 1)), 'OZM:noConvergence'))
% Text pairs are options as named ones are; names it does not take are
% refused.
r = integral(@(x) exp(x), 0, 1, 'RelTol', 1e-14, 'AbsTol', 0);
assert(abs(r - (exp(1) - 1)) <= 1e-8 && r == integral(@(x) exp(x), 0, 1, RelTol=1e-14, AbsTol=0))
r = integral(@(x) exp(x), 0, 1, 'RelTol', 1e-3);
assert(r == integral(@(x) exp(x), 0, 1, RelTol=1e-3) && r ~= integral(@(x) exp(x), 0, 1))
assert(~isempty(error_of(@() integral(@(x) x, 0, 1, 'Bogus', 3))))
assert(~isempty(error_of(@() integral(@(x) x, 0, 1, Bogus=1))))
assert(~isempty(error_of(@() integral(@(x) x, 0, 1, o, 5))))
% Refusals say why: a value that is not finite (and where), the point cap.
function m = message_of(f)
  m = '';
  try
    f();
  catch e
    assert(strcmp(e.identifier, 'OZM:noConvergence'))
    m = e.message;
  end
endfunction
assert(~isempty(strfind(message_of(@() integral(@(x) 1/sqrt(x), 0, 1)), 'not finite at x = 0')))
assert(~isempty(strfind(message_of(@() integral(@(x) log(x), 0, 1)), 'not finite at x = 0')))
assert(~isempty(strfind(message_of(@() integral(@(x) 1/x, 1i, 0)), 'not finite at x = 0')))
assert(~isempty(strfind(message_of(@() integral(@(x) sin(1000 * x), 0, 10)), '4097')))
try
  integral(@(x) fails_late(x), 0, 1);
  assert(false)
catch e
  assert(strcmp(e.identifier, 'late:fail'))
end
