% A step that falls below MinStep ends the integration with the points
% reached and a warning that gives the time reached.

% Stiff, or a span so long that MinStep is too coarse: no step above
% MinStep succeeds, nothing is integrated, and the call is refused.
assert(strcmp(error_of(@() ode23(@(t, y) -1e4 * (y - 1), [0 100], 0)), 'OZM:noConvergence'))
assert(strcmp(error_of(@() ode45(@(t, y) -y, [0 1e6], 1)), 'OZM:noConvergence'))
assert(strcmp(error_of(@() ode45(@(t, y, varargin) -y, [0 1e6], 1, odeset(Past=true))), ...
              'OZM:noConvergence'))
% With a MinStep that fits, the long span integrates.
[t, y] = ode45(@(t, y) -y, [0 1e6], 1, odeset(MinStep=1e-3));
assert(t(end) == 1e6 && abs(y(end)) < 1e-6)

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
