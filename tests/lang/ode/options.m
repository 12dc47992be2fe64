% Options of the solvers: PreArg and extra inputs reach every call, the
% output function sees each step's rows and may stop the integration.

function r = decay(a, b, t, y, k)
  global seen
  seen(end + 1, :) = [a, b, k];
  r = -k * y;
endfunction
function stop = watch(a, b, tnew, ynew)
  global rows
  assert(a == 7 && b == 8)
  assert(size(tnew, 1) == 1 && size(ynew, 2) == 1 && size(ynew, 1) == numel(tnew))
  rows = rows + numel(tnew);
  stop = false;
endfunction
function stop = until_half(tnew, ynew)
  stop = tnew(end) > 0.5;
endfunction

global seen rows
for i = 1:2
  solvers = {@ode45, @ode23};
  ode = solvers{i};
  seen = zeros(0, 3);
  rows = 0;
  o = odeset(PreArg={7, 8}, OutputFcn=@watch);
  [t, y] = ode(@decay, [0 1], 1, o, 2);
  assert(all(seen(:, 1) == 7) && all(seen(:, 2) == 8) && all(seen(:, 3) == 2))
  assert(abs(y(end) - exp(-2)) < 1e-3)
  % Every output row but the first went to the output function.
  assert(rows == numel(t) - 1)
  % Named options without a struct; the extra input still reaches f.
  seen = zeros(0, 3);
  if i == 1
    [t, y] = ode45(@decay, [0 1], 1, [], 3, PreArg={7, 8}, RelTol=1e-8, AbsTol=1e-10);
  else
    [t, y] = ode23(@decay, [0 1], 1, [], 3, PreArg={7, 8}, RelTol=1e-8, AbsTol=1e-10);
  end
  assert(all(seen(:, 3) == 3) && abs(y(end) - exp(-3)) < 1e-6)
  % An output function that answers true stops after that step.
  [t, y] = ode(@(t, y) -y, [0 1], 1, odeset(OutputFcn=@until_half));
  assert(t(end) > 0.5 && t(end) < 1 && t(end - 1) <= 0.5)
end

% One output of the event integrator: a struct.
r = ode45(@(t, y, tp, yp) -y, [0 1], 1, odeset(Past=true));
assert(isstruct(r) && isfield(r, 't') && isfield(r, 'y') && ~isfield(r, 'te'))
assert(r.t(end) == 1 && max(abs(r.y - exp(-r.t))) < 1e-6)
