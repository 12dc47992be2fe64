% ode45 and ode23 against closed forms: every output row, interpolated
% ones included, lies close to the exact solution.

% y' = -y on [0 1]: the span's ends exactly, Refine rows per step.
[t, y] = ode45(@(t, y) -y, [0 1], 1);
assert(t(1) == 0 && t(end) == 1 && size(y, 2) == 1)
assert(mod(numel(t) - 1, 4) == 0 && numel(t) > 5)
assert(max(abs(y - exp(-t))) < 1e-6)
assert(all(diff(t) > 0))
[t3, y3] = ode23(@(t, y) -y, [0 1], 1);
assert(t3(1) == 0 && t3(end) == 1)
assert(max(abs(y3 - exp(-t3))) < 1e-4)
% ode45's rows are four a step, ode23's one: with Refine the steps stay
% the same and only the rows between them change.
[t1, y1] = ode45(@(t, y) -y, [0 1], 1, odeset(Refine=1));
assert(numel(t) == 4 * (numel(t1) - 1) + 1 && isequal(t(1:4:end), t1))
[t2, y2] = ode23(@(t, y) -y, [0 1], 1, odeset(Refine=2));
assert(numel(t2) == 2 * (numel(t3) - 1) + 1 && isequal(t2(1:2:end), t3))
assert(max(abs(y2 - exp(-t2))) < 1e-4)

% y'' = -y as a system, y0 = [0; 1], over ten periods.
osc = @(t, y) [y(2); -y(1)];
exact = @(t) [sin(t), cos(t)];
[t, y] = ode45(osc, [0 20*pi], [0; 1], odeset(RelTol=1e-6, AbsTol=1e-9));
assert(isequal(size(y), [numel(t), 2]) && t(end) == 20*pi)
coarse = max(max(abs(y - exact(t))));
assert(coarse < 2e-5)
[t, y] = ode45(osc, [0 20*pi], [0; 1], odeset(RelTol=1e-9, AbsTol=1e-12));
fine = max(max(abs(y - exact(t))));
assert(fine < 2e-8 && fine * 100 < coarse)
[t, y] = ode23(osc, [0 20*pi], [0; 1], odeset(RelTol=1e-6, AbsTol=1e-9));
assert(max(max(abs(y - exact(t)))) < 1e-4)

% A complex state stays complex.
[t, y] = ode45(@(t, y) 1i * y, [0 1], complex(1, 0));
assert(any(imag(y) ~= 0) && max(abs(y - exp(1i * t))) < 1e-6)
[t, y] = ode45(@(t, y) 1i * y, [0 1], complex(1, 0), odeset(NormControl=true));
assert(max(abs(y - exp(1i * t))) < 1e-6)

% A span below zero ends at its end, without a repeated row.
[t, y] = ode45(@(t, y) -y, [-2 -1], 1);
assert(t(1) == -2 && t(end) == -1 && all(diff(t) > 0))
assert(max(abs(y - exp(-(t + 2)))) < 1e-6)
[t, y] = ode23(@(t, y) -y, [-2 -1], 1);
assert(t(end) == -1 && all(diff(t) > 0))
% An initial step beyond the span stays inside it.
[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset(InitialStep=2));
assert(t(end) == 1 && all(t <= 1))
assert(max(abs(y - exp(-t))) < 1e-5)
% MaxStep below MinStep is raised to it.
[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset(MaxStep=1e-3, MinStep=0.05, Refine=1));
assert(t(end) == 1 && min(diff(t(1:end - 1))) >= 0.05 - 1e-12)

% A span of length 0: t0 and y0.', the others empty; a backward one is
% refused, by both integrators.
[t, y, te, ye, ie] = ode45(@(t, y) -y, [1 1], [1; 2]);
assert(t == 1 && isequal(y, [1 2]) && isempty(te) && isempty(ye) && isempty(ie))
assert(strcmp(error_of(@() ode45(@(t, y) -y, [1 0], 1)), 'OZM:outOfRangeArg'))
assert(strcmp(error_of(@() ode23(@(t, y) -y, [0 NaN], 1)), 'OZM:outOfRangeArg'))
assert(strcmp(error_of(@() ode45(@(t, y, varargin) -y, [1 0], 1, odeset(Past=true))), ...
              'OZM:outOfRangeArg'))

% Far from t = 0 the state advances by the step actually taken: y' = 1
% gains exactly the span, in both integrators, native and with events.
for t0 = [1e8 1e9 -1e9]
    [t, y] = ode45(@(t, y) 1, [t0 t0 + 1], 0);
    assert(abs(y(end) - 1) < 1e-12 && t(end) == t0 + 1)
    [t, y] = ode23(@(t, y) 1, [t0 t0 + 1], 0);
    assert(abs(y(end) - 1) < 1e-12)
    [t, y] = ode45(@(t, y, varargin) 1, [t0 t0 + 1], 0, odeset(Past=true));
    assert(abs(y(end) - 1) < 1e-12)
end

% Refine: 0 counts as 1, 100000 as 32000, NaN as the default.
[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset(Refine=0));
[tr, yr] = ode45(@(t, y) -y, [0 1], 1, odeset(Refine=1));
assert(isequal(t, tr))
[t, y] = ode23(@(t, y) -y, [0 0.1], 1, odeset(Refine=100000, InitialStep=0.1, MaxStep=0.1));
assert(numel(t) == 32001 && t(end) == 0.1)
[t, y] = ode45(@(t, y) -y, [0 1], 1, odeset(Refine=NaN));
[td, yd] = ode45(@(t, y) -y, [0 1], 1);
assert(isequal(t, td))
