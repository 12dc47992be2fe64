% The solvers' refusals, and errors of the user's functions.

function r = two_rows(t, y)
  r = [1; 2];
endfunction
function r = grows(t, y)
  r = -y;
  if t > 0.5
    r = [r; 0];
  end
endfunction
function r = broken(t, y)
  if t > 0.3
    error('my:own', 'derivative failed');
  end
  r = -y;
endfunction

solvers = {@ode45, @ode23};
for i = 1:2
  ode = solvers{i};
  check_error_id(@() ode(@(t, y) -y, [0 0.5 1], 1), 'OZM:badSize');
  check_error_id(@() ode(@(t, y) -y, [0 1], [1 2]), 'OZM:nonColumnVector');
  check_error_id(@() ode(@two_rows, [0 1], 1), 'OZM:badSize');
  check_error_id(@() ode(@grows, [0 1], 1), 'OZM:badSize');
  check_error_id(@() ode(@(t, y) 'a', [0 1], 1), 'OZM:wrongType');
  % A real state has no room for a complex derivative.
  check_error_id(@() ode(@(t, y) 1i * y, [0 1], 1), 'OZM:wrongType');
  check_error_id(@() ode(@(t, y) -y, [0 1], 1, odeset(OutputFcn=@(t, y) [1 2])), ...
                 'OZM:wrongType');
  % An error in f reaches the caller's try, and the caller goes on.
  caught = '';
  try
    [t, y] = ode(@broken, [0 1], 1);
  catch err
    caught = err.identifier;
  end
  assert(strcmp(caught, 'my:own'))
  check_error_id(@() ode(@(t, y, tp, yp) broken(t, y), [0 1], 1, odeset(Past=true)), 'my:own');
end
function id = unknown_option()
  id = '';
  try
    o = odeset(Foo=1);
  catch err
    id = err.identifier;
  end
endfunction
assert(strcmp(unknown_option(), 'OZM:unknownNamedArg'))
check_error_id(@() ode45(@(t, y) -y), 'OZM:incorrectNargin');
