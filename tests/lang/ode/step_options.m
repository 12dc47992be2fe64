% Step options that can never reach the end of the span are refused, with
% and without events; positive ones still integrate.
solvers = {@ode45, @ode23};
bad = {{'MaxStep', 0}, {'MaxStep', -1}, {'InitialStep', -1}, {'InitialStep', 0}, ...
       {'MinStep', -1}, {'MaxStep', NaN}};
stop = @(t, y) deal(y - 0.5, 1, 0);
for i = 1:2
  ode = solvers{i};
  for k = 1:numel(bad)
    o = odeset(bad{k}{1}, bad{k}{2});
    check_error_id(@() ode(@(t, y) -y, [0 1], 1, o), 'OZM:outOfRangeArg');
    o.Events = stop;
    check_error_id(@() ode(@(t, y) -y, [0 1], 1, o), 'OZM:outOfRangeArg');
  end
  [t, y] = ode(@(t, y) -y, [0 1], 1, odeset('MaxStep', 0.01, 'InitialStep', 1e-3));
  assert(t(end) == 1 && abs(y(end) - exp(-1)) < 1e-4)
end
