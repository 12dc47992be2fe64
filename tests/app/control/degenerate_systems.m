% Degenerate systems get an error that names the cause, or their right
% picture. Each case: the call, the identifier of its error, '' when it
% succeeds. Figure 0 is made at the first call that plots.
cases = {};
cases(end + 1, :) = {'rlocus(1, 0)', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'rlocus(0, 1)', 'OZM:zeroNumerator'};
cases(end + 1, :) = {'rlocus(0, [1 3 2])', 'OZM:zeroNumerator'};
cases(end + 1, :) = {'rlocus(1, [1 NaN])', 'OZM:nonFiniteCoef'};
cases(end + 1, :) = {'bodemag(1, 0)', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'bodemag(1, [0 0])', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'nyquist(1, 0)', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'step(1, 0)', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'[y, t] = step(1, 0)', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'dstep(1, 0, 0.1)', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'nyquist(1, [1 1], Delay=NaN)', 'OZM:nonFiniteDelay'};
cases(end + 1, :) = {'nyquist(1, [1 1], Delay=Inf)', 'OZM:nonFiniteDelay'};
cases(end + 1, :) = {'bodephase(1, [1 1], Delay=-1)', 'OZM:negativeDelay'};
cases(end + 1, :) = {'step(1, [1 1], Delay=-0.5)', 'OZM:negativeDelay'};
cases(end + 1, :) = {'impulse(5, 2)', 'OZM:notStrictlyProper'};
cases(end + 1, :) = {'impulse([1 1], [1 1])', 'OZM:notStrictlyProper'};
cases(end + 1, :) = {'step([1 0 0 1], [1 1])', 'OZM:improperSystem'};
cases(end + 1, :) = {'dstep([1 0 0 1], [1 1], 1)', 'OZM:improperSystem'};
cases(end + 1, :) = {'lsim([1 0 1], [1 1], [1 1], [0 1])', 'OZM:improperSystem'};
cases(end + 1, :) = {'step(1, [1 NaN])', 'OZM:nonFiniteCoef'};
cases(end + 1, :) = {'bodemag([Inf 1], [1 1])', 'OZM:nonFiniteCoef'};
cases(end + 1, :) = {'step(-1, 1, NaN, 0)', 'OZM:nonFiniteCoef'};
cases(end + 1, :) = {'dlsim(1, [1 NaN], [1 1], 1)', 'OZM:nonFiniteCoef'};
% An empty denominator is a zero one; a root locus needs a pole and a
% proper system.
fs = {'step', 'impulse', 'bodemag', 'nyquist', 'nichols', 'rlocus'};
for k = 1:numel(fs)
  cases(end + 1, :) = {[fs{k} '(1, [])'], 'OZM:zeroDenominator'};
end
cases(end + 1, :) = {'step([], [])', 'OZM:zeroDenominator'};
cases(end + 1, :) = {'rlocus(1, 5)', 'OZM:noPoles'};
cases(end + 1, :) = {'rlocus([0 2], [0 5])', 'OZM:noPoles'};
cases(end + 1, :) = {'lsim(1, [1 1], [1 1 1], [2 2 2])', 'OZM:outOfRangeArg'};
% Not degenerate: leading zeros, a static gain's step, a zero system.
cases(end + 1, :) = {'step([0 0 1], [1 1])', ''};
cases(end + 1, :) = {'impulse(0, 2)', ''};
cases(end + 1, :) = {'step(5, 2)', ''};
cases(end + 1, :) = {'nyquist(1, [1 1], Delay=0)', ''};
for k = 1:size(cases, 1)
  id = '';
  try
    eval(cases{k, 1});
  catch err
    id = err.identifier;
  end
  assert(strcmp(id, cases{k, 2}), sprintf('%s gave "%s"', cases{k, 1}, id));
end

% A static gain: its step is the gain, its impulse response none.
[y, t] = step(5, 2, Range=[0 1]);
assert(all(y(3:end) == 2.5) && all(y(1:2) == 0));
assert(all(impulse(0, 2, Range=[0 1]) == 0));

% A pure delay turns round the unit circle, once from w = 0 to 2 pi /
% delay; its Nichols curve is the magnitude 1 with the phase falling by a
% turn. The negative frequencies mirror it.
[re, im, w] = nyquist(1, 1, Delay=2);
assert(numel(w) == 201 && w(1) == 0 && abs(w(end) - pi) < 1e-15);
assert(max(abs(re + 1i * im - exp(-2i * w))) < 1e-12);
[re, im, w] = nyquist(-3, 1, Delay=1, NegFreq=true, Range=[1 2]);
assert(w(1) == -1 && w(end) == -2 && max(abs(re + 1i * im + 3 * exp(-1i * w))) < 1e-12);
[mag, ph, w] = nichols(1, 1, Delay=1);
assert(all(mag == 1) && max(abs(ph + w)) < 1e-12 && abs(ph(end) + 2 * pi) < 1e-12);
% Without a delay the curve of a static gain stays empty.
assert(isempty(nyquist(1, 1)));

% The branches of 1/(s + 1)^50 would start from poles that rounding
% scatters: the locus is refused, while a pole of low multiplicity is
% traced.
id = '';
try
  rlocus(1, poly(-ones(1, 50)));
catch err
  id = err.identifier;
end
assert(strcmp(id, 'OZM:accuracyLost'));
L = rlocus(1, poly(-ones(1, 3)));
assert(numel(L) == 3);

% Coefficients near the largest double: the response of 1e308/(s + 1e308)
% is 1/(1 + j w/1e308), finite up to the top of the frequency range.
[re, im, w] = nyquist(1e308, [1 1e308]);
k = isfinite(w);
x = w(k) / 1e308;
assert(max(abs(re(k) - 1 ./ (1 + x.^2)) + abs(im(k) + x ./ (1 + x.^2))) < 1e-15);
[m, w] = bodemag(1e308, [1 1e308]);
assert(w(end) > 1e308 && max(abs(m - 1 ./ sqrt(1 + (w / 1e308).^2))) < 1e-15);
% Order 200: the curves are drawn from w = 0, where the response is 1, to
% where it has fallen below the smallest double.
den = poly(-ones(1, 200));
[re, im, w] = nyquist(1, den);
assert(numel(re) > 100 && all(isfinite(re)) && re(1) == 1 && w(1) == 0);
k = isfinite(w) & w < 0.05;
assert(max(abs(re(k) + 1i * im(k) - (1 + 1i * w(k)).^-200)) < 1e-12);
[m, ph, w] = nichols(1, den);
assert(numel(m) > 100 && m(1) == 1);
