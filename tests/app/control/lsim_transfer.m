% lsim of transfer functions against exact values: a transfer function runs
% through its balanced state space, where the recursion of its held
% polynomials diverged or drifted for poles clustered near z = 1.
function y = rise(n, t)
  % The step response of 1/(s + 1)^n, 1 - e^-t sum_{k<n} t^k / k!, from
  % the smaller of the two Poisson sums.
  y = zeros(size(t));
  for i = 1:numel(t)
    if t(i) == 0
      continue;
    end
    if t(i) < n
      k = n:n + 400;
      y(i) = sum(exp(k * log(t(i)) - gammaln(k + 1) - t(i)));
    else
      k = 0:n - 1;
      y(i) = 1 - sum(exp(k * log(t(i)) - gammaln(k + 1) - t(i)));
    end
  end
endfunction

% The 6th-order Butterworth step at t = 0, 1, ..., 20 (the residues at the
% exact poles, to 20 digits).
b6 = [1 3.8637033051562732 7.4641016151377544 9.1416201726856485 7.4641016151377544 ...
      3.8637033051562732 1];
butter = [0 0.00078417300362110397383 0.027172571725507790029 0.16008103120396196665 ...
          0.44288045101803740951 0.79061154386378594514 1.0527385109175403657 ...
          1.1424145028160626729 1.0912781654911492012 0.99908951924064982978 ...
          0.94778571038337411817 0.95587908207862846849 0.99251011197894918279 ...
          1.0195259373956580173 1.0214337173310959075 1.007100949641604748 ...
          0.99344387178796046376 0.99001941380109494924 0.99515422898396947607 ...
          1.0016990410437433868 1.0043813723734637076];

% {den, t, the samples compared, their exact values}
t1 = 0:1e-3:20;
t2 = 0:0.01:40;
t3 = 0:0.5:40;
cases = {
  {b6, t1, 1:1000:numel(t1), butter}
  {poly(-ones(1, 8)), t2, 1:numel(t2), rise(8, t2)}
  {poly(-ones(1, 6)), t2, 1:numel(t2), rise(6, t2)}
  % 81 samples: resampled on 200 steps of 0.2.
  {poly(-ones(1, 20)), t3, 1:201, rise(20, 0:0.2:40)}
};
for c = 1:numel(cases)
  den = cases{c}{1};
  t = cases{c}{2};
  at = cases{c}{3};
  want = cases{c}{4};
  [y, tt] = lsim(1, den, ones(size(t)), t);
  assert(max(abs(tt(at)' - (at - 1) * (tt(2) - tt(1)))) < 1e-9);
  err = max(abs(y(at)' - want));
  assert(err < 1e-10, sprintf('case %d: error %g', c, err));
end

% A ramp that stops: t - 1 + e^-t up to 2, then the free decay from there,
% plus its offset; a first-order hold follows it exactly.
t = 0:0.01:10;
u = min(t, 2);
y = lsim(1, [1 1], u, t);
want = t - 1 + exp(-t);
late = t > 2;
want(late) = 2 - (1 - exp(-2)) * exp(-(t(late) - 2));
assert(max(abs(y' - want)) < 1e-12);

% Where rounding the coefficients could move the response by more than
% 1e-8, it is refused, as step refuses it.
for n = [51 60 200]
  t = 0:0.5:20 * n;
  id = '';
  try
    lsim(1, poly(-ones(1, n)), ones(size(t)), t);
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, 'OZM:accuracyLost'), sprintf('n = %d gave "%s"', n, id));
end
