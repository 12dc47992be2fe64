% Function files found through the library folder are found on their first
% use whatever reaches them: a function value, feval, a solver, an ODE and
% its events function, or a function of this program. Each file is reached
% here before any call by its name.

h = @through_value;
assert(h(3) == 5)

assert(feval('through_feval', 2) == 0)

assert(abs(fzero(@through_fzero, [0 5]) - 2) < 1e-12)

function y = calls_file(x)
  y = through_script(x) + 1;
endfunction
assert(calls_file(3) == 6)
assert(through_script(1) == -3)

[t, y] = ode45(@decay_rhs, [0 5], 1, odeset(Events=@half_event, RelTol=1e-10, AbsTol=1e-12));
assert(abs(t(end) - log(2)) < 1e-6 && abs(y(end) - 0.5) < 1e-6)

% A name no file has stays undefined, and is looked for again on each use.
missing = 'Undefined function ''no_such_file_fn''';
for k = 1:2
  assert(strcmp(message_of(@() feval('no_such_file_fn', 1)), missing))
end
no_file = @no_such_file_fn;
assert(strcmp(message_of(@() no_file(1)), missing))
