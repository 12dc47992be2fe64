% Step, impulse and initial-state responses and lsim/dlsim returned as
% values, against closed forms. None needs a figure.

% A zero-order hold is exact for a step: 1 - e^-t after the two prefix points.
[y, t] = step(1, [1 1], Range=[0 10]);
assert(isequal(size(y), [203 1]) && isequal(size(t), [203 1]));
assert(all(t(1:3) == 0));
assert(max(abs(y - (1 - exp(-t)))) < 1e-12);
assert(max(abs(t(3:end) - 0.05 * (0:200)')) < 1e-12);

% A second-order system: 1 - e^(-0.6t)(cos wd t + 0.3/sqrt(0.91) sin wd t).
[y, t] = step(4, [1 1.2 4]);
wd = 2 * sqrt(0.91);
ref = 1 - exp(-0.6 * t) .* (cos(wd * t) + 0.3 / sqrt(0.91) * sin(wd * t));
assert(max(abs(y - ref)) < 1e-10);

% Delay 2 and Offset 1: the prefix rests at 1 from 0 to the delay, the
% samples run from 2 to 12.
[y, t] = step(1, [1 1], Range=[0 10], Delay=2, Offset=1);
assert(isequal(t(1:2)', [0 2]) && isequal(y(1:2)', [1 1]));
assert(abs(t(end) - 12) < 1e-12);
assert(max(abs(y(3:end) - (2 - exp(-(t(3:end) - 2))))) < 1e-12);
% A range after 0: k0 = 40, no prefix.
[y, t] = step(1, [1 1], Range=[2 12]);
assert(numel(t) == 201 && abs(t(1) - 2) < 1e-12 && abs(t(end) - 12) < 1e-12);
assert(max(abs(y - (1 - exp(-t)))) < 1e-12);

% Impulses: e^-t, an integrator's ones, sin t.
[y, t] = impulse(1, [1 1]);
assert(max(abs(y(3:end) - exp(-t(3:end)))) < 1e-10);
y = impulse(1, [1 0]);
assert(all(y(3:end) == 1) || max(abs(y(3:end) - 1)) < 1e-12);
[y, t] = impulse(1, [1 0 1]);
assert(max(abs(y(3:end) - sin(t(3:end)))) < 1e-10);

% A two-output state space: each column is the step of that output alone.
A = [0 1; -2 -3]; B = [0; 1]; C = [1 0; 1 1]; D = [0; 0.5];
[y, t] = step(A, B, C, D);
assert(isequal(size(y), [203 2]));
for j = 1:2
  [num, den] = ss2tf(A, B, C(j, :), D(j));
  yj = step(num, den);
  assert(max(abs(y(:, j) - yj)) < 1e-10);
end

% Free motion: C expm(A t) x0.
x0 = [1; -0.5];
[y, t] = initial(A, C(1, :), x0);
ref = zeros(size(t));
for k = 3:numel(t)
  ref(k) = C(1, :) * expm(A * t(k)) * x0;
end
assert(max(abs(y(3:end) - ref(3:end))) < 1e-10);
[y, t] = initial(-1, 1, 2);
assert(max(abs(y(3:end) - 2 * exp(-t(3:end)))) < 1e-10);
[y, t] = dinitial(0.5, 1, 1, 2, Range=[0 4]);
assert(isequal(y(2:end)', [2 1 0.5 0.25 0.125]));

% lsim: a first-order hold follows a ramp exactly.
t = 0:0.05:10;
[y, tt] = lsim(1, [1 1], t, t);
assert(numel(y) == numel(t) && max(abs(tt - t')) == 0);
assert(max(abs(y - (t' - 1 + exp(-t')))) < 1e-9);
% A short t: 200 steps of 0.05; a long uniform t is the grid itself.
[y, tt] = lsim(1, [1 1], 0:10, 0:10);
assert(numel(tt) == 201 && abs(tt(2) - 0.05) < 1e-15 && tt(end) == 10);
[y, tt] = lsim(1, [1 1], 0:0.01:10, 0:0.01:10);
assert(numel(tt) == 1001 && max(abs(tt - (0:0.01:10)')) == 0);
[y, tt] = lsim(1, [1 1], 0:10, 0:10, tOnly=true);
assert(isequal(tt', 0:10));
assert(max(abs(y - ((0:10)' - 1 + exp(-(0:10)')))) < 1e-9);
[y, tt] = lsim(1, [1 1], 0:10, 0:10, Stairs=true);
assert(numel(tt) == 402 && tt(2) - tt(1) == 0.05 && y(1) == y(2));

% dlsim's tables.
[y, tt] = dlsim(1, [1 -0.5], [1 1 1 1], 1);
assert(isequal(y', [0 1 1.5 1.75]) && isequal(tt', 0:3));
y = dlsim(1, [2 -1], [1 1 1 1], 1);
assert(isequal(y', [0 0.5 0.75 0.875]));
% A state space with x0: C A^k x0 plus the forced response.
Ad = [0.5 0.1; 0 0.25]; Bd = [1; 1]; Cd = [1 2]; Dd = 0.5;
u = [1; 0; 2; 1; 0];
x0 = [1; -1];
y = dlsim(Ad, Bd, Cd, Dd, u, 1, x0);
x = x0;
for k = 1:5
  assert(abs(y(k) - (Cd * x + Dd * u(k))) < 1e-14);
  x = Ad * x + Bd * u(k);
end

% Refusals.
cases = {};
cases(end + 1, :) = {'impulse([1 1], [1 1])', 'OZM:notStrictlyProper'};
cases(end + 1, :) = {'impulse(-1, 1, 1, 1)', 'OZM:notStrictlyProper'};
cases(end + 1, :) = {'lsim(1, [1 1], [1 1 1], [0 2 1])', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'dlsim(1, [1 1], [1 1 1], 0)', 'OZM:outOfRangeArg'};
cases(end + 1, :) = {'[y, t] = initial(-1, 1, [1 2])', 'OZM:nonColumnVector'};
cases(end + 1, :) = {'[y, t] = dstep(1, [1 -0.5], 1, Range=[0 2e6])', 'OZM:objTooLarge'};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, id));
end
