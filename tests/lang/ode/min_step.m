% A step that falls below MinStep ends the integration with the points
% reached and a warning that gives the time reached.

% Stiff: every step above MinStep fails, so only the initial point is left.
[t, y] = ode23(@(t, y) -1e4 * (y - 1), [0 100], 0);
assert(isequal(t, 0) && isequal(y, 0))

% y' = y^2, y(0) = 1 blows up at t = 1: the solution y = 1 / (1 - t) up to
% just below it.
function blows_up(t, y)
  assert(t(end) > 0.9999 && t(end) < 1 && y(end) > 1e4)
  k = t < 0.9;
  assert(max(abs(y(k) - 1 ./ (1 - t(k))) ./ y(k)) < 1e-2)
endfunction
[t, y] = ode45(@(t, y) y^2, [0 2], 1);
blows_up(t, y)

% The event integrator warns the same way.
function [v, term, dir] = never(t, y)
  v = 1;
  term = false;
  dir = 0;
endfunction
[t, y] = ode45(@(t, y) y^2, [0 2], 1, odeset(Events=@never));
blows_up(t, y)
