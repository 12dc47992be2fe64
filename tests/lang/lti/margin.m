% margin and dmargin against reference values computed independently to 60
% digits (the real positive roots of Im(N conj D) and |N|^2 - |D|^2 on the
% axis or the circle, and the closed loop's roots), and against closed
% forms. gm is the interval of gain factors around 1 over which the closed
% loop stays stable; frequencies are never negative.
function r = rel(x, y)
  % Infinities and zeros must match exactly, the rest to relative error.
  if isempty(y)
    r = ~isempty(x);
    return;
  end
  r = 0;
  for k = 1:numel(y)
    if isinf(y(k)) || y(k) == 0
      r = max(r, x(k) ~= y(k));
    else
      r = max(r, abs(x(k) - y(k)) / abs(y(k)));
    end
  end
endfunction
function check(num, den, discrete, gm, wgm, pm, wpm, scale, what)
  if discrete
    [g, p, wg, wp] = dmargin(num, den);
  else
    [g, p, wg, wp] = margin(num, den);
  end
  e = max([rel(g, gm), rel(wg / scale, wgm), rel(p, pm), rel(wp / scale, wpm)]);
  assert(e < 1e-10, sprintf('%s: error %g', what, e))
endfunction

% Order 40: twenty lightly damped pairs from 0.1 to 100 rad/s, a stable
% closed loop (largest real part -0.000995) whose expanded bilinear image
% rounds a root outside the unit circle.
den40 = 1;
for w = logspace(-1, 2, 20)
  den40 = conv(den40, [1 0.02 * w w^2]);
end

% {num, den, discrete, gm, wgm, pm, wpm}
cases = {
  {1e-3 * den40(end), den40, false, [-105.44256924710999015 55.184135302142792861], ...
   [0.16596230899052341287 0.11276879391619417011], [], []}
  % Two crossings of the real axis 2% apart, closer than the grid step:
  % unstable for 3.7159 < k < 3.8994.
  {[0.02 0.9004 1.06872], [1 1.029 0.25358 0], false, [0 3.7159238347978560917], ...
   [0 1.8972079013255214738], 0.071353865410774447094, 1.0391578504097071834}
  % |G| = 1 twice within 2.4% of 0.707 rad/s, just above its peak.
  {(1 + 1e-4) * sqrt(0.75), [1 1 1], false, [-1.1545850798712644026 Inf], [0 Inf], ...
   2.1689908926717420928, 0.71571485585832749734}
  % A crossing above 127 rad/s and a pole at s = 0.
  {1e7, [1 600 5e4 0], false, [0 3], [0 223.60679774997896964], ...
   0.44313601244497452102, 122.70638838477831069}
  % A lightly damped mode: |G| = 1 twice within 0.1% of 2.7 rad/s.
  {0.00729, [1 0.00054 7.29], false, [-1000.000000000000059 Inf], [0 Inf], ...
   0.20145789528747141667, 2.7013223736332255551}
  % Open-loop unstable: stable for k > 0.5 only.
  {2, [1 -1], false, [0.5 Inf], [0 Inf], pi / 3, sqrt(3)}
  % Stable for k > -0.5 (and for k < -1, not around 1); |G| -> 1 at infinity.
  {[1 2], [1 1], false, [-0.5 Inf], [0 Inf], pi, Inf}
  % Integrators: the pole at 0 bounds the interval from below; |G| = 1
  % below 0.0079 rad/s.
  {0.001, [1 2 1 0], false, [0 1999.9999999999999584], [0 1], ...
   1.5687963294615548859, 0.00099999900000300000882}
  {1, [1 0], false, [0 Inf], [0 Inf], pi / 2, 1}
  {1, [1 1 0], false, [0 Inf], [0 Inf], 0.90455689430238136413, 0.78615137775742328607}
  % Conditionally stable, three poles at 0: the crossing at 1.01 rad/s
  % bounds it, not the poles.
  {[200 400 200], [1 100 0 0 0], false, [0.25510204081632653061 Inf], ...
   [1.0101525445522107491 Inf], 0.74526067678100107405, 2.3588011891645066506}
  % Non-minimum phase: |G(0)| = 1 exactly.
  {[-1 1], [1 2 1], false, [-1 2], [0 sqrt(3)], pi, 0}
  {4, [1 3 3 1], false, [-0.25 2], [0 sqrt(3)], 0.47371081824934400364, 1.2328187619393802564}
  {1.5, [1 2 2 1], false, [-2/3 2], [0 sqrt(2)], 0.69254563467792021893, 1.0378908155562134373}
  % k/(s + 1)^3: the crossings at 0 and sqrt(3).
  {0.5, [1 3 3 1], false, [-2 16], [0 sqrt(3)], [], []}
  {1, [1 3 3 1], false, [-1 8], [0 sqrt(3)], pi, 0}
  {2, [1 3 3 1], false, [-0.5 4], [0 sqrt(3)], pi - 3 * atan(sqrt(2^(2/3) - 1)), sqrt(2^(2/3) - 1)}
  % Discrete: an integrator at z = 1 and the crossing at z = -1.
  {0.1, [1 -1], true, [0 19.99999999999999889], [0 pi], 1.5207754699891266018, 0.10004171361154003488}
  {0.5, [1 0], true, [-2 2], [0 pi], [], []}
  % A pole pair 1e-4 inside the circle: |G| = 1 twice within 1e-4 rad.
  {4e-5, [1.0, -2.410481910953387, 1.9550409654766936, -0.49990000500000004], true, ...
   [-1116.476238082668346 1.0444792120624069682], [0 0.30008338936743213812], ...
   0.05519560704556471994, 0.30007443844303248306}
};
for k = 1:numel(cases)
  c = cases{k};
  check(c{1}, c{2}, c{3}, c{4}, c{5}, c{6}, c{7}, 1, sprintf('case %d', k));
end

% The same loops 1e-3, 1 and 1e3 times faster: the same margins, the
% frequencies scaled.
for a = [1e-3 1 1e3]
  check(1e7 * a^3, [1 600 * a 5e4 * a^2 0], false, [0 3], [0 223.60679774997896964], ...
        0.44313601244497452102, 122.70638838477831069, a, sprintf('faster %g', a));
  w = 2.7 * a;
  check(0.001 * w^2, [1 2e-4 * w w^2], false, [-1000 Inf], [0 Inf], 0.20145789528747142152, ...
        2.7013223736332257198, a, sprintf('light %g', a));
end

% Unstable closed loops give four empty outputs, also a root at s = 1.
[gm, pm, wgm, wpm] = margin(10, [1 3 3 1]);
assert(isempty(gm) && isempty(pm) && isempty(wgm) && isempty(wpm))
assert(isempty(margin(-2, [1 1])) && isempty(margin(-2.1832962992423064, [1 0])))
assert(isempty(dmargin(1e-4, [1.0, -2.410481910953387, 1.9550409654766936, -0.49990000500000004])))
% Fewer outputs keep the first ones.
gm = margin(0.5, [1 3 3 1]);
assert(rel(gm, [-2 16]) < 1e-12)
[gm, pm] = margin(0.5, [1 3 3 1]);
assert(isempty(pm))
% T divides the frequencies.
[gm, pm, wgm, wpm] = dmargin(0.1, [1 -1], 0.5);
assert(rel(gm, [0 20]) < 1e-12 && rel(wgm, [0 2 * pi]) < 1e-12)
assert(rel(wpm, 2 * 0.10004171361154003488) < 1e-12)
% The discrete twin of k/(s + 1)^3 through the bilinear map keeps its margins.
[gm, pm, wgm, wpm] = dmargin([2 6 6 2], [8 0 0 0]);
[gmc, pmc, wgmc, wpmc] = margin(2, [1 3 3 1]);
assert(rel(gm, gmc) < 1e-12 && rel(pm, pmc) < 1e-12 && rel(tan(wgm / 2), wgmc) < 1e-12)
assert(rel(tan(wpm / 2), wpmc) < 1e-12)

% Errors; a statement call returns nothing.
check_error('margin([1 2 3], [1 1])', 'Incompatible size');
check_error('margin(1, [1; 1])', 'Not a row vector');
check_error('margin([1; 1], [1 1 1])', 'Not a row vector');
check_error('margin(1, [1 1], 1)', 'Illegal error');
check_error('dmargin(1, [1 1], 1, 1)', 'Illegal error');
check_error('dmargin(1, [1 1], [1 2])', 'Non-scalar argument');
margin(0.5, [1 3 3 1]);
dmargin(0.5, [1 0]);
% Without a semicolon a statement asks for a value to show: there is none.
margin(0.5, [1 2 1 0])
dmargin(0.5, [1 0])
