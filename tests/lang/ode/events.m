% The event integrator: scheduled events, located state events, state
% changes at events, the struct result, the output function's flags and
% the solution's history.

% EventTime [1]: events at 1, 2 and 3, output points exactly there.
[t, y, te, ye, ie] = ode45(@(t, y) -y, [0 3.5], 1, odeset(EventTime=1));
assert(isequal(te, [1; 2; 3]) && isequal(ie, -[1; 1; 1]))
assert(any(t == 1) && any(t == 2) && any(t == 3) && t(end) == 3.5)
assert(max(abs(y - exp(-t))) < 1e-5 && max(abs(ye - exp(-te))) < 1e-5)
[t, y, te] = ode23(@(t, y) -y, [0 3.5], 1, odeset(EventTime=[2, 0.5]));
assert(isequal(te, [0.5; 2.5]))

% A ball dropped from 10 m stops at the ground.
function [v, term, dir] = ground(t, y)
  v = y(1);
  term = true;
  dir = -1;
endfunction
fall = @(t, y) [y(2); -9.81];
o = odeset(Events=@ground, MinStep=1e-10);
[t, y, te, ye, ie] = ode45(fall, [0 5], [10; 0], o);
assert(numel(te) == 1 && ie == 1 && abs(te - sqrt(20 / 9.81)) < 1e-10)
assert(t(end) == te && abs(ye(1)) < 1e-6)
% One output: a struct with the events.
r = ode45(fall, [0 5], [10; 0], o);
assert(isequal(sort(fieldnames(r)), sort({'t'; 'y'; 'te'; 'ye'; 'ie'})))
assert(r.te == te && isequal(r.t, t))

% Bounces: not terminal, OnEvent reverses the velocity with a loss.
function [v, term, dir] = floor_hit(t, y)
  v = y(1);
  term = false;
  dir = -1;
endfunction
bounce = @(t, y, ie) [0; -0.8 * y(2)];
o = odeset(Events=@floor_hit, OnEvent=bounce, MinStep=1e-10, RelTol=1e-8, AbsTol=1e-10);
[t, y, te] = ode45(fall, [0 8], [10; 0], o);
t1 = sqrt(20 / 9.81);
for k = 1:4
  assert(abs(te(k) - t1 * (1 + 2 * sum(0.8 .^ (1:k - 1)))) < 1e-6)
end
% The state after each bounce goes up.
assert(all(diff(t) >= 0) && min(y(:, 1)) > -1e-6)

% No derivative: the state changes only at events.
count = @(t, y, ie) y + 1;
[t, y, te] = ode45([], [0 3.5], 0, odeset(EventTime=1, OnEvent=count));
assert(isequal(te, [1; 2; 3]) && y(end) == 3)
changes = find(diff(y) ~= 0);
assert(all(ismember(t(changes + 1), te)))

% An output function taking three inputs gets 'init' and 'done'.
function r = flags(tnew, ynew, flag)
  global calls
  if nargin == 3
    calls{end + 1} = flag;
  else
    calls{end + 1} = 'step';
  end
  r = 0;
endfunction
global calls
calls = {};
[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset(EventTime=0.5, OutputFcn=@flags));
assert(strcmp(calls{1}, 'init') && strcmp(calls{end}, 'done'))
assert(numel(calls) > 3 && all(cellfun(@(c) strcmp(c, 'step'), calls(2:end - 1))))

% With Past, f gets the output so far: its last row is the current state.
function r = history(t, y, tout, yout)
  assert(size(tout, 1) == size(yout, 1) && tout(end) <= t && tout(1) == 0)
  r = -y;
endfunction
[t, y] = ode45(@history, [0 1], 1, odeset(Past=true));
assert(t(end) == 1 && max(abs(y - exp(-t))) < 1e-6)

% A crossing inside the first step, and inside the first step after an
% event, is seen (exact times, located within MinStep = 1e-6 of the span);
% a value exactly 0 at the start is no crossing.
function [v, term, dir] = level(t, y)
  v = y(1);
  term = true;
  dir = 0;
endfunction
function [v, term, dir] = falling_through(t, y)
  v = y(1);
  term = false;
  dir = -1;
endfunction
[t, y, te] = ode45(@(t, y) 1, [0 1], -5e-6, odeset(Events=@level));
assert(numel(te) == 1 && abs(te - 5e-6) <= 1e-6 && t(end) == te)
[t, y, te] = ode45(@(t, y) [y(2); -9.81], [0 1], [1e-9; 0], odeset(Events=@falling_through));
assert(numel(te) == 1 && abs(te - sqrt(2e-9 / 9.81)) <= 1e-6)
[t, y, te] = ode45(@(t, y) 1, [0 1], 0, odeset(Events=@level));
assert(isempty(te) && t(end) == 1)
% Two scheduled events, a state crossing 1e-7 after the first of them.
[t, y, te, ye, ie] = ode45(@(t, y) 1, [0 1], -0.5 - 1e-7, odeset(Events=@level, EventTime=0.5));
assert(isequal(ie, [-1; 1]) && te(1) == 0.5 && abs(te(2) - (0.5 + 1e-7)) <= 1e-6)

% The integrator is compiled again after clear -f, and a user function of
% one of its names does not take its place.
function r = ode_call(varargin)
  error('my:own', 'the user function was called');
endfunction
[t, y, te] = ode45(@(t, y) -y, [0 1], 1, odeset(EventTime=0.4));
clear -f
[t2, y2, te2] = ode45(@(t, y) -y, [0 1], 1, odeset(EventTime=0.4));
assert(isequal(te, [0.4; 0.8]) && isequal(te2, te) && isequal(t2, t))
