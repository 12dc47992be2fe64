% Step and impulse responses of high-order systems against closed forms:
% 1/(s + 1)^n rises from 0 to 1 as 1 - e^-t sum_{k<n} t^k / k!, and its
% impulse response is t^(n-1) e^-t / (n-1)!. Up to n = 50 both hold to
% 1e-8 of the response's size, as a transfer function and as a state
% space; beyond, a transfer function is refused rather than drawn wrong.
for n = [3 10 20 30 40 45 50]
  den = poly(-ones(1, n));
  [a, b, c, d] = tf2ss(1, den);
  k = 0:n - 1;
  for form = 1:2
    if form == 1
      [y, t] = step(1, den, Range=[0 3 * n]);
      [g, tg] = impulse(1, den, Range=[0 3 * n]);
    else
      [y, t] = step(a, b, c, d, Range=[0 3 * n]);
      [g, tg] = impulse(a, b, c, d, Range=[0 3 * n]);
    end
    assert(isequal(t, tg) && numel(t) == 203);
    % Past the two points before time 0: the samples at 0.015 n k.
    s = t(3:end);
    assert(max(abs(s - 0.015 * n * (0:200)')) < 1e-12 * n);
    rise = zeros(size(s));
    pulse = zeros(size(s));
    for i = 2:numel(s)
      terms = exp(k * log(s(i)) - gammaln(k + 1) - s(i));
      % The smaller of the two sums keeps its digits.
      if s(i) < n
        rise(i) = sum(exp((n:n + 400) * log(s(i)) - gammaln((n:n + 400) + 1) - s(i)));
      else
        rise(i) = 1 - sum(terms);
      end
      pulse(i) = terms(end);
    end
    assert(max(abs(y(3:end) - rise)) < 1e-8, sprintf('step n = %d', n));
    assert(max(abs(g(3:end) - pulse)) < 1e-8 * max(pulse), sprintf('impulse n = %d', n));
    assert(all(diff(y(3:end)) >= -1e-12));
  end
end

% What GNU Octave's control package gives at t = 0, 1, ..., 10.
[y, t] = step([1 2], [1 3 3 1], Range=[0 10]);
octave = [0 0.34454251472850966 0.91731773410709938 1.3776616454017017 ...
          1.6703185000027867 1.8349202985224096 1.9206799303466828 ...
          1.9630687803950497 1.983226868604882 1.9925337068527642 1.9967312050571115];
assert(max(abs(y(3:20:end)' - octave)) < 1e-8 * max(abs(octave)));
[y, t] = impulse([2 1], [1 0.4 4], Range=[0 10]);
octave = [2 -0.44097897666648911 -1.0467436437171966 0.99321361358930815 ...
          0.039712499843299123 -0.69223793187929739 0.43473131831474582 ...
          0.17428835105812665 -0.40756596394895894 0.15479891519443309 0.17003178919357642];
assert(max(abs(y(3:20:end)' - octave)) < 1e-8 * max(abs(octave)));

% The default span of 1/(s + 1)^50 follows its poles (about 500), though
% the root iteration gives up on a pole of multiplicity 50.
[y, t] = step(1, poly(-ones(1, 50)));
assert(t(end) > 300 && y(end) > 0.999 && min(y) >= 0);

% Beyond n = 50, rounding the coefficients to doubles could move the
% response by more than 1e-8 (2^(n/2) eps): it is refused, whatever the
% span, also at n = 200, whose scattered computed poles once gave a span of
% 0.14 s and zeros over it.
for n = [51 52 53 54 55 56 60 80 150 200]
  for f = 1:2
    id = '';
    try
      if f == 1
        step(1, poly(-ones(1, n)));
      else
        impulse(1, poly(-ones(1, n)));
      end
    catch err
      id = err.identifier;
    end
    assert(strcmp(id, 'OZM:accuracyLost'), sprintf('n = %d (%d) gave "%s"', n, f, id));
  end
end
% Every order up to 50 is drawn.
for n = 1:50
  y = step(1, poly(-ones(1, n)));
  assert(abs(y(end) - 1) < 1e-3, sprintf('n = %d', n));
end
