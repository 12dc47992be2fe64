% Steps and events near the limits of double precision: late times, tiny
% event values, spans below zero, a solution that blows up.

% At t near 1e6 a MinStep of 1e-12 lies below the spacing of doubles: the
% event is still located, and the bisection ends.
function [v, term, dir] = half(t, y)
  v = y - 0.5;
  term = true;
  dir = 0;
endfunction
o = odeset(Events=@half, MinStep=1e-12, RelTol=1e-10, AbsTol=1e-12);
[t, y, te] = ode45(@(t, y) -y, [1e6, 1e6 + 10], 1, o);
assert(numel(te) == 1 && abs(te - (1e6 + log(2))) < 1e-8)

% Event values that are tiny but never change sign give no event.
function [v, term, dir] = tiny(t, y)
  v = 1e-200 * (y + 1);
  term = true;
  dir = 0;
endfunction
[t, y, te] = ode45(@(t, y) -y, [0 2], 1, odeset(Events=@tiny));
assert(isempty(te) && t(end) == 2)

% Spans below zero and an initial step beyond the span, handed over too.
[t, y] = ode45(@(t, y) -y, [-2 -1], 1, odeset(EventTime=10));
assert(t(end) == -1 && all(diff(t) > 0) && max(abs(y - exp(-(t + 2)))) < 1e-6)
[t, y] = ode45(@(t, y, tp, yp) -y, [0 1], 1, odeset(InitialStep=2, Past=true));
assert(t(end) == 1 && all(t <= 1))

% NormControl on a complex state, in both integrators.
[t, y] = ode45(@(t, y, tp, yp) 1i * y, [0 1], complex(1, 0), odeset(NormControl=true, Past=true));
assert(max(abs(y - exp(1i * t))) < 1e-6)

% y' = y^2 from 1 blows up at 1: both stop before it.
[t, y] = ode45(@(t, y) y^2, [0 2], 1, odeset(MinStep=1e-16));
assert(t(end) < 1 && t(end) > 0.99)
[t, y] = ode45(@(t, y, tp, yp) y^2, [0 2], 1, odeset(MinStep=1e-16, Past=true));
assert(t(end) < 1 && t(end) > 0.99)

% Output rows beyond the room the block had: the solver has the block grown
% between its steps (a step's end cannot run again after growth).
[t, y] = ode23(@(t, y) -y, [0 1], 1, odeset(Refine=32000, InitialStep=0.25, MaxStep=0.25));
assert(numel(t) == 4 * 32000 + 1 && t(end) == 1 && all(diff(t) > 0))
assert(max(abs(y - exp(-t))) < 1e-2)
